// Error numbers the report printer raises (vb::VbError) into the caller's
// trap. The descriptions are Spanish and never carry the connection text.
#pragma once

#include <QString>

#include "platform/vb/VbError.h"

namespace report::err {

constexpr long ArchivoNoEncontrado = 53;     // "No se encuentra el reporte: <file>"
constexpr long FormatoDesconocido = 20500;   // "formato de reporte no reconocido: <file>"
constexpr long ReporteInvalido = 20501;      // a report file of this format with a bad member
constexpr long Seleccion = 20502;            // a selection or sort text that does not parse
constexpr long CampoAjeno = 20503;           // a field of a table the report does not read
constexpr long SinConexion = 20504;          // no open connection handed to the printer
constexpr long Impresora = 20505;            // no printer, or the named one is not installed
constexpr long Salida = 20506;               // the output file could not be written

inline vb::VbError error(long numero, const QString& texto)
{
    return vb::VbError(numero, texto, QStringLiteral("ClsReporte"));
}

} // namespace report::err
