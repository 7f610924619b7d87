/*
 * Reads size texts, colour texts and stock sums from the database, and finds the grid column or
 * row that carries such a text. obtenerTalle and obtenerColor cut a code at its bars with barras
 * and ask textoConfiguracion for the text; queColumna and queFila compare texts of that kind with
 * row 0 and column 0 of the grid. A query that cannot be opened throws LecturaInformada, so an
 * empty text or a zero stock means nothing was found.
 */
#include "stockcard/GrillaTalles.h"

#include "data/DB_Dll.h"
#include "platform/suitelib/ClsUtiles.h"
#include "stockcard/Comillas.h"
#include "stockcard/GrillaResultado.h"

namespace {

// VALOR of the first configuration row of a key prefix and a stored code.
QString textoConfiguracion(const char* prefijo, const QString& codigo)
{
    const ClsUtiles& u = gUtiles();
    ado::Recordset rs;
    if (!gDB().AbrirRecordset(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE LEFT(CLAVE,10) ='")
                                 + QString::fromLatin1(prefijo) + QStringLiteral("' AND DESCRIPCION = '")
                                 + ComillasSql(u.FormatoCodigo(codigo, 25)) + QStringLiteral("'"),
                             rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true))
        throw LecturaInformada(gDB());
    QString texto;
    if (!rs.Bof() && !rs.Eof())
        texto = u.SinNuloTexto(rs(QStringLiteral("VALOR")).Value()).trimmed();
    // Reached with or without a matching row: no row leaves the text empty.
    gDB().CierraRecordset(rs);
    return texto;
}

// Positions of the first three "|" of a text (-1 for the missing ones).
void barras(const QString& t, int pos[3])
{
    pos[0] = pos[1] = pos[2] = -1;
    int n = 0;
    for (int i = 0; i < t.size() && n < 3; ++i)
        if (t.at(i) == QLatin1Char('|'))
            pos[n++] = i;
}

} // namespace

QString obtenerTalle(const QString& Articulo, QHash<QString, QString>* memo)
{
    const QString t = Articulo.trimmed();
    int pos[3];
    barras(t, pos);
    // A code without its size part has no size: nothing to look up.
    if (pos[2] < 0)
        return QString();
    // In "P1|F|38|RO" the bars are at 2, 4 and 7, so two letters are taken from 5: "38".
    const QString codigo = t.mid(pos[1] + 1, pos[2] - pos[1] - 1).trimmed();
    if (!memo)
        return textoConfiguracion("TALLE_ART_", codigo);
    // An empty answer is kept too, so a size with no row is not asked again.
    const auto it = memo->constFind(codigo);
    if (it != memo->cend())
        return *it;
    // Only an answer is kept: a lookup that failed is asked again.
    const QString texto = textoConfiguracion("TALLE_ART_", codigo);
    memo->insert(codigo, texto);
    return texto;
}

QString obtenerColor(const QString& Articulo)
{
    const QString t = Articulo.trimmed();
    int pos[3];
    barras(t, pos);
    // barras stops at the third bar, so a later "|" stays part of the colour code.
    return textoConfiguracion("COLOR_ART_", pos[2] < 0 ? t : t.mid(pos[2] + 1).trimmed());
}

int queColumna(const GrillaResultado& grilla, const QString& Talle)
{
    const QString buscado = Talle.trimmed();
    // Column 0 holds the row headings, which leaves 0 free to mean "not found". With repeated
    // headers the first one wins.
    for (int i = 1; i < grilla.Columnas(); ++i)
        if (QString::compare(grilla.Texto(0, i).trimmed(), buscado, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

int queFila(const GrillaResultado& grilla, const QString& Color)
{
    const QString buscado = Color.trimmed();
    for (int i = 1; i < grilla.Filas(); ++i)
        if (QString::compare(grilla.Texto(i, 0).trimmed(), buscado, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

double obtnerStock(const QString& codigo, const QString& Deposito)
{
    const ClsUtiles& u = gUtiles();
    QString condicion;
    if (!Deposito.trimmed().isEmpty())
        condicion = QStringLiteral(" AND DEPOSITO='") + ComillasSql(u.FormatoCodigo(Deposito, 4)) + QStringLiteral("' ");
    ado::Recordset rs;
    if (!gDB().AbrirRecordset(QStringLiteral("SELECT sum(STOCK) as stock FROM STK_MA_ARTICULOS WHERE IDARTICULO ='")
                                 + ComillasSql(u.FormatoCodigo(codigo, 25)) + QStringLiteral("' ") + condicion
                                 + QStringLiteral(" group by idarticulo"),
                             rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true))
        throw LecturaInformada(gDB());
    // With "group by" an article without rows gives no row at all, not a Null sum.
    if (rs.Bof() || rs.Eof())
        return 0;
    return u.SinNuloNumero(rs(0).Value());   // "stock", the statement's one column
}
