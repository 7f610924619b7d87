/*
 * Holds the dialog's values in lists searched by field name and works out the code of a new
 * article. All the accessors share one lookup, so a name the list lacks reads as empty or zero and
 * a write to it is dropped. For a new code, the greatest stored number is raised by one and tested
 * against the article table until a candidate is free. The code is only computed here; storing its
 * row is left to the caller.
 */
#include "articles/RegistroArticulo.h"

#include "articles/ElCodigo.h"
#include "articles/TransaccionArticulo.h"
#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"

namespace articulos {

namespace {

const QString kArticulos = QStringLiteral("V_MA_ARTICULOS");

// The first match in index order wins. Ignoring case is needed because DelDialogo spells the same
// field IdTipo among the text boxes and idTipo among the descriptions.
template <class T>
int Indice(const QVector<T>& lista, const QString& dataField)
{
    for (int i = 0; i < lista.size(); ++i)
        if (lista[i].DataField.compare(dataField, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Lee(const QVector<CampoArticulo>& lista, const QString& dataField)
{
    const int i = Indice(lista, dataField);
    return i < 0 ? QString() : lista[i].Texto;
}

void Pon(QVector<CampoArticulo>& lista, const QString& dataField, const QString& valor)
{
    const int i = Indice(lista, dataField);
    if (i >= 0)
        lista[i].Texto = valor;
}

// While a save is open the question goes through its transaction, otherwise straight to the main
// connection. The column may be an expression, such as ltrim(IdArticulo).
bool Existe(const QString& columna, const QString& valor)
{
    if (TransaccionArticulo* t = TransaccionArticulo::actual())
        return t->existe(kArticulos, valor, columna);
    ado::Recordset rs;
    return gDB().ExisteEnTabla(kArticulos, valor, columna, &rs, 8, QString(), true);
}

} // namespace

RegistroArticulo RegistroArticulo::DelDialogo()
{
    RegistroArticulo r;
    for (const char* c : {"IdArticulo", "Descripcion", "Precio", "IdUnidad", "IdRubro", "IdTipo", "IdFamilia", "Costo",
                          "Codigo", "TasaIVA", "Utl_P1", "CodigoArtProveedor", "CuentaProveedor", "RutaImagen"})
        r.txtfields.append({QString::fromLatin1(c), QString()});
    for (const char* c : {"IdRubro", "idTipo", "IdUnidad", "idFamilia"})
        r.TxtDesc.append({QString::fromLatin1(c), QString()});
    // CuentaProveedor has a caption but no description box, so ponDesc on it writes nothing and
    // desc gives an empty text.
    for (const char* c : {"IdRubro", "idTipo", "IdUnidad", "idFamilia", "CuentaProveedor"})
        r.lblDesc.append({QString::fromLatin1(c), kSinDescripcion});
    r.ChkFields = {{QStringLiteral("Exento"), 0}, {QStringLiteral("Pesable"), 0}};
    return r;
}

int RegistroArticulo::IndiceCampo(const QVector<CampoArticulo>& lista, const QString& dataField)
{
    return Indice(lista, dataField);
}

QString RegistroArticulo::texto(const QString& dataField) const { return Lee(txtfields, dataField); }
void RegistroArticulo::ponTexto(const QString& dataField, const QString& valor) { Pon(txtfields, dataField, valor); }
QString RegistroArticulo::desc(const QString& dataField) const { return Lee(TxtDesc, dataField); }
void RegistroArticulo::ponDesc(const QString& dataField, const QString& valor) { Pon(TxtDesc, dataField, valor); }
QString RegistroArticulo::etiqueta(const QString& dataField) const { return Lee(lblDesc, dataField); }
void RegistroArticulo::ponEtiqueta(const QString& dataField, const QString& valor) { Pon(lblDesc, dataField, valor); }

// A name that is not in the list also gives 0, the same as a clear box.
int RegistroArticulo::chk(const QString& dataField) const
{
    const int i = Indice(ChkFields, dataField);
    return i < 0 ? 0 : ChkFields[i].Valor;
}

void RegistroArticulo::ponChk(const QString& dataField, int valor)
{
    const int i = Indice(ChkFields, dataField);
    if (i >= 0)
        ChkFields[i].Valor = valor;
}

QString SiguienteCodigo(const QVariant& maximo)
{
    if (!maximo.isValid() || maximo.isNull())
        return QStringLiteral("1");
    const QString tope = textosql::Trim(maximo.toString());
    // Fixed notation with no decimals keeps large codes free of an exponent; the default format
    // would turn 1000000 into 1e+06.
    QString candidato = QString::number(gUtiles().TextoADoble(tope) + 1, 'f', 0);
    // Leading zeros survive: 0099 becomes 100 and then 0100, while 999 simply grows to 1000.
    if (tope.size() > candidato.size())
        candidato = candidato.rightJustified(tope.size(), QLatin1Char('0'));
    return candidato;
}

QString NuevoCodigoArticulo(const std::function<void(const QString&)>& ponProceso,
                            const std::function<void(const QString&)>& ponCodigo)
{
    ClsUtiles& u = gUtiles();
    // The value is taken out before the recordset is closed. MAX over no rows is Null, from which
    // SiguienteCodigo starts at 1.
    const auto maximo = [&](const QString& sql) {
        ado::Recordset rs = LeeEnGrabacion(sql);
        const QVariant m = rs(QStringLiteral("MAXIMO")).Value();
        gDB().CierraRecordset(rs);
        return m;
    };
    QString candidato = SiguienteCodigo(
        maximo(QStringLiteral("SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE SUBSTRING(IDARTICULO,1,1) = "
                              "' ' AND CHARINDEX('e',IDARTIculo,1) = 0")));
    // Comparing without leading blanks also finds a code stored with another alignment, which the
    // exact comparison further down would not match.
    if (Existe(QStringLiteral("ltrim(IdArticulo)"), candidato))
        BuscaCodigoLibre(candidato, ponCodigo);
    candidato = u.FormatoCodigo(candidato, 25);
    while (Existe(QStringLiteral("IdArticulo"), candidato)) {
        // The search restarts from the greatest code above the taken one: if 120 is taken and 450
        // is the greatest above it, 451 is tried next.
        const QVariant m = maximo(QStringLiteral("SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE IDARTICULO > '")
                                  + textosql::ComillasSql(candidato)
                                  + QStringLiteral("' and SUBSTRING(IDARTICULO,1,1) = ' ' AND CHARINDEX('e',IDARTIculo,1) = 0"));
        // No numeric code above a candidate that is still taken (a code
        // stored without its leading blanks): the next number is tried, so
        // every pass moves forward.
        candidato = u.FormatoCodigo(SiguienteCodigo(m.isNull() ? QVariant(candidato) : m), 25);
        // The callback is optional, and calling an empty std::function would throw.
        if (ponProceso)
            ponProceso(QStringLiteral("Buscando Codigo ") + candidato);
        vb::DoEvents();
    }
    return candidato;
}

} // namespace articulos
