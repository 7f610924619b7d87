// Dates typed on the stock card as they reach SQL: the data folder's helpers.
#pragma once

#include "data/FechaSql.h"

using textosql::FechaSql;
using textosql::FechaTexto;
