// DisposicionArticulo: the layout of the article dialog (FrmArtAlta), from
// the sizes its controls need to the places they take. It knows no widget:
// the dialog measures its controls for their fonts (PiezasArticulo), asks for
// the places at its window's size (Ubica) and puts each control there, so the
// layout is tested from sizes alone.
//
// From the top: the command bar, always in view; the banner and its hint
// across the window; the field area (the help text, the F7 button, a row per
// field with its caption in a column of the widest caption's width, over the
// controls where the area cannot hold the column beside the widest group,
// and the status line) with the picture column beside it (the status label,
// the picture, its four buttons and the option boxes), or under it where the
// window cannot hold both side by side (the options beside the picture where
// the width allows); then, at the foot, the reference prices (their title,
// the list with room for its titles and three offers, taking what height is
// left, the hint). A row goes on in a second line where it does not fit, a
// group (a caption and its box) kept together; a label that wraps its words
// takes the room its row leaves.
//
// The part between the bar and the foot scrolls where the window cannot show
// it whole. Where the window is too low even for that (the bar, the least
// view and the foot), the foot scrolls with it, under the rest: every
// control stays reachable, the list with its three offers.
//
// Pure functions of the sizes given; nothing throws, no prompt.
#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QSize>
#include <functional>

namespace articulos {

// A control as the layout sees it: the dialog's number for it (its key in
// the places answered) and the room it needs.
struct Pieza {
    int id = -1;
    int ancho = 0;   // its width with its text on one line (a box: its digits; the picture: its own)
    int alto = 0;    // its height (a label that wraps its words: its least)
    // A label that wraps its words: its widest word with what the label
    // takes beside its text, and its height at a width. Empty: it does not wrap.
    int palabra = 0;
    std::function<int(int)> altoPara;
    // Takes the rest of its row (the description box).
    bool llena = false;

    bool envuelve() const { return bool(altoPara); }
    int altoEn(int a) const { return altoPara ? altoPara(a) : alto; }
};

// A row of the field area: its caption and groups of controls, each group
// kept on one line.
struct FilaArticulo {
    Pieza etiqueta;
    QList<QList<Pieza>> grupos;
};

// What the dialog shows, measured: only the controls it shows (the banner
// hidden in use keeps its room: it is given).
struct PiezasArticulo {
    int altoBarra = 0;          // the command bar's height
    int anchoBarraVista = 0;    // the width of the view's scroll bar
    QSize disenio;              // the design's size: the least the dialog asks for
    int altoMinimoVista = 0;    // the least view worth working in, with the foot under it
    QList<Pieza> encabezado;    // across the window, in order (the banner, its hint)
    // The field area: its frame's id and width; its help text, F7 button,
    // rows and status line.
    int idCampos = -1;
    int marcoCampos = 0;
    Pieza ayuda;
    Pieza maestra;
    QList<FilaArticulo> filas;
    Pieza proceso;
    // The picture column.
    Pieza mensaje;
    Pieza foto;
    QList<Pieza> botones;
    QList<Pieza> opciones;
    // The foot: the title, the list (alto: its least, its titles and three
    // offers), the hint.
    Pieza titulo;
    Pieza lista;
    Pieza pista;
};

// Where every control goes for a window's size.
struct PlanoArticulo {
    QRect barra;                   // the command bar, in the window
    QRect vista;                   // the scrolled view, in the window
    QSize contenido;               // what the view shows, all of it
    bool desplaza = false;         // the view scrolls (its scroll bar shown)
    bool pieEnVista = false;       // the foot scrolls with the rest, at the contents' end
    bool desborda = false;         // some control is wider than the room it has
    QHash<int, QRect> enVentana;   // the foot when it stands at the window's foot
    QHash<int, QRect> enVista;     // in the view's contents: the field area, the banner, the picture column (and the foot)
    QHash<int, QRect> enCampos;    // in the field area (its key in enVista: PiezasArticulo::idCampos)
};

class DisposicionArticulo {
public:
    explicit DisposicionArticulo(PiezasArticulo piezas);

    // The places for a window of that size.
    PlanoArticulo Ubica(const QSize& ventana) const;
    // The size the dialog asks for: all of it in view, the field area and the
    // picture column side by side; at least the design's.
    QSize Tamano() const;
    // That size within `maximo`: where narrower, as high as all of it needs
    // at that width (its part under the bar scrolls where the height is less).
    QSize TamanoEn(const QSize& maximo) const;
    // Whether a window of `maximo` shows every control whole: each as wide as
    // it needs beside the view's scroll bar, the view as high as the tallest
    // of them, the foot under it with its three offers.
    bool Cabe(const QSize& maximo) const;

private:
    struct Plano;
    int grupos(const QList<QList<Pieza>>& gs, int desde, int hasta, int y, Plano& p, QHash<int, QRect>& destino,
               int* primeraLinea = nullptr) const;
    int anchoEtiquetas() const;
    int anchoNaturalCampos() const;
    int campos(int ancho, Plano& p) const;
    int anchoDerecha() const;
    int derecha(int x, int y, int ancho, bool debajo, Plano& p) const;
    int contenido(int ancho, Plano& p) const;
    int pie(int y, int ancho, int altoLista, Plano& p) const;

    PiezasArticulo m_;
};

} // namespace articulos
