/*
 * Looks an account up by one of its two codes and, if that gives no row, by the other.
 * PorCodigoOpcional chooses which goes first. Both attempts share one recordset, handed back
 * through LRCS even when nothing was found, and an abort in the first prevents the second.
 */
#include "lookup/ExisteCuenta.h"

#include "data/DB_Dll.h"
#include "lookup/Soporte.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/StepRunner.h"

using lookup::detail::comillas;

namespace {

// Both texts end inside an open apostrophe; abre adds the code and the closing one.
const QString kPorCodigoOpcional = QStringLiteral("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE CodigoOpcional =  '");
const QString kPorCodigo = QStringLiteral("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE Codigo =  '");

} // namespace

bool ExisteCuenta(QString& Codigo, ado::Recordset& LRCS, bool SoloLectura, bool& PorCodigoOpcional)
{
    vb::StepRunner run([](const vb::VbError& e) { return lookup::detail::reportaError(e, QStringLiteral("ExisteCuenta")); });
    ado::Recordset rs = LRCS;
    bool encontrado = false;

    // Opens one statement on the work recordset; true when it gave a row.
    const auto abre = [&](const QString& inicio) {
        // Stays false if the step fails before testing for a row.
        bool fila = false;
        run([&] {
            gDB().AbrirRecordset(inicio + comillas(Codigo) + QLatin1Char('\''), rs, nullptr,
                                 SoloLectura ? ado::adOpenForwardOnly : ado::adOpenDynamic,
                                 SoloLectura ? ado::adLockReadOnly : ado::adLockOptimistic, -1, true);
            fila = rs.State() == ado::adStateOpen && !rs.Bof() && !rs.Eof();
        });
        return fila;
    };
    const auto tomaCodigo = [&] {
        run([&] { Codigo = gUtiles().SinNuloTexto(rs(QStringLiteral("Codigo")).Value()); });
    };

    if (abre(PorCodigoOpcional ? kPorCodigoOpcional : kPorCodigo)) {
        encontrado = true;
        tomaCodigo();
    } else if (run.ok()) {
        // Found by its code on this second try, the account leaves Codigo and the flag as the
        // caller set them.
        if (PorCodigoOpcional) {
            encontrado = abre(kPorCodigo);
        } else if (abre(kPorCodigoOpcional)) {
            encontrado = true;
            PorCodigoOpcional = true;
            tomaCodigo();
        }
    }
    LRCS = rs;
    return encontrado && run.ok();
}
