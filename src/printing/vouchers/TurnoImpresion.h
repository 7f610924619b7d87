// One print of a voucher and the workstation's print rows.
//
// The print rows of a workstation (AUX_MV_CPTE and AUX_MV_CPTEQR under its
// key, ClaveImpresion()) are those of its last build: each build deletes the
// key's rows and writes its own, and the report of the print reads them
// afterwards. The programs of one workstation (one machine, one user: one key)
// take turns from the build of their rows until their report has read them
// (`TurnoEquipo`): an advisory lock on a file of the user's own, named after
// the key, which also counts the builds. A program never keeps the turn while
// the user has to answer: it lets the turn go before each message box and
// once its report has read the rows (the preview, the printer and the mail
// come after), and takes it again before it writes or reads the rows once
// more; a build of another program of the workstation meanwhile is then seen
// in the count, and the rows are built again before they are read.
//
// `IntentoImpresion` is one print from the dispatcher: while it lives every
// message box goes through it. It lets the turn go around the box, and an
// answer that gives up (Abort, or Cancel where the box offers Retry) gives up
// the whole print: the reads still on the way fail at once instead of waiting
// for another program's lock, and their boxes are answered as given up
// without being shown; the routines of the print stop at their next step
// (`anulada()`). A print begun while another one of this program is under
// way (events let through in the middle of one) finds `actual()` set.
#pragma once

#include <QString>
#include <functional>

#include "platform/prompt/Prompt.h"
#include "platform/vb/StepRunner.h"

namespace impresion {

class TurnoEquipo {
public:
    explicit TurnoEquipo(const QString& clave);
    ~TurnoEquipo();
    TurnoEquipo(const TurnoEquipo&) = delete;
    TurnoEquipo& operator=(const TurnoEquipo&) = delete;

    // Takes the turn, waiting for another program of the workstation that
    // has it. When the wait goes on past `esperaMs` the user is asked (through
    // `caja`) whether to wait again; false when he gave up. Without a place
    // for the lock file (no folder of the user's own) there is no turn to
    // take: true.
    bool toma(const std::function<int(const QString&, int, const QString&)>& caja);
    void suelta();
    bool tomado() const { return tomado_; }
    // With the turn: a build of this program begins (counted).
    void empiezaArmado();
    // With the turn: whether no other program of the workstation began a
    // build since this one's last.
    bool propias();

    // The wait for the turn before the user is asked (20 s; tests shorten it).
    static void setEsperaMs(int ms);
    // The file of a key's turn; empty when there is no folder for it.
    static QString archivoDe(const QString& clave);

    // The question after the wait (Retry / Cancel).
    static const QString kTitulo;
    static const QString kTexto;

private:
    qint64 cuenta();
    QString archivo_;
    int fd_ = -1;
    bool tomado_ = false;
    qint64 mia_ = -1;
};

class IntentoImpresion : public prompt::Handler {
public:
    explicit IntentoImpresion(const QString& clave);
    ~IntentoImpresion() override;
    IntentoImpresion(const IntentoImpresion&) = delete;
    IntentoImpresion& operator=(const IntentoImpresion&) = delete;

    // The print under way in this program, or nullptr.
    static IntentoImpresion* actual();
    // Whether the print under way (if any) was given up.
    static bool anuladaActual();

    bool anulada() const { return anulada_; }
    // Gives the print up (the user was told why, or chose so).
    void anula();

    // The turn, taken for the build of the rows (false: given up).
    bool tomaTurno();
    TurnoEquipo& turno() { return turno_; }

    // How the rows are built again when another program of the workstation
    // replaced them (true: built, with rows to print).
    void setRearma(std::function<bool()> rearma) { rearma_ = std::move(rearma); }
    // Before the report reads the rows: the turn taken and the rows this
    // print's own, built again if another program replaced them. False when
    // the print is to be given up (the user was told why).
    bool antesDeLeer();
    // The report has read the rows (or the print goes on without reading
    // them): the turn goes.
    void sueltaTurno() { turno_.suelta(); }

    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok) override;
    [[noreturn]] void endProgram(int exitCode) override;
    void endProgramFromLoop(int exitCode) override;

private:
    // Runs f with the handler below this one installed.
    template <class F>
    auto debajo(F&& f);
    // A box shown through the handler below this one.
    int muestra(const QString& text, int style, const QString& title);
    void restaura();

    TurnoEquipo turno_;
    prompt::Handler* previo_;   // installed before (nullptr: the Qt one)
    IntentoImpresion* anterior_;
    std::function<bool()> rearma_;
    bool anulada_ = false;
};

// The answer of a user who gives up to a box of that style (Abort, Cancel,
// No, OK), as a routine reads it.
int RespuestaQueAbandona(int estilo);

// The steps of a routine of the print under its error trap (a
// vb::StepRunner): once the print was given up no further step runs, and the
// routine ends as left on an error.
class PasosImpresion {
public:
    explicit PasosImpresion(vb::StepRunner::Handler trampa) : run_(std::move(trampa)) {}
    template <class F>
    PasosImpresion& operator()(F&& paso)
    {
        corta();
        run_(std::forward<F>(paso));
        corta();
        return *this;
    }
    bool active()
    {
        corta();
        return run_.active();
    }
    bool ok()
    {
        corta();
        return run_.ok();
    }
    void abort() { run_.abort(); }

private:
    void corta()
    {
        if (IntentoImpresion::anuladaActual())
            run_.abort();
    }
    vb::StepRunner run_;
};

} // namespace impresion
