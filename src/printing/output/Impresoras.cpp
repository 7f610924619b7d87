// Printer configuration per voucher type and the installed printers.
#include "printing/output/ImpresionComprobantes.h"

#include <QGuiApplication>
#include <QPrinterInfo>

#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "printing/output/Comun.h"

using namespace impresion::detail;

namespace {

// The replacement list lives in a function-local static, created on first use, so it does not
// depend on the order in which files are initialised.
std::function<QList<ImpresoraInstalada>()>& proveedor()
{
    static std::function<QList<ImpresoraInstalada>()> p;
    return p;
}

short numeroDeTexto(const QString& s)
{
    return vb::CInt(QVariant(textosql::Val(s)));
}

} // namespace

// Asks the replacement function when one is set, else the system, on each call. Nothing is cached,
// so a printer added meanwhile is found on a retry.
QList<ImpresoraInstalada> ImpresorasInstaladas()
{
    if (proveedor())
        return proveedor()();
    QList<ImpresoraInstalada> lista;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters())
        lista << ImpresoraInstalada{p.printerName(), p.makeAndModel()};
    return lista;
}

void setProveedorImpresoras(std::function<QList<ImpresoraInstalada>()> p)
{
    proveedor() = std::move(p);
}

// Looks first for the row of this user, then for the one whose USUARIO is null. With neither, the
// printer comes back empty and the copies 0, while CantLineas and DestinoDefault keep the caller's
// values.
void ObtieneImpresoraComprobante(const QString& TC, const QString& Letra, QString& Impresora, short& CantCopias,
                                 short& CantLineas, QString& DestinoDefault, QString& Usuario)
{
    // The wait cursor is taken off before the error box, which waits for an answer.
    vb::StepRunner run([](const vb::VbError& e) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return ReportaError(e, QStringLiteral("ObtieneImpresoraComprobante"));
    });
    ado::Recordset rs;
    const QString inicio = QStringLiteral("SELECT * FROM TA_CONFIG_IMP_CPTE  with(nolock)  WHERE TC = '") + q(TC) +
                           QStringLiteral("' AND LETRA = '") + q(Letra);
    run([&] {
        // An empty user is replaced by the workstation's key, which the caller also gets back
        // through the reference.
        if (trim(Usuario).isEmpty())
            Usuario = EquipoComoDevuelto();
    });
    // A read that did not open has been reported by the data-access object:
    // the routine is left without a second message.
    run([&] {
        if (!gDB().AbrirRecordset(inicio + QStringLiteral("' AND USUARIO = '") + q(Usuario) + QLatin1Char('\''), rs))
            run.abort();
    });
    run([&] {
        // The general row is read only when the user's own read gave no row; it reuses the same
        // recordset, so the step below need not know which one answered.
        if (rs.Eof() && !gDB().AbrirRecordset(inicio + QStringLiteral("' AND USUARIO IS NULL"), rs))
            run.abort();
    });
    run([&] {
        if (rs.Eof()) {
            Impresora.clear();
            CantCopias = 0;
            return;
        }
        const auto t = [&](const char* c) { return gUtiles().SinNuloTexto(rs(QString::fromLatin1(c)).Value()); };
        Impresora = trim(t("impresora"));
        CantCopias = numeroDeTexto(t("CantCopias"));
        CantLineas = numeroDeTexto(t("CantLineas"));
        DestinoDefault = trim(t("DestinoDefault"));
    });
    run([&] { gDB().CierraRecordset(rs); });
}

// Cuts the session suffix of a redirected printer: "COCINA (redirected 3)" becomes "COCINA", while
// "COCINA (2)" stays whole because its last bracket does not contain "redir".
QString NormalizaNombreImpresora(const QString& Nombre)
{
    const int p = Nombre.lastIndexOf(QLatin1Char('('));
    if (p >= 0 && Nombre.mid(p).toLower().contains(QLatin1String("redir")))
        return trim(Nombre.left(p));
    return trim(Nombre);
}

// Tries the exact name first, then the names without their redirection suffix. An exact match
// leaves Driver as the caller gave it; a match by the shortened name replaces both Dispositivo and
// Driver with those of the installed printer.
bool ExisteImpresora(const QString& Nombre, QString& Dispositivo, QString& Driver)
{
    Dispositivo = Nombre;
    const QList<ImpresoraInstalada> instaladas = ImpresorasInstaladas();
    // An empty name is accepted as long as some printer is installed, and Dispositivo then stays
    // empty.
    if (trim(Nombre).isEmpty())
        return !instaladas.isEmpty();
    for (const ImpresoraInstalada& p : instaladas)
        if (igual(trim(p.dispositivo), trim(Nombre)))
            return true;
    const QString n = NormalizaNombreImpresora(Nombre);
    for (const ImpresoraInstalada& p : instaladas) {
        if (igual(NormalizaNombreImpresora(trim(p.dispositivo)), n)) {
            Dispositivo = trim(p.dispositivo);
            Driver = trim(p.driver);
            return true;
        }
    }
    return false;
}
