// What the look-and-feel folder offers: the style engine (AplicarEstilo), the
// suite's control properties on Qt widgets, the form icon and start-up status
// text, the notice window (gCartel) and the command bar's style lookup.
#pragma once

#include "ui/ControlProperties.h"
#include "ui/Dll_Display.h"
#include "ui/EnPantalla.h"
#include "ui/Estilo.h"
#include "ui/FormIcon.h"
#include "ui/UiContext.h"
#include "ui/commandbar/ModUtilVekBar.h"
