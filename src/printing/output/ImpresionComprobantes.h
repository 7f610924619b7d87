// Voucher printing: from a voucher chosen in the stock card to the report
// printer (gReporte()), the kitchen printer or nothing.
//
//   ImprimirComprobanteGenerico   the dispatcher: has the print rows built
//                                 (receipts and payments, or any other
//                                 voucher but purchase invoices) and prints
//   ImprimirComprobante           one voucher: accounting entries, or the
//                                 fixed formulas, printer, copies, selection,
//                                 report files and the output of the copies
//   NombreReporte                 report files of a report type (TA_REPORTES,
//                                 payment liquidation, delivery notes of letter
//                                 R, electronic forms by date)
//   ResuelveArchivoReporte        default forms, completion, missing-file
//                                 warning and the cached copy under $TEMP
//   ObtieneImpresoraComprobante   TA_CONFIG_IMP_CPTE of a type and letter
//   ExisteImpresora               the installed printers (CUPS queues)
//   ObtieneMediosDePago           how an invoice was paid (the footer)
//   ImprimeAsientosComprobante    the accounting entries of a voucher
//
// Errors are trapped where the suite trapped them: ImprimirComprobante
// reports through ReportaError as "ImprimirComprobante", NombreReporte as
// "NombreReporte$", ObtieneImpresoraComprobante under its own name.
//
// The dispatcher prints nothing for a voucher whose print data came out empty
// (no rows of the workstation): it says so in a message and answers false.
// A build that failed (the user answered Abort or Cancel to its error, as to
// another program's lock or an overflow) was told as what it was: the
// dispatcher prints nothing and says nothing more. A print that nothing came
// out of after the user answered Omitir to one of its boxes says that the
// voucher was not printed (TextoNoImpreso).
//
// Both print routines answer whether the voucher left completely: true only
// when every copy was handed to the report printer (or the kitchen ticket
// left its port) with no file missing and no error, false when nothing or
// only part of it was printed, the user cancelled, or the destination prints
// nothing here ("Selectivo", the fiscal controller).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/vb/Currency.h"

// ---- the dispatcher and the voucher printing -----------------------------

// TC is trimmed in place. Cuenta: the account of purchase invoices (FCC) and
// of receipts and payments. Fecha: the entry date of accounting vouchers.
bool ImprimirComprobanteGenerico(QString& TC, const QString& IdComprobante, const QString& Cuenta,
                                 const QString& Fecha);

bool ImprimirComprobante(const QString& TC, const QString& IdComprobante, const QString& IdComplemento,
                         const QString& Reporte, QStringList& Orden, QString& Seleccion,
                         QStringList& FormulasAdicionales, short& Destino, short& SinFiltroComprobante,
                         QString& Fecha, QString& Formulario, short& EsContable, short& UnaCopia);

// The stock card's "Ver Comprobante": the account of purchase invoices (FCC,
// FPC) read from C_MV_CPTE, then the dispatcher with an empty date.
bool VerComprobante(const QString& TC, const QString& IdComprobante);

// ---- report files ---------------------------------------------------------

// Archivos: when given, entries 0..3 receive the files of copies 1 to 4.
QString NombreReporte(const QString& TipoReporte, const QString& Equipo, QStringList* Archivos = nullptr,
                      const QString& IdComprobante = QString());
QString ResuelveArchivoReporte(const QString& Archivo, const QString& TipoReporte);
// The last step of ResuelveArchivoReporte: the cached copy of a form under
// $TEMP when one can be used, else the form as given. The report printer
// takes a copy for the form it was made from (report::FuenteDeReporte).
QString CopiaLocalReporte(const QString& ruta);

// The application folder of the report forms, with a trailing separator in
// the form the rest of the path uses ("/" here): vb::App::Path().
QString CarpetaAplicacionReportes();

