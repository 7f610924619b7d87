#include "startup/config/StatusBarPanels.h"

#include <QDate>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QVector>
#include <cmath>

#include "platform/vb/Format.h"
#include "platform/vb/VbError.h"

namespace {

constexpr int kMargenDerecho = 3;

// A panel keeps the width its share gives it; a text longer than that is
// drawn cut with an ellipsis (its tooltip tells it whole), never cut off
// mid-letter at the panel's edge. The label's text stays the whole text.
class PanelLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The width that shows the whole text (the label's own size hint follows
    // the width the panel is given).
    int anchoTexto() const
    {
        if (text().isEmpty())
            return 0;
        return fontMetrics().horizontalAdvance(text()) + 2 * frameWidth() + 2 * margin() + sangria() + 2;
    }

protected:
    // The indent QLabel gives a framed plain text.
    int sangria() const
    {
        int m = indent();
        if (m < 0 && frameWidth() > 0)
            m = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
        return qMax(0, m);
    }

    void paintEvent(QPaintEvent* e) override
    {
        // The text's room as QLabel works it out for a plain text.
        QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const int align = QStyle::visualAlignment(layoutDirection(), alignment());
        const int m = sangria();
        if (m > 0) {
            if (align & Qt::AlignLeft)
                area.setLeft(area.left() + m);
            if (align & Qt::AlignRight)
                area.setRight(area.right() - m);
        }
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        if (shown == text()) {
            QLabel::paintEvent(e);
            return;
        }
        QFrame::paintEvent(e);
        QPainter p(this);
        style()->drawItemText(&p, area, align | Qt::TextForceLeftToRight, palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

} // namespace

StatusBarPanels::StatusBarPanels(QWidget* parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    // A little room after the last panel, so that its frame is seen whole.
    setContentsMargins(0, 0, kMargenDerecho, 0);
}

QSize StatusBarPanels::minimumSizeHint() const
{
    // The panels follow the bar's width (they are narrowed with it): they do
    // not keep the window they sit in from being made narrower.
    return QSize(0, QStatusBar::minimumSizeHint().height());
}

QLabel* StatusBarPanels::AgregaPanel(const QString& Clave, Estilo estilo)
{
    auto* label = new PanelLabel(this);
    label->setObjectName(Clave.isEmpty() ? QStringLiteral("Panel%1").arg(paneles_.size() + 1) : Clave);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Every panel keeps the width it is given; the text never widens it.
    label->setMinimumWidth(0);
    addPermanentWidget(label, 0);
    paneles_.append({Clave, label, estilo});
    if (estilo == Estilo::Fecha) {
        if (!reloj_) {
            reloj_ = new QTimer(this);
            reloj_->setInterval(60 * 1000);
            connect(reloj_, &QTimer::timeout, this, &StatusBarPanels::actualizaFechas);
            reloj_->start();
        }
        actualizaFechas();
    }
    return label;
}

QLabel* StatusBarPanels::Panel(int Indice) const
{
    if (Indice < 1 || Indice > paneles_.size())
        throw vb::VbError(35600, QStringLiteral("Index out of bounds"));
    return paneles_.at(Indice - 1).label;
}

QLabel* StatusBarPanels::Panel(const QString& Clave) const
{
    for (const Entrada& e : paneles_)
        if (!e.clave.isEmpty() && QString::compare(e.clave, Clave, Qt::CaseInsensitive) == 0)
            return e.label;
    throw vb::VbError(35601, QStringLiteral("Element not found"));
}

QString StatusBarPanels::Clave(int Indice) const
{
    Panel(Indice);
    return paneles_.at(Indice - 1).clave;
}

QString StatusBarPanels::Texto(const QString& Clave) const { return Panel(Clave)->text(); }
void StatusBarPanels::setTexto(const QString& Clave, const QString& Texto)
{
    Panel(Clave)->setText(Texto);
    reparte();
}
QString StatusBarPanels::ToolTipText(const QString& Clave) const { return Panel(Clave)->toolTip(); }
void StatusBarPanels::setToolTipText(const QString& Clave, const QString& Texto) { Panel(Clave)->setToolTip(Texto); }
int StatusBarPanels::Ancho(int Indice) const { return Panel(Indice)->width(); }

void StatusBarPanels::setAncho(int Indice, int Ancho)
{
    QLabel* l = Panel(Indice);
    l->setFixedWidth(qMax(0, Ancho));
    // The width is kept as the share of the bar it was given, so the panels
    // follow the bar when the window changes its width.
    paneles_[Indice - 1].parte = width() > 0 ? double(qMax(0, Ancho)) / double(width()) : -1;
    reparte();
}

int StatusBarPanels::anchoDisponible() const
{
    // The bar's width less the gaps its layout leaves: 10 pixels before the
    // first panel, 6 between two, and the margin after the last.
    return width() - 10 - 6 * qMax(0, int(paneles_.size()) - 1) - kMargenDerecho;
}

void StatusBarPanels::resizeEvent(QResizeEvent* e)
{
    QStatusBar::resizeEvent(e);
    reparte();
}

void StatusBarPanels::reparte()
{
    const int disponible = anchoDisponible();
    if (disponible <= 0)
        return;
    // Each panel given a share gets it, or what its text needs when that is
    // more; the room comes first from panels whose texts need less than
    // their share, and only when the texts together do not fit are they all
    // narrowed (and drawn with an ellipsis). The last panel takes what is
    // left, so the panels end at the bar's edge.
    int fijo = 0;
    QVector<int> indices;
    for (int i = 0; i < paneles_.size(); ++i) {
        if (paneles_.at(i).parte >= 0)
            indices << i;
        else
            fijo += paneles_.at(i).label->width();
    }
    if (indices.isEmpty())
        return;
    const int espacio = qMax(0, disponible - fijo);
    QVector<int> ancho(indices.size()), necesita(indices.size());
    int suma = 0;
    for (int k = 0; k < indices.size(); ++k) {
        const Entrada& p = paneles_.at(indices[k]);
        const int parte = int(std::lround(p.parte * disponible));
        necesita[k] = static_cast<const PanelLabel*>(p.label)->anchoTexto();
        ancho[k] = qMax(parte, necesita[k]);
        suma += ancho[k];
    }
    int exceso = suma - espacio;
    if (exceso > 0) {
        int holgura = 0;
        for (int k = 0; k < indices.size(); ++k)
            holgura += ancho[k] - necesita[k];
        const int tomado = qMin(exceso, holgura);
        int resto = tomado;
        for (int k = 0; k < indices.size() && holgura > 0; ++k) {
            const int h = ancho[k] - necesita[k];
            const int quita = qMin(resto, int((qint64(tomado) * h + holgura - 1) / holgura));
            ancho[k] -= quita;
            resto -= quita;
        }
    }
    int actual = 0;
    for (int a : ancho)
        actual += a;
    if (actual > espacio)
        for (int k = 0; k < indices.size(); ++k)
            ancho[k] = int(qint64(ancho[k]) * espacio / actual);
    int usado = 0;
    for (int k = 0; k < indices.size(); ++k) {
        const int w = k + 1 == indices.size() ? espacio - usado : ancho[k];
        paneles_.at(indices[k]).label->setFixedWidth(qMax(0, w));
        usado += qMax(0, w);
    }
}

void StatusBarPanels::actualizaFechas()
{
    const QString hoy = vb::Format(QDateTime(QDate::currentDate(), QTime(0, 0)), QStringLiteral("Short Date"));
    for (const Entrada& e : paneles_)
        if (e.estilo == Estilo::Fecha)
            e.label->setText(hoy);
}

StatusBarPanels* StatusBarPanels::CreaBarraFichaStock(QWidget* parent)
{
    auto* barra = new StatusBarPanels(parent);
    barra->setObjectName(QStringLiteral("sbStatusBar"));
    for (const char* clave : {"VERSION", "SERVER", "BASEDEDATOS", "USUARIO", "CAJA"})
        barra->AgregaPanel(QString::fromLatin1(clave));
    barra->AgregaPanel(QString(), Estilo::Fecha);
    barra->AgregaPanel(QStringLiteral("MENSAJE"));
    return barra;
}
