// What the code search folder offers: the code search box BusquedaCodigo
// (search-as-you-type list, calendar of date fields, direct addition of
// simple codes) and the routine that opens it over a code text box.
#pragma once

#include "codesearch/BusquedaCodigo.h"
#include "codesearch/Rt_BusquedaCodigo.h"
