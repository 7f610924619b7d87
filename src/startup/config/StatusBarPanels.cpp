#include "startup/config/StatusBarPanels.h"

#include <QDate>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <cmath>

#include "platform/vb/Format.h"
#include "platform/vb/VbError.h"

namespace {

// A panel keeps the width its share gives it; a text longer than that is
// drawn cut with an ellipsis (its tooltip tells it whole), never cut off
// mid-letter at the panel's edge. The label's text stays the whole text.
class PanelLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The text's room as QLabel works it out for a plain text.
        QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const int align = QStyle::visualAlignment(layoutDirection(), alignment());
        int m = indent();
        if (m < 0 && frameWidth() > 0)
            m = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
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
void StatusBarPanels::setTexto(const QString& Clave, const QString& Texto) { Panel(Clave)->setText(Texto); }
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
    // The bar's width less the gaps its layout leaves around and between panels.
    return width() - 4 - 6 * int(paneles_.size());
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
    int usado = 0;
    int ultimo = -1;
    for (int i = 0; i < paneles_.size(); ++i)
        if (paneles_.at(i).parte >= 0)
            ultimo = i;
    for (int i = 0; i <= ultimo; ++i) {
        const Entrada& p = paneles_.at(i);
        if (p.parte < 0) {
            usado += p.label->width();
            continue;
        }
        // The last panel takes what is left, so the panels end at the bar's edge.
        const int ancho = i == ultimo ? disponible - usado : int(std::lround(p.parte * disponible));
        p.label->setFixedWidth(qMax(0, ancho));
        usado += qMax(0, ancho);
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
