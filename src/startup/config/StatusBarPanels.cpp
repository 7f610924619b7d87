#include "startup/config/StatusBarPanels.h"

#include <QDate>
#include <QLabel>
#include <QTimer>

#include "platform/vb/Format.h"
#include "platform/vb/VbError.h"

StatusBarPanels::StatusBarPanels(QWidget* parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

QLabel* StatusBarPanels::AgregaPanel(const QString& Clave, Estilo estilo)
{
    auto* label = new QLabel(this);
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
