// What the start-up folder offers: the start of the program
// (VerificaConexion), the start-up parameter text, the user check and the
// access record, and the login form plugged into the data-access object.
#pragma once

#include "startup/FormularioAcceso.h"
#include "startup/ParametrosInicio.h"
#include "startup/UsuarioValido.h"
#include "startup/VerificaConexion.h"
