// What the lookup folder offers: the shared lookup object gConsultas()
// (Lib_ClsCons3) with its list dialog Lib_FrmCons3 and tree dialog
// Lib_FrmCons3Tree, the query-mask and column-width files, the article and
// account lookups, the catalogue of code tables and the LIKE search builder.
#pragma once

#include "lookup/BuscaArticulo.h"
#include "lookup/ColumnasTablaConsulta.h"
#include "lookup/ConsultaArticulosStock.h"
#include "lookup/ExisteCuenta.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Lib_FrmCons3.h"
#include "lookup/Lib_FrmCons3Tree.h"
#include "lookup/MascarasConsulta.h"
#include "lookup/ProgramasSuite.h"
#include "lookup/SubConsultaLike.h"
