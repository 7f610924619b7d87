// The notice window object. One shared instance, gCartel(), created on first
// use. The protocol of a long operation:
//
//   gCartel().CartelInicio("Exportando a Excel", 1);      // 0 = no cancel button
//   for (...) {
//       bool cancelado = false;
//       gCartel().CartelMostrar(cancelado, "Fila " + QString::number(n) + " de " + QString::number(total));
//       if (cancelado) break;
//       ...
//   }
//   gCartel().CartelCerrar();                            // also when cancelled and on failure
//
// CartelMostrar lets pending events through once (vb::DoEvents: inside a
// work that paces them, on the work's schedule), so the animation and a
// click on "&Cancelar" are seen only inside it. A line not passed
// (std::nullopt) keeps its text; a null QVariant clears it.
//
// The lines change at once, but the window is drawn at most once every
// kMsEntreCuadros: a loop that reports each of thousands of rows would
// otherwise spend most of its time drawing texts nobody can read. Lines set
// between two drawings show with the next one (the next CartelMostrar after
// the interval, or the end of the interval while events run).
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <optional>

class Lbf_CtrlDisplay;

class Dll_Display {
public:
    Dll_Display() = default;
    ~Dll_Display();
    Dll_Display(const Dll_Display&) = delete;
    Dll_Display& operator=(const Dll_Display&) = delete;

    // Starts the 100 ms timer, sets the window's caption to Titulo, shows the
    // cancel button only when PermiteCancelar is non-zero and shows the
    // window modeless. Failures are ignored.
    void CartelInicio(const QString& Titulo, int PermiteCancelar);

    // Shortest time between two drawings of the window, in milliseconds.
    static constexpr int kMsEntreCuadros = 40;

    // Sets the lines passed, repaints (at most once per kMsEntreCuadros; a
    // drawing skipped is made when the interval ends), sets Cancelado to
    // whether the cancel button reads "Abortado", and lets pending events
    // through once. A line value that cannot be shown as text throws
    // vb::VbError 13.
    void CartelMostrar(bool& Cancelado, const std::optional<QVariant>& L1 = std::nullopt,
                       const std::optional<QVariant>& l2 = std::nullopt,
                       const std::optional<QVariant>& l3 = std::nullopt);

    // Stops the timer, hides, unloads and releases the window. Harmless when
    // there is none.
    void CartelCerrar();

    // The work the window tells of is to stop: its window (when there is
    // one) reads cancelled, as after a click on "&Cancelar", even where it
    // shows no such button, and Interrumpido() is true until the next
    // CartelInicio or CartelCerrar. A window closed while a long work runs
    // asks its work to stop this way; the work then drops what it had not
    // finished.
    void Interrumpe();
    bool Interrumpido() const { return interrumpido_; }

    // True keeps the window above other windows; False returns it to normal
    // stacking. Position and size stay.
    void setSiempre_Visible(bool vNewValue);

    // The window while it is loaded, else nullptr (does not load it).
    Lbf_CtrlDisplay* ventana() const;

private:
    Lbf_CtrlDisplay* Form();  // loads the window on first touch

    QPointer<Lbf_CtrlDisplay> frm_;
    // Since the window was last drawn by CartelMostrar (invalid: never).
    QElapsedTimer dibujado_;
    bool interrumpido_ = false;
};

// The shared instance.
Dll_Display& gCartel();

namespace ui {
// Tests: closes the shared notice window and drops the instance.
void resetCartel();
} // namespace ui
