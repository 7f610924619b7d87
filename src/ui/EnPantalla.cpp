#include "ui/EnPantalla.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// The frame a window manager puts around a window not yet shown: a title bar
// and thin borders. Once shown, the window's own frame is measured.
const QMargins kMarcoSupuesto(4, 32, 4, 4);

QMargins marcoDe(const QWidget* w)
{
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return QMargins();
    if (w->isVisible() && w->windowHandle()) {
        const QMargins m = w->windowHandle()->frameMargins();
        if (!m.isNull())
            return m;
    }
    return kMarcoSupuesto;
}

bool esVentanaAjustable(const QWidget* w)
{
    if (!w || !w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
    case Qt::SplashScreen:
        break;
    default:
        return false;   // menus, pop-ups and tooltips place themselves
    }
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

class AjusteDeVentanas : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType())
            ui::AjustaAPantalla(static_cast<QWidget*>(o));
        return false;
    }
};

} // namespace

namespace ui {

void AjustaAPantalla(QWidget* ventana)
{
    if (!esVentanaAjustable(ventana))
        return;
    QScreen* pantalla = ventana->screen();
    if (!pantalla && ventana->parentWidget())
        pantalla = ventana->parentWidget()->screen();
    if (!pantalla)
        pantalla = QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    const QRect libre = pantalla->availableGeometry();
    const QMargins marco = marcoDe(ventana);
    const int anchoMaximo = qMax(1, libre.width() - marco.left() - marco.right());
    const int altoMaximo = qMax(1, libre.height() - marco.top() - marco.bottom());

    bool achicada = false;
    if (ventana->width() > anchoMaximo || ventana->height() > altoMaximo) {
        // A window wider or taller than the screen is made to fit, even below
        // the least size its form asked for.
        if (ventana->minimumWidth() > anchoMaximo)
            ventana->setMinimumWidth(anchoMaximo);
        if (ventana->minimumHeight() > altoMaximo)
            ventana->setMinimumHeight(altoMaximo);
        ventana->resize(qMin(ventana->width(), anchoMaximo), qMin(ventana->height(), altoMaximo));
        achicada = true;
    }
    // The window with its frame, where it would open.
    const QRect conMarco = QRect(ventana->pos(), ventana->size() + QSize(marco.left() + marco.right(),
                                                                        marco.top() + marco.bottom()));
    if (!achicada && libre.contains(conMarco))
        return;
    if (!achicada && !ventana->testAttribute(Qt::WA_Moved) && !ventana->isVisible()) {
        // Never placed by its form: the window manager (or Qt) places it.
        if (conMarco.width() <= libre.width() && conMarco.height() <= libre.height())
            return;
    }
    QPoint destino = conMarco.topLeft();
    if (achicada) {
        // Made smaller: centred over the window it belongs to, or on the screen.
        const QWidget* padre = ventana->parentWidget() ? ventana->parentWidget()->window() : nullptr;
        const QRect sobre = padre && padre->isVisible() ? padre->frameGeometry() : libre;
        destino = sobre.center() - QPoint(conMarco.width() / 2, conMarco.height() / 2);
    }
    destino.setX(qBound(libre.left(), destino.x(), libre.right() + 1 - conMarco.width()));
    destino.setY(qBound(libre.top(), destino.y(), libre.bottom() + 1 - conMarco.height()));
    ventana->move(destino);
}

void InstalaAjusteDeVentanas()
{
    static QPointer<AjusteDeVentanas> filtro;
    if (filtro || !qApp)
        return;
    filtro = new AjusteDeVentanas(qApp);
    qApp->installEventFilter(filtro);
}

} // namespace ui
