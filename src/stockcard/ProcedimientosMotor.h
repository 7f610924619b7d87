// The database routines the stock card calls, written for the embedded
// engine (on SQL Server they are the database's own):
//
//   exec pr_crosstab 'tabla', 'pivote', 'col1,col2', 'valor', 'SUM', 'condición', 'orden'
//       one row per distinct combination of the grouping columns, those
//       columns first, then one column per distinct value of the pivot
//       column among the rows that meet the condition, named with the
//       pivot column's first three letters, "_" and the value as stored
//       ("DEP_   1" for warehouse '   1'), holding the aggregate of the
//       value column (0, never Null, where a group has no row for it).
//   exec ZK_RP_SALDOVALORIZADO 'fecha', 'depósito'
//       the valued stock of a warehouse at the end of a day: see
//       docs/valuation.md for the rule and the eleven columns.
//   DBO.FN_FECHA_YYYYMMDD(fecha)         the date as the text yyyymmdd
//   DBO.FN_FMT_LEERCODIGO(código, ancho) the code in its stored form
//
// They are registered with the embedded engine once, the first time the
// stock card needs them; registering again does nothing.
#pragma once

void registraProcedimientosFicha();
