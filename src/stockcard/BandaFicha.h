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
#include <QPoint>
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

    // The texts the labels beside the warehouse and category codes may show
    // (the descriptions of their tables): the band gives them the room the
    // widest needs in the labels' font (as far as the window allows, once the
    // modes have theirs), so they do not move when a code is chosen. Until
    // they are handed in, the room is the design's.
    void PonDescripciones(const QStringList& descripciones);
    bool ConDescripciones() const { return conDescripciones_; }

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
    // What the modes need: the rows' height, the columns' widths, the row of
    // "Reporte básico" and "Cancelar".
    struct TamanoModos {
        int alto = 0;            // of a row
        int anchoColumna0 = 0;
        int anchoColumna1 = 0;
        int ancho = 0;           // both columns, from the line before them
        int anchoChk = 0;
        int altoChk = 0;
        int anchoCancelar = 0;
        int altoCancelar = 0;
        int altoFilaChk = 0;     // the row of the check box and "Cancelar"
    };
    // Where the fields (with their captions and the descriptions) stand.
    struct LugarCampos {
        int x = 0;               // the fields' left edge
        double paso = 0;         // from one field to the next
        int fin = 0;             // the right edge of the widest, or of the descriptions
        int abajo = 0;           // the last field's bottom
    };
    // Where the modes and the row under them stand, and the band's upper
    // part (the fields and the modes) they close.
    struct LugarModos {
        int fin = 0;             // their right edge
        int altoSuperior = 0;    // the upper part's height
    };
    // What the article part needs: the row of buttons, the description, the
    // progress bar, the data boxes.
    struct TamanoArticulo {
        int anchoBotones = 0;    // the row in one line
        int altoBoton = 0;
        int anchoArt = 0;
        int altoBarra = 0;
        int altoDatos = 0;       // of each data box
        int anchoDatos = 0;      // the three side by side
    };
    // Where the article part stands: its right edge and bottom, and the row
    // of buttons over the view (0: none, the band whole).
    struct LugarArticulo {
        int fin = 0;
        int abajo = 0;
        int altoFijo = 0;
    };

    TamanoModos midenModos() const;
    // The fields placed in a band `ancho` wide, the descriptions beside the
    // codes as far as the modes (`anchoModos`) leave room for.
    LugarCampos disponeCampos(int ancho, int anchoModos);
    // The modes beside the fields or under them, and the row of the check
    // box and "Cancelar" (the choices in `d`).
    LugarModos disponeModos(const LugarCampos& campos, const TamanoModos& modos, int ancho, Disposicion& d);
    TamanoArticulo midenArticulo() const;
    // The article part beside the modes or under them (the choices in `d`),
    // in a band `ancho` wide of a window `anchoVentana` wide.
    LugarArticulo disponeArticulo(const LugarModos& arriba, const TamanoArticulo& t, int ancho, int anchoVentana,
                                  Disposicion& d);
    LugarArticulo disponeArticuloAlLado(int xArt, const TamanoArticulo& t, int ancho, int anchoVentana, bool compacta);
    LugarArticulo disponeArticuloDebajo(int arriba, const TamanoArticulo& t, int ancho, int anchoVentana,
                                        Disposicion& d);
    // A button's width, and a data box's (0 to 4 from the right; 0 to 2).
    int anchoBoton(int i) const;
    int anchoDato(int i) const;
    // The buttons right-aligned on the window from `arriba`, `altoFila`
    // high: the height they take (see the .cpp).
    int ubicaBotones(int arriba, int altoFila, int anchoVentana, int anchoBotones);
    // The data boxes from (x0, y) as far as `limite`: the right and bottom
    // edges they reach.
    QPoint ubicaDatos(int x0, int y, int limite, int altoDatos);
    // The width the widest description needs in the labels' font.
    int anchoDescripciones();

    ControlesBanda c_;
    int alto_ = 0;
    int altoEntero_ = 0;
    int ancho_ = 0;
    QStringList descripciones_;
    bool conDescripciones_ = false;
    QString fuenteMedida_;   // the font the widest was measured in
    int anchoMedido_ = 0;
};
