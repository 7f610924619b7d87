// The stored procedure the code search box calls, for the embedded engine:
//
//   exec sp1_getCfg @Campo = 'KEY'
//
// returns one row (Valor, ValorAux) with the value and auxiliary value that
// TA_CONFIGURACION holds for the key (the row of group DATOS first), or no
// row when the key is missing. On SQL Server the procedure belongs to the
// database. Registered once, at the box's first use, unless the program
// registered one of that name already.
#pragma once

void registraProcedimientosBusqueda();
