// The report printer of the suite (`gReporte()`): prints report files of
// the program's own format to the screen preview, a printer, e-mail or PDF.
//
// A print run: FormulasFijas (vouchers) -> setDestino -> the printer names
// (printer destination) -> Imprimir per copy or report -> EsperaImpresion.
// The object keeps RutaAplicacion, the destination, the printer, the fixed
// formulas and ModoAsiento between calls; nothing resets them.
//
// Data: the report's query runs on the connection handed over with
// setConexion (the program's open connection, gDB().gCnn); the connection
// text passed to Imprimir is accepted and ignored, and never logged or shown.
//
// Output: Destino() 0 DestinoPantalla (modal preview), 1 DestinoImpresora
// (the queue NombreImpresora names, the default printer when empty),
// 2 DestinoEMail (a PDF handed to xdg-email, written into CarpetaAdjuntos()),
// 3 DestinoArchivoPdf (a PDF in
// CarpetaPdf(), or in the temporary folder when none is set); any other code
// shows the preview. When CarpetaPdf() is set
// (setCarpetaPdf, or the environment variable KELO_REPORTES_PDF) every print
// goes to a numbered PDF file in that folder, whatever the destination.
// A numbered PDF takes the first number that nothing in the folder holds,
// never replacing a file: programs printing into one folder at the same
// time each keep every print.
//
// Failures throw vb::VbError into the caller's trap (numbers in Errores.h):
// a missing file ("No se encuentra el reporte: <file>"), a file of another
// format ("formato de reporte no reconocido: <file>"), a bad selection, a
// field outside the report's tables, a database error, no connection, no
// printer. Prompts: only the e-mail fallback message when the desktop has
// no xdg-email.
// A <file> in a message is the report file as the user has it: for a local
// copy of a form (report::RegistraCopiaReporte), its source.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>

#include "platform/ado/Ado.h"
#include "platform/report/Documento.h"

namespace report {

// What one print of a report read from the database: its file, the values
// of its formulas, its rows and those of the sub-reports it prints. The
// entry's sub-reports point into it, so it stays where it was made.
struct LecturaReporte {
    LecturaReporte() = default;
    LecturaReporte(const LecturaReporte&) = delete;
    LecturaReporte& operator=(const LecturaReporte&) = delete;

    DefinicionReporte definicion;
    Entrada entrada;
    FilasReporte filas;
    std::deque<FilasReporte> subFilas;
};

class ClsReporte {
public:
    ClsReporte();
    virtual ~ClsReporte();

    static constexpr short kPantalla = 0, kImpresora = 1, kEMail = 2, kArchivoPdf = 3;
    short DestinoPantalla() const { return kPantalla; }
    short DestinoImpresora() const { return kImpresora; }
    short DestinoEMail() const { return kEMail; }
    short DestinoArchivoPdf() const { return kArchivoPdf; }

    // The program folder (trailing separator optional, Windows form accepted):
    // bare report names ("Asientos") are looked up there as name + ".rpt".
    void setRutaAplicacion(const QString& ruta) { ruta_ = ruta; }
    QString RutaAplicacion() const { return ruta_; }

    short Destino() const { return destino_; }
    void setDestino(short destino) { destino_ = destino; }

    void setDispositivoImpresora(const QString& nombre) { dispositivo_ = nombre; }
    void setNombreImpresora(const QString& nombre) { impresora_ = nombre; }
    void setDriverImpresora(const QString& nombre) { driver_ = nombre; }
    QString DispositivoImpresora() const { return dispositivo_; }
    QString NombreImpresora() const { return impresora_; }
    QString DriverImpresora() const { return driver_; }

    // Assignments "Name = 'value'" applied to every later print; elements
    // from `Indice` on (empty ones and unknown names are ignored when printing).
    void FormulasFijas(const QStringList& Formulas, int Indice = 0);
    QStringList FormulasFijas() const { return fijas_; }

    // The name the following prints go by (a voucher's type and number,
    // "FC 0001-00001737"): the file name "Guardar PDF..." of the preview
    // proposes, the name of the print job and of the PDF an e-mail
    // attaches. Empty (the default): the report's title (the report file's
    // name for the e-mail). Callers clear it when their print is over.
    void setNombreDocumento(const QString& nombre) { nombreDocumento_ = nombre; }
    QString NombreDocumento() const { return nombreDocumento_; }

    // Kept for the callers; it changes nothing in the output.
    void setModoAsiento(bool modo) { modoAsiento_ = modo; }
    bool ModoAsiento() const { return modoAsiento_; }

    // Prints one report. F1..F5: optional assignments (a null QVariant is a
    // missing one) that override fixed formulas of the same name, names
    // compared without regard to case. SubReporte1..3: names of sub-reports
    // marked requestedOnly that this print shows ("" for none).
    virtual void Imprimir(const QString& Reporte, const QStringList& Orden, const QString& Seleccion, const QString& Dsn,
                          const QVariant& F1 = QVariant(), const QVariant& F2 = QVariant(),
                          const QVariant& F3 = QVariant(), const QVariant& F4 = QVariant(),
                          const QVariant& F5 = QVariant(), const QString& SubReporte1 = QString(),
                          const QString& SubReporte2 = QString(), const QString& SubReporte3 = QString());

