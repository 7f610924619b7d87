/*
 * Tells receipts and payments which accounts are retentions, discounts, cash, cheques or cards, by
 * reading TA_CUENTASIVA and ma_cuentas through gDB(). The EsCuenta checks share LeeCuenta and
 * differ in which key they try first and in what the row found must satisfy. They hand back the
 * description, and some the code, as soon as a row is found, so an answer of false can still have
 * changed the caller's strings. The ObtieneCuenta functions ask for code and means of payment in
 * one query instead and return the account they were given. Only CuentaIVADF handles its own
 * errors.
 */
#include "printing/receipts/CuentasRecibos.h"

#include <optional>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "platform/ado/Ado.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/StepRunner.h"
#include "startup/config/Cfg.h"

using textosql::Trim;

namespace {

bool Igual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString Texto(const ado::Recordset& rs, const QString& campo)
{
    return Trim(gUtiles().SinNuloTexto(rs(campo).Value()));
}

// The row of MA_CUENTAS whose trimmed `campo` equals `valor`.
struct CuentaLeida {
    bool hallada = false;
    QString codigo, descripcion, medio, vista;
};

// Copies the four texts out before the recordset is closed, so the result does not depend on it.
// When nothing is found hallada stays false and the texts stay empty.
CuentaLeida LeeCuenta(const QString& campo, const QString& valor)
{
    CuentaLeida c;
    ado::Recordset rs;
    if (!gDB().ExisteEnTabla(QStringLiteral("ma_cuentas"), valor, campo, &rs, 8, QString(), true))
        return c;
    c.hallada = true;
    c.codigo = Texto(rs, QStringLiteral("Codigo"));
    c.descripcion = Texto(rs, QStringLiteral("Descripcion"));
    c.medio = Texto(rs, QStringLiteral("MedioDePago"));
    c.vista = Texto(rs, QStringLiteral("TipoVista"));
    gDB().CierraRecordset(rs);
    return c;
}

// The lookup of the bank-like checks: by optional code when given, else by
// code (a blank code finds nothing unless sinPruebaBlanco).
CuentaLeida PorOpcionalOCodigo(const QString& opcional, const QString& codigo, bool sinPruebaBlanco)
{
    // An optional code that is given decides alone: when no row has it, the code is not tried.
    if (!Trim(opcional).isEmpty())
        return LeeCuenta(QStringLiteral("CodigoOpcional"), Trim(opcional));
    if (!sinPruebaBlanco && Trim(codigo).isEmpty())
        return {};
    return LeeCuenta(QStringLiteral("Codigo"), Trim(codigo));
}

bool ChequeraOBanco(QString& opcional, QString& codigo, QString& descripcion, bool sinPruebaBlanco,
                    bool (*acepta)(const CuentaLeida&))
{
    const CuentaLeida c = PorOpcionalOCodigo(opcional, codigo, sinPruebaBlanco);
    if (!c.hallada)
        return false;
    // Description and code are handed over before acepta judges the row. A caller that tries
    // several checks in turn on one variable, as the receipt builder does with its entry's
    // account, goes on with the trimmed code of the row.
    descripcion = c.descripcion;
    codigo = c.codigo;
    return acepta(c);
}

// The lookup of the cheque and card checks: by code when given, else by
// optional code (blank: nothing).
bool ChequeOTarjeta(const QString& opcional, QString& descripcion, const QString& codigo, const QString& medio)
{
    CuentaLeida c;
    // The code is tested untrimmed: a code of blanks counts as given, so the optional code is not
    // consulted.
    if (!codigo.isEmpty())
        c = LeeCuenta(QStringLiteral("Codigo"), Trim(codigo));
    else if (!Trim(opcional).isEmpty())
        c = LeeCuenta(QStringLiteral("CodigoOpcional"), Trim(opcional));
    if (!c.hallada)
        return false;
    descripcion = c.descripcion;
    return Igual(c.medio, medio);
}

// Gives back the caller's own text, not the row's, so that a caller can test for a match with
// result == account.
QString CuentaConMedio(const QString& cuenta, const char* medio)
{
    if (cuenta.isEmpty())
        return QString();
    ado::Recordset rs;
    // The means of payment is one of the literals passed at the end of the file and is put in as
    // it is; the account goes through SQLValue.
    if (!gDB().AbrirRecordset(QStringLiteral("select * from ma_cuentas where codigo = ")
                                 + gDB().SQLValue(cuenta, QStringLiteral("'")).toString()
                                 + QStringLiteral(" and MedioDePago = '") + QLatin1String(medio) + QLatin1Char('\''),
                             rs))
        return QString();
    const bool hay = !rs.Bof();
    gDB().CierraRecordset(rs);
    return hay ? cuenta : QString();
}

} // namespace

