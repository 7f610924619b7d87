/*
 * Builds, as plain text, the SELECT that reads articles (alias A) together with their stock (alias
 * S). ArmaConsultaArticulosStock puts the pieces together: the columns are rewritten for the two
 * aliases, and the deposit group is taken out of the condition and moved to the join. What remains
 * of the condition goes to the WHERE, after the search filter. The SET options must be run on the
 * same connection before that SELECT, because they belong to the session.
 */
#include "lookup/ConsultaArticulosStock.h"

#include <QStringList>

#include "lookup/Soporte.h"

using lookup::detail::contiene;
using lookup::detail::igual;
using lookup::detail::posicion;
using lookup::detail::trim;

namespace {

QString reemplaza(QString texto, const QString& que, const QString& por)
{
    return texto.replace(que, por, Qt::CaseInsensitive);
}

// The first "(DEPOSITO" group: p its position, q the position of the first
// ")" at or after it (-1 when absent).
void grupoDeposito(const QString& condicion, int& p, int& q)
{
    p = posicion(condicion, QStringLiteral("(DEPOSITO"));
    q = p < 0 ? -1 : condicion.indexOf(QLatin1Char(')'), p);
}

} // namespace

QString DuplicaComillas(const QString& Texto) { return lookup::detail::comillas(Texto); }

QString OpcionesSetSql()
{
    // NOEXPAND on an indexed view needs the whole set: six options on and NUMERIC_ROUNDABORT off.
    // With one of them set otherwise, SQL Server rejects the query.
    return QStringLiteral("SET QUOTED_IDENTIFIER ON; SET ANSI_NULLS ON; SET ANSI_PADDING ON; SET ANSI_WARNINGS ON; "
                          "SET ARITHABORT ON; SET CONCAT_NULL_YIELDS_NULL ON; SET NUMERIC_ROUNDABORT OFF; ");
}

bool EsConsultaStkSinDescripciones(const QString& NombreTabla, const QString& ListaCampos)
{
    if (!igual(trim(NombreTabla), QStringLiteral("STK_MA_ARTICULOS")))
        return false;
    // Looks for the name anywhere in the list, so a column written with its table prefix counts
    // too.
    for (const char* d : {"DescFamilia", "DescRubro", "DescMarca", "DescProveedor"})
        if (contiene(ListaCampos, QLatin1String(d)))
            return false;
    return true;
}

QString PrefijoTablaArticulos(const QString& Texto)
{
    return reemplaza(reemplaza(Texto, QStringLiteral("STK_MA_ARTICULOS."), QStringLiteral("A.")),
                     QStringLiteral("V_MA_ARTICULOS."), QStringLiteral("A."));
}

QString ColumnasConsultaArticulos(const QString& ListaCampos)
{
    QStringList salida;
    for (const QString& pieza : ListaCampos.split(QLatin1Char(','))) {
        // The prefix is turned into the alias first, so "STK_MA_ARTICULOS.DESCRIPCION" becomes
        // "A.DESCRIPCION", has a dot and is kept. A bare "IDARTICULO" becomes "A.IDARTICULO";
        // without the alias it would be ambiguous, as both sides of the join have that column. An
        // article with no stock row gets a Stock of 0 through ISNULL.
        const QString c = PrefijoTablaArticulos(trim(pieza));
        if (c.isEmpty())
            continue;
        if (igual(c, QStringLiteral("DEPOSITO")))
            salida << QStringLiteral("S.IdDeposito AS Deposito");
        else if (igual(c, QStringLiteral("STOCK")))
            salida << QStringLiteral("ISNULL(CAST(S.CantidadUD AS decimal(15,2)),0) AS Stock");
        else if (igual(c, QStringLiteral("PUNTOPEDIDO")))
            salida << QStringLiteral("A.PuntoPedido AS PuntoPedido");
        else if (!c.contains(QLatin1Char('(')) && !c.contains(QLatin1Char('.')))
            salida << QStringLiteral("A.") + c;
        else
            salida << c;
    }
    return salida.join(QLatin1Char(','));
}

QString QuitaCondicionDeposito(const QString& Condicion)
{
    QString c = Condicion;
    int p, q;
    grupoDeposito(c, p, q);
    if (p >= 0) {
        if (q >= 0)
            c = trim(c.left(p) + c.mid(q + 1));
        // Removing the group can leave its connector at either end. "(Deposito = 1) AND
        // (Suspendido = 0)" leaves "AND (Suspendido = 0)", and the AND goes here; a group at the
        // end leaves a final " AND" for the next test.
        if (c.left(4).compare(QLatin1String("AND "), Qt::CaseInsensitive) == 0)
            c = trim(c.mid(4));
        if (c.right(4).compare(QLatin1String(" AND"), Qt::CaseInsensitive) == 0)
            c = trim(c.left(c.size() - 4));
    }
    return PrefijoTablaArticulos(c);
}

QString CondicionDeposito(const QString& Condicion)
{
    int p, q;
    grupoDeposito(Condicion, p, q);
    if (p < 0 || q < 0)
        return QString();
    // "(Deposito = 1)" gives " AND (S.IdDeposito = 1)". It belongs in the ON clause: in the WHERE
    // it would drop the articles without a stock row in that deposit, which the left join is there
    // to keep.
    return QStringLiteral(" AND ")
        + reemplaza(Condicion.mid(p, q - p + 1), QStringLiteral("Deposito"), QStringLiteral("S.IdDeposito"));
}

QString ArmaConsultaArticulosStock(long TopN, const QString& ListaCampos, const QString& Uniones,
                                   const QString& CampoFiltro, const QString& TextoBuscado,
                                   const QString& Condicion, bool UsaLike)
{
    const QString columnas = ColumnasConsultaArticulos(ListaCampos);
    const QString uniones = PrefijoTablaArticulos(Uniones);
    const QString resto = QuitaCondicionDeposito(Condicion);
    const QString deposito = CondicionDeposito(Condicion);
    // Trimmed before blanks become wildcards, and with apostrophes doubled because the text ends
    // up inside a quoted literal.
    QString texto = DuplicaComillas(trim(TextoBuscado));
    QString campo = PrefijoTablaArticulos(CampoFiltro);
    if (!campo.contains(QLatin1Char('.')))
        campo = QStringLiteral("A.") + campo;
    QString filtro;
    // With UsaLike, "tor 5" searches '%tor%5%': the words in that order, anywhere in the field.
    // Otherwise it searches 'tor 5%', which matches only at the start of the field.
    if (UsaLike) {
        texto.replace(QLatin1Char(' '), QLatin1Char('%'));
        filtro = campo + QStringLiteral(" LIKE '%") + texto + QStringLiteral("%'");
    } else {
        filtro = campo + QStringLiteral(" LIKE '") + texto + QStringLiteral("%'");
    }
    QString s = QStringLiteral("SELECT TOP ") + QString::number(TopN) + QLatin1Char(' ') + columnas
        + QStringLiteral(" FROM V_MA_ARTICULOS A WITH(NOLOCK) ") + uniones
        + QStringLiteral(" LEFT JOIN Stk_Stock_UDKG S WITH(NOEXPAND) ON A.IDARTICULO = S.IDArticulo") + deposito
        + QStringLiteral(" WHERE ") + filtro;
    // The AND is added only when a condition remains, as the deposit group may have been all of
    // it.
    if (!trim(resto).isEmpty())
        s += QStringLiteral(" AND ") + resto;
    return s;
}
