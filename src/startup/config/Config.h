// What the configuration library offers: the start-up subsystem's shared
// variables (gGlobal), the configuration store (Cfg, GrabaDfg, the cache,
// the statistics database, the settings preload), business-unit data and
// exchange rates, number / hour / server-date formats, the status bar and
// progress drawing, files and paths, and the launcher interface MenuExes.
#pragma once

#include "startup/config/Archivos.h"
#include "startup/config/BarraEstado.h"
#include "startup/config/Cfg.h"
#include "startup/config/Formatos.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/PictureBox.h"
#include "startup/config/StatusBarPanels.h"
#include "startup/config/UnidadNegocio.h"
