// DisposicionBanda: the layout of the stock card's top band, from the room
// its controls need to the places they take. It knows no widget: BandaFicha
// measures the controls for their fonts (PiezasBanda), asks for the places
// for a width (Dispone) or a window (Ubica) and puts each control there, so
// the layout is tested from sizes alone.
//
// Every place keeps its design where what it holds fits there (the style
// draws its text whole there, by the font's line, not by the roomier size
// hint), and grows where it does not: a caption is never cut. From the left:
// the fields with their captions and the descriptions beside the codes; the
// modes in two columns of seven, beside the fields (under them when the band
// cannot hold both side by side), and a row with "Reporte básico" and
// "Cancelar" under the modes or under the fields, wherever the band ends
// higher; then the article part: the row of buttons at the window's top
// right over the article's description, the progress bar and the three data
// boxes, beside the modes when the band holds it, else under them as compact
// as the width allows (the bar beside the buttons, or beside the data boxes),
// the band keeping its height from one article to the next. In a window
// narrower than the row of buttons the row wraps.
//
// Compact, the buttons and the progress bar stand in a row at the window's
// top, always in view, and the rest of the band (Frame1) is shown under them
// in the height that is left, scrolling when it needs more: that is how the
// band is laid out in a window that cannot hold it whole above what it must
// keep under it (Ubica).
//
// Pure functions of the sizes given; nothing throws.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// The room the band's controls need, in pixels, as measured for their fonts
// (and texts). Each list in the band's order.
struct PiezasBanda {
    // The fields (article, warehouse, date, lot, category) and their
    // captions: each field's sample of what it holds (the digits of a code,
    // a date) as wide as its font draws it; the least height at which the
    // style draws a field's line whole, the tallest; the widest caption (the
    // date's in any mode); a caption's line (and a description's), the
    // tallest.
    QList<int> anchoMuestras;
    int altoTextoCampos = 0;
    int anchoTitulos = 0;
    int altoTitulos = 0;
    // The widest description handed in for the labels beside the warehouse
    // and category codes (0: none yet).
    int anchoDescripciones = 0;
    // The modes (14): each one's size hint's width, and the least height at
    // which the style draws it whole. "Reporte básico" and "Cancelar": the
    // same.
    QList<QSize> modos;
    QSize chk;
    QSize cancelarCarga;
    // The row of buttons, from the right ("X", "&Exportar Excel", "Ver
    // Comprobante", "F5 C&onsultar", "F9 &Ejecutar"): each one's size hint,
    // and whether it is hidden (a hidden one keeps its place in one row).
    struct Boton {
        QSize hint;
        bool oculto = false;
    };
    QList<Boton> botones;
    // The article's description: its size hint. The progress bar: a line of
    // its font.
    QSize articulo;
    int lineaBarra = 0;
    // The three data boxes: each one's size hint and three lines of its
    // font with its borders and margins.
    struct Dato {
        QSize hint;
        int tresLineas = 0;
    };
    QList<Dato> datos;
    // The lines' own thickness: the two vertical ones before the modes and
    // the article part, the one over the data boxes, the one between the
    // first two of them.
    int anchoLineaModos = 0;
    int anchoLineaArticulo = 0;
    int altoLinea2 = 0;
    int anchoLinea3 = 0;
    // The width of the view's scroll bar.
    int anchoBarraVista = 0;
};

