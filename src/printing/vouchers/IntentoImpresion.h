// One print of a voucher: `IntentoImpresion`, from the dispatcher (or
// "Ver Comprobante") to its last output, and the message boxes on the way.
//
// The print rows of a workstation (AUX_MV_CPTE and AUX_MV_CPTEQR under its
// key, ClaveImpresion()) are those of its last build: each build deletes the
// key's rows and writes its own, and the report of the print reads them
// afterwards. What guarantees that a print reads the rows it built is the
// database: each build leaves its mark (MarcaImpresion.h) in the print, and
// right before the report reads the rows the print reads it again inside a
// short transaction that holds them (TransaccionLectura.h); when another
// program built since, it builds again (a few times, then the user is
// asked). The programs of one workstation also take turns (TurnoEquipo.h),
// which spares them building again for one another; a close asked meanwhile
// is seen by VigiaCierre.h.
//
// While it lives every message box goes through it. It lets the turn go and
// ends its transaction around the box, and an answer that gives up
// (prompt::Abandona) gives up the whole print: the reads still on the way
// fail at once instead of waiting for another program's lock, and their
// boxes are answered as given up without being shown; the routines of the
// print stop at their next step (`anulada()`, PasosImpresion). A print begun
// while another one of this program is under way (events let through in the
// middle of one) finds `actual()` set.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/prompt/Prompt.h"
#include "platform/vb/StepRunner.h"
#include "printing/vouchers/MarcaImpresion.h"
#include "printing/vouchers/TransaccionLectura.h"
#include "printing/vouchers/TurnoEquipo.h"

namespace impresion {

class VigiaCierre;

class IntentoImpresion : public prompt::HandlerEncima {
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
    // Whether the print is in a wait that such a request ends (for the
    // workstation's turn, or before its rows are built again): the request
    // gives the print up, without a box.
    bool enEspera() const { return esperas_ > 0; }
    // Something of the voucher went out (a report's data read, the entries,
    // a kitchen ticket).
    void salio() { salio_ = true; }
    bool huboSalida() const { return salio_; }
    // The text of the first box of the print answered Omitir (Ignore); "" when none.
    const QString& omitida() const { return omitida_; }

    int msgBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString& text, const QString& title, const QString& defaultText, bool* ok) override;
    [[noreturn]] void endProgram(int exitCode) override;

    // Tries of the rows before the user is asked (tests lower it).
    static void setIntentosLectura(int n);
    // The question once other programs kept replacing the rows (Retry / Cancel).
    static const QString kTextoReemplazadas;

private:
    // A box shown through the handler below this one.
    int muestra(const QString& text, int style, const QString& title);
    // Lets events through for `ms` milliseconds; false once a close was asked.
    bool pausa(int ms);
    void restaura();

    QString clave_;
    TurnoEquipo turno_;
    IntentoImpresion* anterior_;
    std::unique_ptr<VigiaCierre> vigia_;
    std::function<bool()> rearma_;
    std::optional<MarcaFilas> marca_;
    TransaccionLectura lectura_;   // the transaction the report reads in
    int esperas_ = 0;   // waits that a close ends, under way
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