    // Runs in each Imprimir once the report's data has been read, before it
    // is laid out and sent (the preview, the printer, the file, the mail): a
    // caller lets go there of what it held for the reading, which lasts only
    // as long as the reads. Kept until changed.
    void setAlLeerDatos(std::function<void()> alLeer) { alLeer_ = std::move(alLeer); }

    // Output is finished when Imprimir returns: nothing to wait for.
    virtual void EsperaImpresion(short Segundos);

    // ---- the program's own members
    void setConexion(const ado::Connection& conexion) { conexion_ = conexion; }
    ado::Connection Conexion() const { return conexion_; }
    void setCarpetaPdf(const QString& carpeta) { carpetaPdf_ = carpeta; carpetaFijada_ = true; }
    QString CarpetaPdf() const;
    // The PDF files this object wrote, in order.
    QStringList ArchivosPdf() const { return pdfs_; }

    // The report file a name stands for; throws "No se encuentra el reporte".
    QString ArchivoReporte(const QString& Reporte) const;
    // Reads, selects and lays a report out without sending it anywhere.
    Documento Arma(const QString& Reporte, const QStringList& Orden, const QString& Seleccion,
                   const QVariantList& F = {}, const QStringList& SubReportes = {}) const;
    // Its two parts: everything the report reads of the database (the file,
    // the formulas it reads itself, its rows, its sub-reports' rows), and the
    // layout of what was read, which reads nothing.
    std::unique_ptr<LecturaReporte> Lee(const QString& Reporte, const QStringList& Orden, const QString& Seleccion,
                                        const QVariantList& F = {}, const QStringList& SubReportes = {}) const;
    static Documento Arma(const LecturaReporte& leido);

    // The output routes, for Imprimir and the preview window.
    void MuestraVistaPrevia(const Documento& doc);
    void ImprimeEnImpresora(const Documento& doc);
    QString EscribePdf(const Documento& doc, const QString& carpeta, const QString& base);
    void EnviaPorEMail(const Documento& doc, const QString& base);

private:
    QString ruta_;
    short destino_ = kPantalla;
    QString dispositivo_, impresora_, driver_;
    QStringList fijas_;
    QString nombreDocumento_;
    bool modoAsiento_ = false;
    ado::Connection conexion_;
    QString carpetaPdf_;
    bool carpetaFijada_ = false;
    QStringList pdfs_;
    std::function<void()> alLeer_;
};

// What a recording printer saw of one Imprimir call.
struct LlamadaImprimir {
    QString Reporte;
    QStringList Orden;
    QString Seleccion;
    QVariantList F;                // F1..F5 as passed (null = missing)
    QStringList SubReportes;       // the three names as passed
    short Destino = 0;
    QString DispositivoImpresora, NombreImpresora, DriverImpresora;
    QStringList FormulasFijas;
    QString NombreDocumento;
    bool ModoAsiento = false;
};

// A report printer that only records (tests of the callers): Imprimir
// renders nothing, EsperaImpresion records its argument.
class ClsReporteGrabador : public ClsReporte {
public:
    void Imprimir(const QString& Reporte, const QStringList& Orden, const QString& Seleccion, const QString& Dsn,
                  const QVariant& F1 = QVariant(), const QVariant& F2 = QVariant(), const QVariant& F3 = QVariant(),
                  const QVariant& F4 = QVariant(), const QVariant& F5 = QVariant(),
                  const QString& SubReporte1 = QString(), const QString& SubReporte2 = QString(),
                  const QString& SubReporte3 = QString()) override;
    void EsperaImpresion(short Segundos) override { esperas << Segundos; }

    QList<LlamadaImprimir> llamadas;
    QList<short> esperas;
};

// A name made safe as a file name on any system: the characters a file name
// cannot hold (\ / : * ? " < > | and control characters) become "_", and
// the blanks around it and the dots at its end go ("FC 0001/00001737" ->
// "FC 0001_00001737").
QString NombreDeArchivo(const QString& nombre);

// Where the PDFs handed to the mail program are written: a folder of the
// user's own under his cache folder (made for him only, mode 0700, and
// checked to be his and no link before a PDF goes in). The PDFs this program
// left there more than a day before are removed at the next e-mail. Empty
// when the user has no cache folder (vb::CarpetaCacheUsuario).
QString CarpetaAdjuntos();

// The shared instance, created on first use.
ClsReporte& gReporte();
// Replaces the shared instance (tests install a ClsReporteGrabador);
// nullptr drops it so the next gReporte() creates a new one.
void setReporte(std::unique_ptr<ClsReporte> reporte);

} // namespace report