// The choices a layout of the band made, for its width and fonts.
struct EleccionesBanda {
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
struct MedidasBanda {
    EleccionesBanda disposicion;
    int altoContenido = 0;     // Frame1's height, all it holds whole
    int ancho = 0;             // the window's width the band needs
    int altoFijo = 0;          // the row of buttons over the view (0: the band whole)
    int altoMinimoVista = 0;   // the least view of Frame1 (two fields, a data box)
};

// Where the band's controls go. In Frame1, but for the buttons and the
// progress bar of a compact band, which are in the window.
struct PlanoBanda {
    MedidasBanda medidas;
    int altoCampo = 0;           // a field's height (a step of the view's scroll bar)
    QList<QRect> campos;         // the fields, in order
    QList<QRect> titulos;        // their captions
    QRect deposito;              // the descriptions beside the warehouse's code
    QRect rubro;                 //   and the category's
    QList<QRect> modos;
    QRect chk;
    QRect cancelarCarga;
    QRect lineaModos;            // shown when the modes stand beside the fields
    bool conLineaModos = false;
    // From the right, as PiezasBanda::botones; an empty place: the button is
    // left where it is (hidden, in a row that wraps).
    QList<QRect> botones;
    QRect articulo;
    QRect barra;                 // the progress bar
    QRect lineaArticulo;         // shown when the article part stands beside the modes
    bool conLineaArticulo = false;
    QRect linea2;
    QList<QRect> datos;
    QRect linea3;                // shown when the first two data boxes share a line
    bool conLinea3 = false;
};

// The band laid out in a window (Ubica): whole, or compact with Frame1
// scrolling in its view.
struct BandaEnVentana {
    PlanoBanda plano;            // the layout shown
    int altoEntero = 0;          // the band's height as designed (all it holds in view)
    int ancho = 0;               // the window's width the band needs, laid out whole
    int alto = 0;                // the band's height in the window (the row of buttons and the view)
    QRect vista;                 // the view that shows Frame1, in the window
    QSize marco;                 // Frame1's size
    bool desplaza = false;       // Frame1 scrolls: the scroll bar shown
    QRect barraVista;            // the scroll bar, in the view
    int recorrido = 0;           // how far it scrolls
};

class DisposicionBanda {
public:
    explicit DisposicionBanda(PiezasBanda piezas);

    // The places for a band `ancho` wide in a window `anchoVentana` wide: as
    // designed, or (`compacta`) with the buttons and the progress bar in a
    // row at the window's top and the rest in Frame1, shown under that row.
    PlanoBanda Dispone(int ancho, int anchoVentana, bool compacta) const;

    // The band in a window `anchoVentana` x `altoVentana` that keeps
    // `altoDebajo` pixels under it: whole when it fits above them, else
    // compact, Frame1 scrolling in the height left (beside its scroll bar
    // when it does).
    BandaEnVentana Ubica(int anchoVentana, int altoVentana, int altoDebajo) const;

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
    LugarCampos disponeCampos(int ancho, int anchoModos, PlanoBanda& p) const;
    // The modes beside the fields or under them, and the row of the check
    // box and "Cancelar" (the choices in p.medidas).
    LugarModos disponeModos(const LugarCampos& campos, const TamanoModos& modos, int ancho, PlanoBanda& p) const;
    TamanoArticulo midenArticulo() const;
    // The article part beside the modes or under them, in a band `ancho`
    // wide of a window `anchoVentana` wide.
    LugarArticulo disponeArticulo(const LugarModos& arriba, const TamanoArticulo& t, int ancho, int anchoVentana,
                                  PlanoBanda& p) const;
    LugarArticulo disponeArticuloAlLado(int xArt, const TamanoArticulo& t, int ancho, int anchoVentana,
                                        PlanoBanda& p) const;
    LugarArticulo disponeArticuloDebajo(int arriba, const TamanoArticulo& t, int ancho, int anchoVentana,
                                        PlanoBanda& p) const;
    // A button's width, and a data box's (0 to 4 from the right; 0 to 2).
    int anchoBoton(int i) const;
    int anchoDato(int i) const;
    // The buttons right-aligned on the window from `arriba`, `altoFila`
    // high: the height they take (see the .cpp).
    int ubicaBotones(int arriba, int altoFila, int anchoVentana, int anchoBotones, PlanoBanda& p) const;
    // The data boxes from (x0, y) as far as `limite`: the right and bottom
    // edges they reach.
    QPoint ubicaDatos(int x0, int y, int limite, int altoDatos, PlanoBanda& p) const;

    PiezasBanda m_;
};
