#include "ui/Dll_Display.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "platform/vb/VbError.h"
#include "ui/Lbf_CtrlDisplay.h"
#include "platform/vb/App.h"
#include "ui/UiSupport.h"

using prompt::Ignora;

namespace {

std::unique_ptr<Dll_Display>& instancia()
{
    static std::unique_ptr<Dll_Display> g;
    return g;
}

// Null shows as empty text; a value with no text form is a type mismatch.
QString NuloAVacio(const QVariant& v)
{
    if (v.isNull())
        return QString();
    if (!v.canConvert<QString>())
        throw vb::VbError(13, QStringLiteral("No coinciden los tipos"));
    return v.toString();
}

} // namespace

Dll_Display::~Dll_Display()
{
    // The shared instance goes with the process's static objects, when no
    // window can be destroyed safely any more: after the application object,
    // or after exit() has taken Qt's per-thread data down. The window (if one
    // is still loaded) goes with the process.
}

Lbf_CtrlDisplay* Dll_Display::ventana() const
{
    return frm_.data();
}

Lbf_CtrlDisplay* Dll_Display::Form()
{
    if (!frm_)
        frm_ = new Lbf_CtrlDisplay();
    return frm_;
}

void Dll_Display::CartelInicio(const QString& Titulo, int PermiteCancelar)
{
    interrumpido_ = false;
    Lbf_CtrlDisplay* f = nullptr;
    Ignora([&] { f = Form(); });
    if (!f)
        return;
    Ignora([&] {
        f->Timer1->setInterval(100);
        f->Timer1->start();
    });
    Ignora([&] { f->setWindowTitle(Titulo); });
    Ignora([&] { f->CmdDisplayCancelar->setVisible(PermiteCancelar != 0); });
    Ignora([&] { f->show(); });
}

void Dll_Display::CartelMostrar(bool& Cancelado, const std::optional<QVariant>& L1, const std::optional<QVariant>& l2,
                                const std::optional<QVariant>& l3)
{
    Lbf_CtrlDisplay* f = Form();
    const bool visible = f->isVisible();
    const bool aTiempo = !dibujado_.isValid() || dibujado_.elapsed() >= kMsEntreCuadros;
    if (visible && !aTiempo && f->updatesEnabled()) {
        // Too soon after the last drawing: the lines below change without
        // drawing, and the whole window is drawn when the interval ends.
        f->setUpdatesEnabled(false);
        // Drawn there and then: an update merely requested when drawing is
        // turned back on can be lost on a busy machine, leaving the window
        // with its old lines until the next call.
        QTimer::singleShot(int(std::max<qint64>(0, kMsEntreCuadros - dibujado_.elapsed())), f, [this, f] {
            if (!f->updatesEnabled()) {
                f->setUpdatesEnabled(true);
                f->repaint();
                dibujado_.start();
            }
        });
    }
    const std::optional<QVariant>* lineas[3] = {&L1, &l2, &l3};
    for (int i = 0; i < 3; ++i)
        if (lineas[i]->has_value())
            f->LblCtrol[i]->setText(NuloAVacio(**lineas[i]));
    if (visible && aTiempo) {
        if (!f->updatesEnabled())
            f->setUpdatesEnabled(true);
        f->repaint();
        dibujado_.start();
    }
    Cancelado = f->CmdDisplayCancelar->text() == QLatin1String("Abortado");
    vb::DoEvents();
}

void Dll_Display::CartelCerrar()
{
    interrumpido_ = false;
    if (!frm_)
        return;
    Lbf_CtrlDisplay* f = frm_;
    dibujado_.invalidate();
    Ignora([&] {
        f->Timer1->setInterval(0);
        f->Timer1->stop();
    });
    Ignora([&] { f->hide(); });
    frm_ = nullptr;
    delete f;
}

void Dll_Display::Interrumpe()
{
    interrumpido_ = true;
    if (frm_)
        frm_->CmdDisplayCancelar_Click();
}

void Dll_Display::setSiempre_Visible(bool vNewValue)
{
    Lbf_CtrlDisplay* f = Form();
    const QRect g = f->geometry();
    const bool visible = f->isVisible();
    f->setWindowFlag(Qt::WindowStaysOnTopHint, vNewValue);
    f->setGeometry(g);
    if (visible)
        f->show();
}

Dll_Display& gCartel()
{
    auto& g = instancia();
    if (!g)
        g = std::make_unique<Dll_Display>();
    return *g;
}

void ui::resetCartel()
{
    auto& g = instancia();
    if (g) {
        g->CartelCerrar();
        g.reset();
    }
}
