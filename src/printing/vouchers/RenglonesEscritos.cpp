#include "printing/vouchers/RenglonesEscritos.h"

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "printing/vouchers/ArmadoEnTransaccion.h"

namespace impresion {

namespace {

const QString kFilas = QStringLiteral("AUX_MV_CPTE");
const QString kImagenes = QStringLiteral("AUX_MV_CPTEQR");

QString literal(const QString& s)
{
    return QLatin1Char('\'') + textosql::ComillasSql(s) + QLatin1Char('\'');
}

} // namespace

RenglonesEscritos::RenglonesEscritos(const QString& clave) : clave_(clave.trimmed()) {}

RenglonesEscritos::Imagenes& RenglonesEscritos::imagenesDe(const QString& tc, const QString& idComprobante)
{
    for (Imagenes& i : imagenes_)
        if (i.tc == tc && i.idComprobante == idComprobante)
            return i;
    imagenes_.append(Imagenes{tc, idComprobante});
    return imagenes_.last();
}

void RenglonesEscritos::imagenesBorradas(const QString& tc, const QString& idComprobante)
{
    Imagenes& i = imagenesDe(tc, idComprobante);
    i.escritas = 0;
    i.inciertas = false;
}

void RenglonesEscritos::imagenes(const QString& tc, const QString& idComprobante, qlonglong n)
{
    imagenesDe(tc, idComprobante).escritas += n;
}

void RenglonesEscritos::imagenesInciertas(const QString& tc, const QString& idComprobante)
{
    imagenesDe(tc, idComprobante).inciertas = true;
}

void RenglonesEscritos::comprueba() const
{
    if (!filasInciertas_)
        ComparaRenglones(kFilas, CuentaDe(SentenciaCuentaFilas(clave_)), filas_);
    for (const Imagenes& i : imagenes_)
        if (!i.inciertas)
            ComparaRenglones(kImagenes, CuentaDe(SentenciaCuentaImagenes(clave_, i.tc, i.idComprobante)), i.escritas);
}

void ComparaRenglones(const QString& tabla, qlonglong guardadas, qlonglong escritas)
{
    if (guardadas != escritas)
        throw FilasAlteradas{RenglonesAlterados(tabla)};
}

QString SentenciaCuentaFilas(const QString& clave)
{
    return QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = ") + literal(clave.trimmed());
}

QString SentenciaCuentaImagenes(const QString& clave, const QString& tc, const QString& idComprobante)
{
    return QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR WHERE USUARIO = ") + literal(clave.trimmed())
           + QStringLiteral(" AND TC = ") + literal(tc) + QStringLiteral(" AND IDCOMPROBANTE = ") + literal(idComprobante);
}

qlonglong CuentaDe(const QString& sql)
{
    // A read of the connection's own (a failure reaches the build's trap,
    // never the data-access object's box).
    ado::Recordset rs;
    rs.setCursorLocation(ado::adUseClient);
    rs.Open(sql, gDB().gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    const qlonglong n = rs.Eof() ? 0 : rs(0).Value().toLongLong();
    rs.Close();
    return n;
}

} // namespace impresion
