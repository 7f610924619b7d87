// One print of a voucher and the workstation's print rows.
//
// The print rows of a workstation (AUX_MV_CPTE and AUX_MV_CPTEQR under its
// key, ClaveImpresion()) are those of its last build: each build deletes the
// key's rows and writes its own, and the report of the print reads them
// afterwards. What guarantees that a print reads the rows it built is the
// database: each build leaves its mark (MarcaImpresion.h) in the print, and
// right before the report reads the rows the print opens a short transaction
// of its own that holds the key's rows (`IntentoImpresion::antesDeLeer`),
// reads the mark again and, when another program built since, ends it and
// builds again (a few times, then the user is asked). The report reads inside
// that transaction, which ends (rolled back: it wrote nothing) as soon as the
// report has read its data, on every other way out, and before any box.
//
// The programs of one workstation (one machine, one user: one key) also
// take turns from the build of their rows until their report has read them
// (`TurnoEquipo`: an advisory lock on a file of the user's own, named after
// the key), which spares them building again for one another. The turn is
// never the guarantee: where it cannot be had (no folder or file of the
// user's own for it, a file system without locks) the print goes on without
// it. A program never keeps the turn while the user has to answer: it lets
// the turn go before each message box and once its report has read the
// rows, and takes it again before it writes or reads them once more.
//
// `IntentoImpresion` is one print from the dispatcher: while it lives every
// message box goes through it. It lets the turn go and ends its transaction
// around the box, and an answer that gives up (Abort, or Cancel where the box
// offers Retry) gives up the whole print: the reads still on the way fail at
// once instead of waiting for another program's lock, and their boxes are
// answered as given up without being shown; the routines of the print stop
// at their next step (`anulada()`). A print begun while another one of this
// program is under way (events let through in the middle of one) finds
// `actual()` set.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/prompt/Prompt.h"
#include "platform/vb/StepRunner.h"
#include "printing/vouchers/MarcaImpresion.h"

namespace impresion {

// How a take of the workstation's turn ended.
enum class Turno {
    Tomado,        // held
    SinCarpeta,    // no folder of the user's own for it: no cache folder, one he may not write, a link, a
                   // folder of another user
    SinArchivo,    // its file could not be made (a full disk, a folder he may not write)
    NoEsArchivo,   // what is at its name is no file of the user's own: a link, a folder, another user's file
    SinCerrojos,   // the file system keeps no locks (ENOLCK: a network folder without its lock service)
    Abandonado,    // given up: Cancel after the wait, or the program was asked to close meanwhile
};

class TurnoEquipo {
public:
    explicit TurnoEquipo(const QString& clave);
    ~TurnoEquipo();
    TurnoEquipo(const TurnoEquipo&) = delete;
    TurnoEquipo& operator=(const TurnoEquipo&) = delete;

    // What the wait for the turn does meanwhile.
    struct Espera {
        // The question once the wait ran out (kTexto, Retry / Cancel): Retry waits again.
        std::function<int(const QString&, int, const QString&)> caja;
        // Called every few hundredths of a second while waiting (it lets the
        // window system's events through): false ends the wait (Abandonado).
        std::function<bool()> pausa;
    };

    // Takes the turn, waiting for another program of the workstation that
    // has it; every way it ends is told (never loop on it: anything but
    // Tomado and Abandonado means there is no turn here, and the caller goes
    // on without one). Never follows a link nor uses a file or folder of
    // another user.
    Turno toma(const Espera& espera);
    void suelta();
    bool tomado() const { return tomado_; }

    // The wait for the turn before the user is asked (20 s; tests shorten it).
    static void setEsperaMs(int ms);
    // The folder of the turn files in the user's cache folder, and the name
    // of a key's file in it.
    static QString carpeta();
    static QString nombreDe(const QString& clave);

    // The question after the wait (Retry / Cancel).
    static const QString kTitulo;
    static const QString kTexto;

private:
    // Opens the key's file; nothing when it was opened.
    std::optional<Turno> abre();
    QString nombre_;
    int fd_ = -1;
    bool tomado_ = false;
};

class VigiaCierre;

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

    // The turn, taken for the build of the rows: false when the print was
    // given up meanwhile; without a turn here the print goes on without one.
    bool tomaTurno();
    TurnoEquipo& turno() { return turno_; }

    // The mark of the rows this print's last build left (the builders set it
    // inside their transaction), and how they are built again.
    void setMarca(const MarcaFilas& marca) { marca_ = marca; }
    const std::optional<MarcaFilas>& marca() const { return marca_; }
    void setRearma(std::function<bool()> rearma) { rearma_ = std::move(rearma); }

    // Before the report reads the rows: the turn taken, the transaction that
    // holds the key's rows begun, and the rows this print's own, built again
    // when another program replaced them (a few times; then the user is asked
    // whether to try again). True: the report reads now, inside that
    // transaction (ended by terminaLectura). False when the print is to be
    // given up (the user was told why, or chose so). Throws vb::VbError when
    // the transaction cannot begin or the mark cannot be read (ended first).
    bool antesDeLeer();
    // The report has read the rows, or the print goes on without reading
    // them: the transaction ends (rolled back: it wrote nothing) and the turn
    // goes.
    void terminaLectura();

    // Whether the program was asked to close since the print began (the
    // close box of one of its windows, Esc, or its end asked for).
    bool cierrePedido() const;
    // Something of the voucher went out (a report's data read, the entries,
    // a kitchen ticket).
    void salio() { salio_ = true; }
    bool huboSalida() const { return salio_; }
    // The text of the first box of the print answered Omitir (Ignore); "" when none.
    const QString& omitida() const { return omitida_; }

    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok) override;
    [[noreturn]] void endProgram(int exitCode) override;
    void endProgramFromLoop(int exitCode) override;

    // Tries of the rows before the user is asked (tests lower it).
    static void setIntentosLectura(int n);
    // The question once other programs kept replacing the rows (Retry / Cancel).
    static const QString kTextoReemplazadas;

private:
    // Runs f with the handler below this one installed.
    template <class F>
    auto debajo(F&& f);
    // A box shown through the handler below this one.
    int muestra(const QString& text, int style, const QString& title);
    // Lets events through for `ms` milliseconds; false once a close was asked.
    bool pausa(int ms);
    void terminaGuarda();
    void restaura();

    QString clave_;
    TurnoEquipo turno_;
    prompt::Handler* previo_;   // installed before (nullptr: the Qt one)
    IntentoImpresion* anterior_;
    std::unique_ptr<VigiaCierre> vigia_;
    std::function<bool()> rearma_;
    std::optional<MarcaFilas> marca_;
    bool guarda_ = false;   // the transaction of the report's read is open
    bool anulada_ = false;
    bool salio_ = false;
    QString omitida_;
};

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
