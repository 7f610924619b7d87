// The report printer: what the folder offers.
//
//   ClsReporte / gReporte()   the suite's report printer: Imprimir to the
//                             preview, a printer, e-mail or PDF files
//   ClsReporteGrabador        a printer that records calls (callers' tests)
//   Definicion                report files of the program's own JSON format
//   Seleccion                 record-selection formulas -> bound WHERE clauses
//   Formulas                  "Name = 'value'" assignments
//   Datos                     the report's rows over an ado connection
//   Documento                 layout in pages and painting (PDF, printer, screen)
//   VistaPrevia               the preview window
//
// The program hands the printer its open connection once it has one:
//   report::gReporte().setConexion(gDB().gCnn);
#pragma once

#include "platform/report/ClsReporte.h"
#include "platform/report/Errores.h"
#include "platform/report/VistaPrevia.h"
