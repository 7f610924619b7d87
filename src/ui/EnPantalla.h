// Every window of the program opens inside the screen's available area.
//
// The forms keep the sizes they were designed with (the stock card is 1200
// pixels wide); on a smaller screen a window that is wider or taller than
// the screen's free area (without the task bars) is made to fit, with room for
// the window's frame, and one that would stand partly outside it is moved in.
// A window that fits where it is stays as it is.
//
// InstalaAjusteDeVentanas, called once after the application object is made
// (the programs' main), applies it to every top-level window and dialog as it
// is shown: no form or dialog has to ask for it. AjustaAPantalla applies it to
// one window at once.
#pragma once

class QWidget;

namespace ui {

void InstalaAjusteDeVentanas();
void AjustaAPantalla(QWidget* ventana);

} // namespace ui
