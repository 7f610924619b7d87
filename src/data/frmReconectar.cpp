/*
 * Builds and keeps one window that a reconnect loop elsewhere drives and polls. instancia()
 * creates it on demand, its two buttons do nothing but raise flags, and descarga() hides and
 * deletes it. The loop is expected to call espera() between attempts, which is when clicks get
 * through to set those flags.
 */
#include "data/frmReconectar.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "ui/Estilo.h"

namespace {

// A QPointer empties itself if the window is destroyed elsewhere, so instancia() then builds a new
// one instead of returning a dangling reference.
QPointer<frmReconectar>& compartida()
{
    static QPointer<frmReconectar> f;
    return f;
}

frmReconectar::Espera& esperaActual()
{
    static frmReconectar::Espera e;
    return e;
}

// Suite sizes are twips; 15 twips = 1 pixel at 96 dpi.
constexpr int tw(int twips) { return twips / 15; }

} // namespace

QString frmReconectar::Titulo()
{
    return QStringLiteral("Intentando reconectar con el servidor") + QChar(0x2026);
}

frmReconectar::frmReconectar(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReconectar"));
    setWindowTitle(Titulo());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFixedSize(tw(5640), tw(2280));

    lblMensaje = new QLabel(Titulo(), this);
    lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
    lblMensaje->setGeometry(tw(240), tw(180), tw(5160), tw(660));
    lblMensaje->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMensaje->setWordWrap(true);

    prgIntentos = new QProgressBar(this);
    prgIntentos->setObjectName(QStringLiteral("prgIntentos"));
    prgIntentos->setGeometry(tw(240), tw(960), tw(5160), tw(330));
    prgIntentos->setRange(0, 100);
    prgIntentos->setTextVisible(false);

    CmdReintentar = new QPushButton(QStringLiteral("Reintentar"), this);
    CmdReintentar->setObjectName(QStringLiteral("CmdReintentar"));
    CmdReintentar->setGeometry(tw(1920), tw(1560), tw(1620), tw(450));
    CmdReintentar->setAutoDefault(false);

    cmdCancelar = new QPushButton(QStringLiteral("Cerrar Sistema"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdCancelar->setGeometry(tw(3780), tw(1560), tw(1620), tw(450));
    cmdCancelar->setAutoDefault(false);

    connect(CmdReintentar, &QPushButton::clicked, this, [this] { Reintentar = true; });
    connect(cmdCancelar, &QPushButton::clicked, this, [this] { Cancelar = true; });

    // Runs last because it uses the progress bar and styles the controls created above.
    Form_Load();
}

void frmReconectar::Form_Load()
{
    if (QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // Centres on the whole screen, not just the area free of taskbars: at 376 x 152 pixels on
        // a 1920 x 1080 screen at the origin, it lands at 772, 464.
        const QRect area = pantalla->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    Cancelar = false;
    prgIntentos->setValue(0);
    AplicarEstilo(this, true, -1);
}

frmReconectar& frmReconectar::instancia()
{
    QPointer<frmReconectar>& f = compartida();
    if (!f)
        f = new frmReconectar();
    return *f;
}

bool frmReconectar::cargado()
{
    return !compartida().isNull();
}

void frmReconectar::descarga()
{
    QPointer<frmReconectar>& f = compartida();
    if (!f)
        return;
    frmReconectar* ventana = f.data();
    // Emptied before hiding and deleting, so cargado() is already false if anything run by those
    // steps asks.
    f.clear();
    ventana->hide();
    delete ventana;
}

void frmReconectar::setEspera(Espera espera)
{
    esperaActual() = std::move(espera);
}

void frmReconectar::espera(int milisegundos)
{
    if (esperaActual()) {
        esperaActual()(milisegundos);
        return;
    }
    // Clicks are handled while this loop runs, but they do not shorten the wait: only the timer
    // quits it.
    QEventLoop bucle;
    QTimer::singleShot(milisegundos, &bucle, &QEventLoop::quit);
    bucle.exec();
}
