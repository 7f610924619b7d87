// BandaFicha: the stock card's top band laid out on its controls.
//
// It measures the band's controls for their fonts and texts (what the style
// needs to draw each one whole) and hands the sizes to DisposicionBanda,
// which answers the places; then it puts each control there. The rows of the
// movement list under the band are kept whatever the band needs: where the
// window cannot hold the band whole above them, the buttons and the progress
// bar stand in a row at the window's top, always in view, and the rest of the
// band (Frame1) is shown under them in the height that is left, scrolling
// when it needs more: the control that takes the focus is brought into view,
// and the wheel over the band scrolls it.
#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "stockcard/DisposicionBanda.h"

class PictureBox;
class QCheckBox;
class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

// The controls the band places, by their names on the form.
struct ControlesBanda {
    QWidget* vista = nullptr;        // the view of the window's width that shows Frame1
    QScrollBar* barra = nullptr;     // its scroll bar, at the view's right edge
    QFrame* Frame1 = nullptr;
    QList<QLineEdit*> txtfields;
    QLabel* Label1 = nullptr;        // the fields' captions
    QLabel* Label2 = nullptr;
    QLabel* LblFecha = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* lblDep = nullptr;        // beside the warehouse and category codes
    QLabel* lblRubro = nullptr;
    QList<QRadioButton*> Option1;
    QCheckBox* chkSimplificado = nullptr;
    QPushButton* cmdCancelarCarga = nullptr;
    QFrame* Line1Modos = nullptr;    // the vertical line before the modes
    QFrame* Line1Articulo = nullptr; // the vertical line before the article part
    QFrame* Line2 = nullptr;         // over the data boxes
    QFrame* Line3 = nullptr;         // between the first two data boxes
    QPushButton* CmdBuscar = nullptr;
    QPushButton* CmdConsulta = nullptr;
    QPushButton* cmdVerCpte = nullptr;
    QPushButton* CmdExpExcel = nullptr;
    QPushButton* CmdCancelar = nullptr;
    QLabel* lblArt = nullptr;
    QLabel* lblDatos = nullptr;
    QLabel* lblMasDatos = nullptr;
    QLabel* lblMasdatos2 = nullptr;
    PictureBox* Picture1 = nullptr;
};

class BandaFicha {
public:
    explicit BandaFicha(const ControlesBanda& controles);

    // The texts the labels beside the warehouse and category codes may show
    // (the descriptions of their tables): the band gives them the room the
    // widest needs in the labels' font (as far as the window allows, once the
    // modes have theirs), so they do not move when a code is chosen. Until
    // they are handed in, the room is the design's.
    void PonDescripciones(const QStringList& descripciones);
    bool ConDescripciones() const { return conDescripciones_; }

    using Medidas = MedidasBanda;

    // What the band needs laid out `ancho` wide in a window `anchoVentana`
    // wide: as designed, or (`compacta`) with the buttons and the progress
    // bar in a row at the window's top and the rest in Frame1, shown under
    // that row (DisposicionBanda::Dispone). Mide moves nothing; Dispone puts
    // the controls there.
    Medidas Mide(int ancho, int anchoVentana, bool compacta) const;
    Medidas Dispone(int ancho, int anchoVentana, bool compacta);
    // The room the controls need, as measured now.
    PiezasBanda Piezas() const;

    // The band laid out for a window `anchoVentana` x `altoVentana` that
    // keeps `altoDebajo` pixels under it: whole when it fits above them, else
    // compact, Frame1 scrolling in the height left. True when the band's
    // height in the window changed (the result pages must follow it).
    bool Ubica(int anchoVentana, int altoVentana, int altoDebajo);

    // Pixels, as the last Ubica left them: the band's height in the window
    // (the row of buttons and the view), its height as designed (all it
    // holds in view) and the window's width it needs.
    int Alto() const { return alto_; }
    int AltoEntero() const { return altoEntero_; }
    int Ancho() const { return ancho_; }
    // The width of the band's scroll bar.
    int AnchoBarra() const;

    // The band scrolled to show a control of it (one that took the focus).
    void MuestraControl(const QWidget* w);
    // A wheel event over the band, sent to its scroll bar when it scrolls:
    // true when it was taken.
    bool Rueda(QObject* watched, QEvent* e);

private:
    // Puts the controls where the plan says.
    void aplica(const PlanoBanda& p);
    // The width the widest description needs in the labels' font.
    int anchoDescripciones() const;

    ControlesBanda c_;
    int alto_ = 0;
    int altoEntero_ = 0;
    int ancho_ = 0;
    QStringList descripciones_;
    bool conDescripciones_ = false;
    mutable QString fuenteMedida_;   // the font the widest was measured in
    mutable int anchoMedido_ = 0;
};
