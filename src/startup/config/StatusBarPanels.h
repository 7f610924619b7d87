// A status bar made of keyed panels, as the suite's status-bar control had:
// panels are reached by key (texts, tooltips) and by 1-based position
// (widths). A panel added with the date style shows the current date by
// itself and keeps it current.
#pragma once

#include <QList>
#include <QStatusBar>
#include <QString>

class QLabel;
class QTimer;

class StatusBarPanels : public QStatusBar {
    Q_OBJECT
public:
    enum class Estilo { Texto, Fecha };

    explicit StatusBarPanels(QWidget* parent = nullptr);

    // Appends a panel; its objectName is the key (or "Panel<n>" without one).
    QLabel* AgregaPanel(const QString& Clave, Estilo estilo = Estilo::Texto);
    int CantidadPaneles() const { return paneles_.size(); }
    // 1-based position; throws VbError 35600 ("Index out of bounds") when absent.
    QLabel* Panel(int Indice) const;
    // By key, ignoring case; throws VbError 35601 ("Element not found") when absent.
    QLabel* Panel(const QString& Clave) const;
    QString Clave(int Indice) const;

    QString Texto(const QString& Clave) const;
    void setTexto(const QString& Clave, const QString& Texto);
    QString ToolTipText(const QString& Clave) const;
    void setToolTipText(const QString& Clave, const QString& Texto);
    int Ancho(int Indice) const;
    void setAncho(int Indice, int Ancho);

    // The stock card's bar: "VERSION", "SERVER", "BASEDEDATOS", "USUARIO",
    // "CAJA", a date panel without key, "MENSAJE"; all texts empty.
    static StatusBarPanels* CreaBarraFichaStock(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Entrada {
        QString clave;
        QLabel* label;
        Estilo estilo;
        double parte = -1;   // share of the bar's width (-1: a width of its own)
    };
    int anchoDisponible() const;
    // The panels given a share take it of the bar's width less its gaps.
    void reparte();
    void actualizaFechas();
    QList<Entrada> paneles_;
    QTimer* reloj_ = nullptr;
};
