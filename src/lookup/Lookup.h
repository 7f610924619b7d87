// What the lookup folder offers: the shared lookup object gConsultas()
// (Lib_ClsCons3) with its list dialog Lib_FrmCons3, the query-mask and
// column-width files, and the article lookup BuscaArticulo.
#pragma once

#include "lookup/BuscaArticulo.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3.h"
#include "lookup/MascarasConsulta.h"
#include "lookup/ProgramasSuite.h"
