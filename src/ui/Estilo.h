// The suite's common look: every form calls AplicarEstilo from its Load with
// itself, true and -1.
//
// AplicarEstilo reads the font, font size and colour style configured for
// the Windows user and the open database in "hq742vt.ini" (sections
// USER_DATABASE followed by "Font", "FontSize" and "Styles"; defaults
// "Segoe UI", "9" and "4"), picks one of six palettes, recolours the form and
// its controls by kind (see ControlProperties.h for how the suite's control
// kinds map onto Qt widgets), tints command buttons by what they do (accept,
// cancel, neutral) and hands the bar style to every command bar on the form
// (its "Theme" property and "ApplyColorStyle" operation, reached by name:
// a Q_PROPERTY and a Q_INVOKABLE taking an int). Every step ignores its own
// failure: a missing setting gives its default, a control that lacks a
// property only skips that assignment.
#pragma once

#include <QString>

#include "ui/ControlProperties.h"

class QWidget;

// The nine colours of one look.
struct Paleta {
    ui::OleColor fondoForm;        // form background
    ui::OleColor fondoFijo;        // fixed cells of grids
    ui::OleColor fondoEntrada;     // input background
    ui::OleColor texto;            // text
    ui::OleColor textoMarco;       // frame text
    ui::OleColor caraBoton;        // command button face (flat look)
    ui::OleColor textoBoton;       // command button text (flat look off)
    ui::OleColor lineasGrilla;     // grid lines
    ui::OleColor lineasGrillaFija; // fixed grid lines
};

// The palette of a style number (0..4; any other number gives the default look).
Paleta PaletaDeEstilo(int estilo);

// Accent colours mixed into command buttons, and the mixing factor.
constexpr ui::OleColor kVerdeAceptar = ui::RGB(46, 160, 67);
constexpr ui::OleColor kRojoCancelar = ui::RGB(196, 57, 57);
constexpr float kFactorMezcla = 0.55f;

// Applies the common look to a form. Aplicar switches the flat look on (only
// read); Estilo >= 0 forces that style number, -1 uses the configured one.
void AplicarEstilo(QWidget* Formulario, const bool& Aplicar, int Estilo);

// The style number last applied (0 before the first call).
int gEstilo();

// Bar style of a style number: 0 -> 1, 2 -> 3, 3 -> 4, 4 -> 5, any other -> 2.
int IndicePaleta(int estilo);

// True when 0.299 R + 0.587 G + 0.114 B (single precision) is below 140.
// A system colour is not resolved: its channels come out negative.
bool EsColorOscuro(ui::OleColor color);

// Each channel c1 + factor (c2 - c1), rounded half to even.
ui::OleColor MezclaColor(ui::OleColor color1, ui::OleColor color2, float factor);

// 2 cancel-like, 1 accept-like, 0 neutral: the button's "Cancel" property,
// then its "Default" property (or QPushButton::isDefault), then its caption
// in upper case ("ACEPTAR", "CARGAR", "GUARDAR", "GRABAR", "CONFIRMAR",
// "CONECTAR" before "CANCELAR", "BORRAR", "ELIMINAR", "SALIR", "CERRAR").
int TipoBoton(const QWidget* button);

// True when a tabbed control is among the control's first 15 containers
// (stops at a window).
bool EstaEnSSTab(const QWidget* control);

namespace ui {
// Tests: back to style number 0.
void resetEstilo();
} // namespace ui
