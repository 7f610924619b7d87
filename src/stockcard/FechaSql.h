// Dates as they reach SQL from the stock card: the data folder's helpers.
#pragma once

#include "data/FechaSql.h"

using textosql::FechaSql;
