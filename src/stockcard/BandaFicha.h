// BandaFicha: the layout of the stock card's top band.
//
// The band is laid out for the fonts its controls have (the size the user
// configured) and the window's size. Every place keeps its design where what
// it holds fits there (the style draws its text whole there, by the font's
// line, not by the roomier size hint), and grows where it does not: a caption
// is never cut.
// From the left: the fields with their captions and the descriptions beside
// the codes; the modes in two columns of seven, beside the fields (under them
// when the window cannot hold both side by side), and a row with "Reporte
// básico" and "Cancelar" under the modes or under the fields, wherever the
// band ends higher; then the article part: the row of buttons at the window's
// top right over the article's description, the progress bar and the three
// data boxes, beside the modes when the window holds it, else under them as
// compact as the width allows (the bar beside the buttons, or beside the data
// boxes), the band keeping its height from one article to the next. In a
// window narrower than the row of buttons the row wraps.
//
// The rows of the movement list under the band are kept whatever the band
// needs. Where the window cannot hold the band whole above them, the buttons
// and the progress bar stand in a row at the window's top, always in view, and
// the rest of the band (Frame1) is shown under them in the height that is
// left, scrolling when it needs more: the control that takes the focus is
// brought into view, and the wheel over the band scrolls it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

    // The choices a layout of the band made, for its width and fonts.
    struct Disposicion {
        // The buttons and the progress bar in a row at the window's top, the
        // rest of the band under them (asked for, not chosen).
        bool compacta = false;
        // The modes under the fields: the width does not hold them beside.
        bool modosDebajo = false;
        // "Reporte básico" and "Cancelar" under the fields (else under the
        // modes): the band ends higher so.
        bool chkBajoCampos = false;
        // The article part beside the modes, as designed (else under them).
        bool alLado = false;
        // The progress bar beside the row of buttons.
        bool barraEnFila = false;
        // The progress bar beside the data boxes (the article part under the
        // modes, not compact, the bar not in the buttons' row).
        bool barraAlLado = false;
    };
    // What a layout of the band needs, in pixels.
    struct Medidas {
        Disposicion disposicion;
        int altoContenido = 0;     // Frame1's height, all it holds whole
        int ancho = 0;             // the window's width the band needs
        int altoFijo = 0;          // the row of buttons over the view (0: the band whole)
        int altoMinimoVista = 0;   // the least view of Frame1 (two fields, a data box)
    };

    // The band's controls placed for a band `ancho` wide in a window
    // `anchoVentana` wide: as designed, or (`compacta`) with the buttons and
    // the progress bar in a row at the window's top and the rest in Frame1,
    // shown under that row.
    Medidas Dispone(int ancho, int anchoVentana, bool compacta);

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
    // The widest description the warehouse and category tables hold, in
    // pixels of the labels' font (read once, when the database is open).
    int anchoDescripciones();

    ControlesBanda c_;
    int alto_ = 0;
    int altoEntero_ = 0;
    int ancho_ = 0;
    // The warehouse and category descriptions of the database (for the room beside the codes).
    QStringList descripcionesTablas_;
    bool descripcionesLeidas_ = false;
    QString fuenteMedida_;   // the font the widest was measured in
    int anchoMedido_ = 0;
};
