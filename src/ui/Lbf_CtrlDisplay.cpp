/*
 * Builds and animates the notice window. The constructor creates the labels, pictures, timer and
 * button, then calls Form_Load, which styles, centres and fills them. The timer is set up but not
 * started there; once it runs, each tick moves the ring one picture on. Cancelling stops nothing
 * by itself: it only changes the button's caption, which the code doing the work has to read.
 */
#include "ui/Lbf_CtrlDisplay.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPair>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "platform/vb/Screen.h"
#include "ui/ControlProperties.h"
#include "ui/Estilo.h"
#include "ui/UiSupport.h"

using prompt::Ignora;

namespace {

int px(int twips)
{
    return vb::twipsToPixels(twips);
}

// The busy pictures drawn so far, by size: the notice window is made anew
// each time it opens, its pictures are drawn once.
QHash<QPair<int, int>, QList<QPixmap>> hechos;

void olvidaCuadros()
{
    hechos.clear();
}

// The twelve pictures of the busy indicator: a ring of dots whose bright
// head moves one step per picture.
QList<QPixmap> cuadrosOcupado(int ancho, int alto)
{
    const auto hecho = hechos.constFind(qMakePair(ancho, alto));
    if (hecho != hechos.cend())
        return *hecho;
    QList<QPixmap> cuadros;
    const int n = 12;
    const QPointF centro(ancho / 2.0, alto / 2.0);
    // The 9 pixels leave room for the dots, whose largest radius is 5. A 73 x 65 picture gives
    // 32.5 - 9 = 23.5, so the head reaches 28.5 from the centre.
    const double radio = std::min(ancho, alto) / 2.0 - 9.0;
    for (int f = 0; f < n; ++f) {
        QPixmap pm(ancho, alto);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i) {
            // Adding n keeps the remainder from going negative: picture 2 and dot 5 give (2 - 5 +
            // 12) % 12 = 9 steps behind the head.
            const int atras = (f - i + n) % n;  // 0 = the head
            QColor c(52, 88, 128);
            // Opacity falls by 28 a step, 255, 227, 199 and so on; from the eighth step behind,
            // 255 - 224 = 31, the floor of 40 holds.
            c.setAlpha(std::max(40, 255 - atras * 28));
            p.setBrush(c);
            // Dot 0 sits at the top, and since y grows downwards the ring runs clockwise.
            const double ang = (i * 30.0 - 90.0) * M_PI / 180.0;
            const QPointF pt(centro.x() + radio * std::cos(ang), centro.y() + radio * std::sin(ang));
            const double r = atras == 0 ? 5.0 : 4.0;
            p.drawEllipse(pt, r, r);
        }
        cuadros.append(pm);
    }
    // Must come before the insert, while the cache is still empty, so that the clean-up is
    // registered once per filling. A QPixmap must not outlive the application object.
    if (hechos.isEmpty())   // pictures go with the application, not after it
        qAddPostRoutine(olvidaCuadros);
    hechos.insert(qMakePair(ancho, alto), cuadros);
    return cuadros;
}

} // namespace

Lbf_CtrlDisplay::Lbf_CtrlDisplay(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Lbf_CtrlDisplay"));
    setWindowTitle(QStringLiteral("Procesando Datos"));
    resize(kAncho, kAlto);
    ui::SetBackColor(this, ui::vbWhite);

    const int tops[3] = {120, 480, 840};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("LblCtrol"));
        // The three labels share one object name; this property tells them apart.
        l->setProperty("Index", i);
        l->setGeometry(0, px(tops[i]), px(7815), px(290));
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setPointSize(12);
        f.setBold(true);
        l->setFont(f);
        LblCtrol[i] = l;
    }

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(px(3480), px(1320), px(1095), px(975));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setProperty("TypeName", QStringLiteral("Image"));
    ImageList1 = cuadrosOcupado(px(1095), px(975));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Lbf_CtrlDisplay::Timer1_Timer);

    CmdDisplayCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    CmdDisplayCancelar->setObjectName(QStringLiteral("CmdDisplayCancelar"));
    CmdDisplayCancelar->setGeometry(px(3120), px(2400), px(1695), px(375));
    CmdDisplayCancelar->setAutoDefault(false);
    connect(CmdDisplayCancelar, &QPushButton::clicked, this, &Lbf_CtrlDisplay::CmdDisplayCancelar_Click);

    // Comes last because it uses the button, Image1 and ImageList1.
    Form_Load();
}

void Lbf_CtrlDisplay::Form_Load()
{
    Ignora([&] { AplicarEstilo(this, true, -1); });
    Ignora([&] {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect g = s->geometry();
            move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
        }
    });
    Ignora([&] { CmdDisplayCancelar->setText(QStringLiteral("&Cancelar")); });
    Ignora([&] { MostrarCuadro(1); });
    // No frame: the window's outer rectangle is its client area. Layered,
    // constant opacity 200 of 255.
    Ignora([&] { setWindowOpacity(kOpacidad / 255.0); });
}

void Lbf_CtrlDisplay::MostrarCuadro(int n)
{
    // A frame the image list does not hold leaves the picture as it was.
    if (n < 1 || n > ImageList1.size())
        return;
    Image1->setPixmap(ImageList1.at(n - 1));
    cuadro_ = n;
}

void Lbf_CtrlDisplay::Timer1_Timer()
{
    // Counting comes before showing, so ticks show pictures 1 to 12 and the reset to 0 makes the
    // next tick show 1 again.
    contador_ += 1;
    Ignora([&] { MostrarCuadro(contador_); });
    if (contador_ == 12)
        contador_ = 0;
}

void Lbf_CtrlDisplay::CmdDisplayCancelar_Click()
{
    CmdDisplayCancelar->setText(QStringLiteral("Abortado"));
}

void Lbf_CtrlDisplay::closeEvent(QCloseEvent* e)
{
    // The button is tested relative to this window, so it counts as shown even while the window
    // itself is hidden.
    e->ignore();
    if (CmdDisplayCancelar->isVisibleTo(this))
        CmdDisplayCancelar_Click();
}
