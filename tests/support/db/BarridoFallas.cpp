/*
 * Runs a write path again and again, with the failure one operation later each time, and checks
 * what every failed run leaves behind. barreFallas sets the fault on the connection, puts in a
 * handler that answers the message boxes, and hands each run to the caller's check. barreEscritura
 * builds on it: a clean run first gives the two states allowed, before and after, and then one
 * sweep is made for each kind of error.
 */
#include "support/db/BarridoFallas.h"

#include <gtest/gtest.h>

#include "data/DB_Dll.h"
#include "platform/ado/Ado.h"
#include "platform/prompt/Prompt.h"

namespace testsupport {

namespace {

class Usuario : public prompt::Handler {
public:
    explicit Usuario(int preguntas) : preguntas_(preguntas) {}
    QStringList mensajes;
    int msgBox(const QString& text, int style, const QString&) override
    {
        mensajes << text;
        // The low three bits of the style hold the button set, with the icon and default button
        // above them: 0x34 (Yes/No with an exclamation mark) gives 4, vbYesNo.
        switch (style & 0x7) {
        case prompt::vbAbortRetryIgnore: return prompt::vbAbort;
        case prompt::vbYesNo:
        case prompt::vbYesNoCancel: return preguntas_;
        case prompt::vbRetryCancel:
        case prompt::vbOKCancel: return prompt::vbCancel;
        default: return prompt::vbOK;
        }
    }
    QString inputBox(const QString& text, const QString&, const QString&, bool* ok) override
    {
        mensajes << text;
        if (ok)
            *ok = false;
        return QString();
    }
    [[noreturn]] void endProgram(int exitCode) override { throw prompt::ProgramEnded(exitCode); }

private:
    int preguntas_;
};

} // namespace

QList<CorridaConFalla> barreFallas(const std::function<ado::Connection&()>& conexion, const vb::ErrInfo& error,
                                   const std::function<void()>& escritura,
                                   const std::function<void(const CorridaConFalla&)>& verifica, int tope,
                                   int respuestaPreguntas)
{
    QList<CorridaConFalla> corridas;
    for (int n = 1; n <= tope; ++n) {
        ado::Connection& c = conexion();
        c.faults().clear();
        c.faults().failAt(n, error);
        Usuario usuario(respuestaPreguntas);
        prompt::Handler* antes = prompt::installedHandler();
        prompt::setHandler(&usuario);
        CorridaConFalla r;
        r.operacion = n;
        try {
            escritura();
        } catch (const prompt::ProgramEnded&) {
            r.terminoPrograma = true;
        }
        prompt::setHandler(antes);
        // Read before the plan is cleared, and through conexion() again, since the write may have
        // opened its connection anew.
        const bool fallo = conexion().faults().failures() > 0;
        conexion().faults().clear();
        r.mensajes = usuario.mensajes;
        // A path of 3 operations fails in runs 1 to 3, which are kept; run 4 meets no failure and
        // is dropped, so the list has 3 entries.
        if (!fallo)
            return corridas;   // the path makes fewer than n operations
        SCOPED_TRACE(n);
        verifica(r);
        corridas << r;
    }
    ADD_FAILURE() << "the write path made more than " << tope << " operations";
    return corridas;
}

void barreEscritura(const EscrituraBarrida& e)
{
    e.prepara();
    const QStringList antes = e.estado();
    {
        Usuario usuario(e.respuestaPreguntas);
        prompt::Handler* anterior = prompt::installedHandler();
        prompt::setHandler(&usuario);
        e.escritura();
        prompt::setHandler(anterior);
    }
    const QStringList despues = e.estado();
    // If both states were equal, the comparison in the sweep could not tell a finished write from
    // a lost one. The assertion leaves the function here.
    ASSERT_NE(antes, despues) << "the clean run changed nothing";
    for (const vb::ErrInfo& error : {ado::FaultPlan::timeout(), ado::FaultPlan::lostConnection()}) {
        SCOPED_TRACE(error.Description.toStdString());
        const auto corridas = barreFallas(
            e.conexion, error,
            [&] {
                // Needed in each run, as the clean run or an earlier one may have left the data
                // written. The fault is already set by now, so a prepara working through conexion
                // could take the failure meant for the write.
                e.prepara();
                e.escritura();
            },
            [&](const CorridaConFalla& r) {
                const QStringList ahora = e.estado();
                EXPECT_TRUE(ahora == antes || ahora == despues) << ahora.join(QLatin1Char('\n')).toStdString();
                EXPECT_LE(r.mensajes.size(), e.mensajes) << r.mensajes.join(QLatin1Char('\n')).toStdString();
                EXPECT_FALSE(r.terminoPrograma);
                EXPECT_TRUE(e.usable());
            },
            e.tope, e.respuestaPreguntas);
        EXPECT_GE(corridas.size(), e.corridasMinimas);
    }
}

bool gdbUsableSinTransaccion()
{
    if (!gDB().AsegurarConexion())
        return false;
    // An error from either call means the connection is not usable. The rollback follows at once,
    // so the check itself leaves no transaction open.
    try {
        gDB().gCnn.BeginTrans();
        gDB().gCnn.RollbackTrans();
        return true;
    } catch (const vb::VbError&) {
        return false;
    }
}

} // namespace testsupport
