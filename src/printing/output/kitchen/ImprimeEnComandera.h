// Order tickets on the kitchen and bar printers (ESC/POS over a serial port).
//
// ImprimeEnComandera is the entry point of the voucher printing for a
// destination that names an order printer ("Comandera : COCINA"): it finds
// the workstation's printer in Comanderas.cfg, reads the voucher (V_MV_CPTE,
// V_MV_CPTEINSUMOS joined with V_MA_ARTICULOS) and writes the ticket:
//   - full ticket: every item with quantity, unit and line amount, and the total;
//   - kitchen ticket (SoloCocina): items of articles whose TalleDefault holds
//     "C", with the quantity still to prepare, no amounts;
//   - bar ticket (SoloBarra): items whose TalleDefault holds "B", with the
//     quantity not yet invoiced, no amounts.
// The order-ticket types pass TC "PE": PECO with SoloCocina, PEBA and PEBR
// with SoloBarra; any other type its own TC with both flags clear.
//
// Returns true only when the whole ticket left the port and the port closed.
// Messages: no printer configured for the workstation, a port that does not
// open ("... EL COMPROBANTE NO SE HA IMPRESO", then under those words the
// port's reason, ended by a full stop: what holds it, a missing device ...;
// that reason also goes to ReportaError's ZKERR.LOG as error 57 of
// "ImprimeEnComandera", answered "Aceptar", the box's only button); any other
// failure (the port's as error 57, with its text) goes to ReportaError as
// "ImprimeEnComandera" (Retry repeats the step, Ignore goes on, anything else
// closes the port and ends). In every case but true the
// caller must not count the voucher as printed.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "platform/vb/Currency.h"

bool ImprimeEnComandera(const QString& TC, const QString& IdComprobante, const QString& Impresora, bool SoloCocina,
                        bool SoloBarra);

// The amount line of a ticket: Texto fitted to Ancho - 9 characters, "$ " and
// the amount "###0.00" right-aligned in 7 (wider amounts keep every digit).
QString LineaImporteComandera(const QString& Texto, vb::Currency Importe, int Ancho = 33);

namespace comandera {
// The clock of the ticket's date and time line; the system's when empty.
void setReloj(std::function<QDateTime()> reloj);
} // namespace comandera