// A path as the suite stores it ("C:\KELO\Reportes\FC-A.rpt",
// "\\SERVIDOR\Kelo\eFC-A.RPT", "Reportes\FC.rpt") made local: backslashes
// become "/", a drive ("C:") or share ("\\SERVIDOR\Kelo") prefix is replaced
// by the folder the application INI maps it to (section "RutasReportes" of
// HQ742vt.INI, key "C:" or "\\SERVIDOR\Kelo"), and the file is found without
// regard to case. Without a mapping a drive is dropped and a share becomes
// "//SERVIDOR/Kelo". Returns the existing file, or the mapped path when
// nothing matches.
QString RutaLocalReporte(const QString& ruta);

// ---- printers -------------------------------------------------------------

void ObtieneImpresoraComprobante(const QString& TC, const QString& Letra, QString& Impresora, short& CantCopias,
                                 short& CantLineas, QString& DestinoDefault, QString& Usuario);
bool ExisteImpresora(const QString& Nombre, QString& Dispositivo, QString& Driver);
QString NormalizaNombreImpresora(const QString& Nombre);

// An installed printer: the CUPS queue name as the device, its make and
// model where the suite kept the driver name.
struct ImpresoraInstalada {
    QString dispositivo;
    QString driver;
};
// The system's printers (QPrinterInfo), in its order.
QList<ImpresoraInstalada> ImpresorasInstaladas();
// Tests replace the system's list; an empty function restores it.
void setProveedorImpresoras(std::function<QList<ImpresoraInstalada>()> proveedor);

// ---- footer and accounting entries ----------------------------------------

void ObtieneMediosDePago(const QString& TC, const QString& IdComprobante, vb::Currency& ImporteEfectivo,
                         vb::Currency& ImporteTarjeta, QString& DescEfectivo, QString& DescTarjeta, QString& DescOtros,
                         vb::Currency& ImporteOtros, QString& DescCheque, vb::Currency& ImporteCheque);

// Returns the number of entries shown.
int ImprimeAsientosComprobante(const QString& TC, const QString& IdComprobante, const QString& Fecha,
                               bool ConCentroDeCosto);
void ImprimeAsiento(const QString& TC, const QString& Sucursal, const QString& Numero, const QString& Letra,
                    const QString& MesOperativo, const QString& NumeroAsiento, const QString& Periodo,
                    bool ConCentroDeCosto, bool EnPantalla, bool Formato80mm);

// ---- texts shown ----------------------------------------------------------

namespace impresion {
// The box of a configured printer that is not installed (device name inside).
QString TextoImpresoraNoDisponible(const QString& dispositivo);
inline const QString kTituloImpresoraNoDisponible = QStringLiteral("No se pudo imprimir el comprobante");
// The fiscal controller has no device on this system.
inline const QString kTextoControladorFiscal = QStringLiteral(
    "Este equipo no tiene un controlador fiscal: el comprobante no se ha impreso.");
inline const QString kTituloAviso = QStringLiteral("Aviso al Operador");
// A voucher whose print data came out empty, its number as the paper shows
// it ("El comprobante CB 0001-00000077 X no tiene datos para imprimir.").
QString TextoSinDatos(const QString& TC, const QString& IdComprobante);
// A voucher that was not printed because the user chose Omitir on a box of
// its print (`aviso`, quoted whole) that the print cannot go on without.
QString TextoNoImpreso(const QString& TC, const QString& IdComprobante, const QString& aviso);
// The name a voucher's print goes by while ImprimirComprobante runs (the
// report printer's NombreDocumento): its type, point of sale and number,
// "FC 0001-00001737" of FC 000100001737A; a key that is not of 12 or 13
// characters stands as it is.
QString NombreDocumento(const QString& TC, const QString& IdComprobante);
// The line that heads each ticket of an order's split printing (the report
// formula "ImpresionDividida"): the rule's name (its CLAVE after
// "NPS_IMPRESION_") and the printer it goes to, "Impresión dividida: COCINA -
// Impresora: EPSON_COCINA".
QString TextoImpresionDividida(const QString& clave, const QString& dispositivo);
} // namespace impresion
