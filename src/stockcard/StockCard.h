// What the stock card folder offers: the window FrmTarsel, its query engine
// MotorConsulta (headless: fills table models and the per-warehouse panel
// rows), the result-list model, the size/colour code routines and the
// reading of the stock card's command-line parts.
#pragma once

#include "stockcard/FrmTarsel.h"
#include "stockcard/LineaComando.h"
#include "stockcard/ListaResultado.h"
#include "stockcard/MotorConsulta.h"
#include "stockcard/TalleColor.h"