void CuentaIVADF(QString& CuentaRetIVA, QString& CuentaRetIBrutos, QString& CuentaRetGanancias,
                 QString& CuentaDescuento, bool EsRecibo)
{
    vb::StepRunner run([](const vb::VbError& e) {
        return gDB().TratamientoErrores(e, std::nullopt, QStringLiteral("CuentaIVADF"));
    });
    ado::Recordset rs;
    const QString pre = EsRecibo ? QStringLiteral("CB_") : QStringLiteral("PG_");
    const QString claveDescuento =
        EsRecibo ? QStringLiteral("CuentaDesCuentosOtorgados") : QStringLiteral("CuentaDesCuentosObtenidos");
    // For a receipt primero("RETIVA", "CFI_RETPERC") reads CB_RETIVA and, where that is blank,
    // CFI_RETPERC; for a payment it starts from PG_RETIVA.
    auto primero = [&](const QString& propia, const char* comun) {
        const QString v = Texto(rs, pre + propia);
        return v.isEmpty() ? Texto(rs, QLatin1String(comun)) : v;
    };
    bool hayFila = false;
    run([&] {
        if (!gDB().AbrirRecordset(QStringLiteral("SELECT * FROM TA_CUENTASIVA with(nolock)  "), rs))
            run.abort();   // reported by the data-access object
    });
    run([&] { hayFila = !rs.Bof(); });
    if (hayFila) {
        run([&] { CuentaRetIVA = primero(QStringLiteral("RETIVA"), "CFI_RETPERC"); });
        run([&] { CuentaRetGanancias = primero(QStringLiteral("RETGAN"), "CFI_RETIGAN"); });
        run([&] { CuentaRetIBrutos = primero(QStringLiteral("RETIB"), "CFI_RETIBTOS"); });
        run([&] {
            // The discount has no shared CFI_ column, so a blank one goes straight to the setting.
            const QString v = Texto(rs, pre + QStringLiteral("DESCUENTO"));
            CuentaDescuento = v.isEmpty() ? Cfg(claveDescuento) : v;
        });
    } else {
        run([&] {
            CuentaRetIVA.clear();
            CuentaRetGanancias.clear();
            CuentaRetIBrutos.clear();
        });
        run([&] { CuentaDescuento = Cfg(claveDescuento); });
    }
    // Closing a closed recordset is an error in ADO, and rs is still closed when the query could
    // not be opened.
    if (rs.State() != ado::adStateClosed)
        rs.Close();
}

bool EsCuentaEfectivoORetencion(QString& Cuenta, QString& Descripcion, QString& Codigo)
{
    Descripcion.clear();
    CuentaLeida c;
    if (!Codigo.isEmpty()) {
        c = LeeCuenta(QStringLiteral("Codigo"), Trim(Codigo));
    } else {
        const QString cuenta = Trim(Cuenta);
        if (cuenta.isEmpty())
            return false;
        // As the account lookup finds it: by optional code first, then by code.
        c = LeeCuenta(QStringLiteral("CodigoOpcional"), cuenta);
        // Unlike the other checks, an optional code not found is followed by a try with the same
        // text as code.
        if (!c.hallada)
            c = LeeCuenta(QStringLiteral("Codigo"), cuenta);
    }
    if (!c.hallada)
        return false;
    Descripcion = c.descripcion;
    // EF plus the four retention means that the ObtieneCuenta functions ask for one by one; a
    // caller that wants cash alone has to rule out the retentions first.
    for (const char* m : {"EF", "RI", "RG", "RB", "RO"})
        if (Igual(c.medio, QLatin1String(m)))
            return true;
    return false;
}

bool EsCuentaBancoCheques(QString& CodigoOpcional, QString& Codigo, QString& /*Ignorado*/, QString& Descripcion)
{
    return ChequeraOBanco(CodigoOpcional, Codigo, Descripcion, false, [](const CuentaLeida& c) {
        return Igual(c.vista, QStringLiteral("BC")) && Igual(c.medio, QStringLiteral("CH"));
    });
}

bool EsCuentaDB(QString& CodigoOpcional, QString& Codigo, QString& /*Ignorado*/, QString& Descripcion)
{
    return ChequeraOBanco(CodigoOpcional, Codigo, Descripcion, false,
                          [](const CuentaLeida& c) { return Igual(c.medio, QStringLiteral("DB")); });
}

bool EsCuentaDC(QString& CodigoOpcional, QString& Codigo, QString& /*Ignorado*/, QString& Descripcion)
{
    return ChequeraOBanco(CodigoOpcional, Codigo, Descripcion, true,
                          [](const CuentaLeida& c) { return Igual(c.medio, QStringLiteral("DC")); });
}

bool EsCuentaCheques(QString& CodigoOpcional, QString& Descripcion, QString& Codigo)
{
    return ChequeOTarjeta(CodigoOpcional, Descripcion, Codigo, QStringLiteral("CH"));
}

bool EsCuentaTarjeta(QString& CodigoOpcional, QString& Descripcion, QString& Codigo)
{
    return ChequeOTarjeta(CodigoOpcional, Descripcion, Codigo, QStringLiteral("TJ"));
}

QString ObtieneCuentaRetIVA(const QString& Cuenta) { return CuentaConMedio(Cuenta, "RI"); }
QString ObtieneCuentaRetGanancias(const QString& Cuenta) { return CuentaConMedio(Cuenta, "RG"); }
QString ObtieneCuentaRetIBrutos(const QString& Cuenta) { return CuentaConMedio(Cuenta, "RB"); }
QString ObtieneCuentaRetOtra(const QString& Cuenta) { return CuentaConMedio(Cuenta, "RO"); }
