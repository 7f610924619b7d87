// Every window of the program opens inside the screen's available area.
//
// The forms keep the sizes they were designed with (the stock card is 1200
// pixels wide); on a smaller screen a window that is wider or taller than
// the screen's free area (without the task bars) is made to fit, with room for
// the window's frame, and one that would stand partly outside it is moved in.
// A window that fits where its form put it stays there. A window its form did
// not size opens at the size its layout asks for (not at Qt's cap of two
// thirds of the screen), within the same limits; one its form did not place
// opens centred over the window it belongs to, or on the screen, so that the
// window manager is given a place rather than asked to find one.
//
// Whatever the window manager then does with a new window (some place it
// where they like, cascade it, or keep where a window of that name stood on a
// larger screen), the place it ends at is checked once more when the window is
// mapped: a window that came to stand partly outside the free area is moved in
// (and made to fit). Only that first placement is corrected; a window the user
// later drags is left where it is dragged.
//
// InstalaAjusteDeVentanas, called once after the application object is made
// (the programs' main), applies it to every top-level window and dialog as it
// is shown: no form or dialog has to ask for it. AjustaAPantalla applies the
// fitting before a show to one window at once; MeteEnPantalla moves a shown
// window inside the free area of the screen it is on.
//
// ColocaEnPantalla puts a window at a place it had before (where its frame's
// top-left corner stood and its size, as a form remembers them), brought
// inside the free area of the screen that place is on (else of the window's
// screen): a place saved on a larger screen is made smaller when it does not
// fit there (with room for the frame), then moved inside.
//
// TamanoMaximo is the largest size a window may take on its screen: the free
// area less its frame (the window system's once it is shown, else what a
// frame usually takes); a form that sizes itself to its contents keeps within it.
#pragma once

class QRect;
class QSize;
class QWidget;

namespace ui {

void InstalaAjusteDeVentanas();
void AjustaAPantalla(QWidget* ventana);
void MeteEnPantalla(QWidget* ventana);
void ColocaEnPantalla(QWidget* ventana, const QRect& lugar);
QSize TamanoMaximo(const QWidget* ventana);

} // namespace ui
