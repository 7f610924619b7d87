// Opening the code search box over a code text box.
//
// A form calls MostrarBusquedaCodigo on every key released in one of its code
// text boxes. The text box's Tag (the dynamic property "Tag", a text) names
// the table behind the field; "FECHA" marks a date field. The key is the
// suite's key code (CodigoTeclaVB turns a Qt key event into it).
//
//   void Form::keyReleaseEvent in a code field:
//       box->setGConnString(gDB().gConnString);
//       box->Buscar = field->text();
//       int tecla = CodigoTeclaVB(event);
//       MostrarBusquedaCodigo(box, field, tecla, "0");
//
// Modo "0" places the box by the text box's chain of containers (its place
// in the form), "1" by the text box's own position, anything else at 0, 0.
// The box must be a child of the form.
#pragma once

#include <QRegion>
#include <QString>

class BusquedaCodigo;
class QKeyEvent;
class QLineEdit;
class QWidget;

void MostrarBusquedaCodigo(BusquedaCodigo* Buscador, QLineEdit* Caja, int& Tecla, const QString& Modo);

// The open box laid whole beside its text box, inside its form and the
// screen, its text row over the text box where the opening put it: its list
// (or calendar) under the text box, or over it where only there the form
// holds it whole; where neither side does, the list as high as the side
// with more room allows. A place over `Evita` (the host's commands) is taken
// only when no other holds the box whole. For a host whose text boxes may
// stand where the opened box would not be whole (near the form's edges, in
// a part that scrolls); it may be called again as the text box moves.
void UbicaBusquedaEntera(BusquedaCodigo* Buscador, const QWidget* Caja, const QRegion& Evita = QRegion());

// The suite's key code of a Qt key event (8 Backspace, 9 Tab, 13 Enter,
// 27 Esc, 32 space, 37-40 arrows, 46 Delete, 48-57 digits, 65-90 letters,
// 96-105 keypad digits, 112-123 F1-F12); 0 for keys without one.
int CodigoTeclaVB(const QKeyEvent* e);

// A key pressed with Ctrl, Alt or Meta as a command (Ctrl+A, Alt+letter ...),
// not as typing: it types no character into a code field and opens no box. A
// character typed with AltGr (Ctrl+Alt on some systems) is typing.
bool EsAcorde(const QKeyEvent* e);
// A chord that a text box would take as a character typed (Alt with a
// letter or a digit): it must be kept from the box.
bool AcordeConTexto(const QKeyEvent* e);
