// What the stock card folder offers: the window FrmTarsel, its query engine
// MotorConsulta (headless: fills table models, the per-warehouse panel rows
// and the size grid), the steps of its report modes, the result-list and
// size-grid models, the size/colour code routines and grid helpers, the
// database routines it registers with the embedded engine, the reading of
// the stock card's command-line parts and the test of a date typed whole.
#pragma once

#include "stockcard/FechaCompleta.h"
#include "stockcard/FrmTarsel.h"
#include "stockcard/GrillaResultado.h"
#include "stockcard/GrillaTalles.h"
#include "stockcard/LineaComando.h"
#include "stockcard/ListaResultado.h"
#include "stockcard/ModosConsulta.h"
#include "stockcard/MotorConsulta.h"
#include "stockcard/ProcedimientosMotor.h"
#include "stockcard/TalleColor.h"
