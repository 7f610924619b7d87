/*
 * Turns a report name into a finished print. Imprimir has Lee find the report file and read its
 * formulas and rows from the connection, runs the caller's callback, has Arma lay the rows out,
 * and hands the document to the preview, a printer, a PDF or the mail program. Destination,
 * printer, fixed formulas and connection stay in the object, so they must be set before Imprimir
 * and carry over to the next print. A missing file or printer is thrown as an error, while a mail
 * program that cannot be started gets a message box. A recording subclass stores the calls
 * instead.
 */
#include "platform/report/ClsReporte.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "platform/prompt/Prompt.h"
#include "platform/report/Errores.h"
#include "platform/report/RutasReporte.h"
#include "platform/report/VistaPrevia.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/CarpetaUsuario.h"

namespace report {

namespace {

std::unique_ptr<ClsReporte>& compartido()
{
    // Built on first use. Handing out the pointer by reference lets gReporte and setReporte work
    // on the same slot.
    static std::unique_ptr<ClsReporte> r;
    return r;
}

// Missing arguments stay in the list as nulls, so F1..F5 keep their positions; Lee skips them
// later.
QVariantList comoLista(const QVariant& F1, const QVariant& F2, const QVariant& F3, const QVariant& F4,
                       const QVariant& F5)
{
    return {F1, F2, F3, F4, F5};
}

} // namespace

QString NombreDeArchivo(const QString& nombre)
{
    QString r;
    r.reserve(nombre.size());
    // One character gives one character here. The category test also catches the control
    // characters from 127 to 159, which the comparison with 32 misses.
    for (const QChar c : nombre)
        r += (c.unicode() < 32 || c.category() == QChar::Other_Control || QStringLiteral("\\/:*?\"<>|").contains(c))
                 ? QChar(u'_')
                 : c;
    // Blanks go first so that a dot behind them is seen: "FC 1. " becomes "FC 1." and then "FC 1".
    // The last trim takes the blank a removed dot uncovers, as in "FC 1 .". A name of nothing but
    // dots or blanks comes out empty, so callers need a fallback.
    r = r.trimmed();
    while (r.endsWith(QLatin1Char('.')))
        r.chop(1);
    return r.trimmed();
}

// The reference holds until the next setReporte, which destroys the object behind it; fetch it
// again rather than keep it.
ClsReporte& gReporte()
{
    auto& r = compartido();
    if (!r)
        r = std::make_unique<ClsReporte>();
    return *r;
}

void setReporte(std::unique_ptr<ClsReporte> reporte)
{
    compartido() = std::move(reporte);
}

ClsReporte::ClsReporte() = default;
ClsReporte::~ClsReporte() = default;

// Replaces the earlier list rather than adding to it. With three elements and Indice 1 the last
// two are kept; a negative Indice counts as 0, and one past the end leaves the list empty.
void ClsReporte::FormulasFijas(const QStringList& Formulas, int Indice)
{
    fijas_ = Formulas.mid(qMax(0, Indice));
}

QString ClsReporte::CarpetaPdf() const
{
    // The flag, not an empty text, decides: setCarpetaPdf with an empty folder still overrides the
    // environment variable and so turns the forced PDF output off.
    return carpetaFijada_ ? carpetaPdf_ : qEnvironmentVariable("KELO_REPORTES_PDF");
}

QString ClsReporte::ArchivoReporte(const QString& Reporte) const
{
    const QString nombre = Reporte.trimmed();
    const auto falta = [&] {
        return err::error(err::ArchivoNoEncontrado, QStringLiteral("No se encuentra el reporte: ") + FuenteDeReporte(nombre));
    };
    // Without this check a blank name would go on as ".rpt" and be searched for.
    if (nombre.isEmpty())
        throw falta();
    QString local = vb::toLocalSeparators(nombre);
    const bool conCarpeta = local.contains(QLatin1Char('/'));
    // "Asientos" becomes "Asientos.rpt"; a name with a folder or a suffix is looked up as given.
    // The test runs after the separators are converted, so a folder written with backslashes
    // counts too.
    if (!conCarpeta && QFileInfo(local).suffix().isEmpty())
        local += QStringLiteral(".rpt");
    QString encontrado;
    if (local.startsWith(QLatin1Char('/'))) {
        encontrado = vb::findFile(QString(), local);
    } else {
        QString carpeta = vb::toLocalSeparators(ruta_.trimmed());
        if (carpeta.isEmpty())
            carpeta = vb::App::Path();
        encontrado = vb::findFile(carpeta, local);
    }
    // A local copy of a form that has gone since (the temporary folder
    // emptied meanwhile): its source.
    if ((encontrado.isEmpty() || !QFileInfo(encontrado).isFile()) && local.startsWith(QLatin1Char('/'))) {
        // A source equal to the path was already tried above, so it is not searched for again.
        const QString fuente = FuenteDeReporte(local);
        if (fuente != local)
            encontrado = vb::findFile(QString(), fuente);
    }
    if (encontrado.isEmpty() || !QFileInfo(encontrado).isFile())
        throw falta();
    return encontrado;
}

// The result lives on the heap and is never moved, because its entry points at the sub-report
// definitions and rows inside it. The selection is parsed before the first query.
std::unique_ptr<LecturaReporte> ClsReporte::Lee(const QString& Reporte, const QStringList& Orden, const QString& Seleccion,
                                                const QVariantList& F, const QStringList& SubReportes) const
{
    auto leido = std::make_unique<LecturaReporte>();
    DefinicionReporte& d = leido->definicion;
    d = CargaReporte(ArchivoReporte(Reporte));
    const CondicionPtr sel = LeeSeleccion(Seleccion);

    Entrada& e = leido->entrada;
    // The fixed formulas go in first so that the print's own assignments, added after them, win.
    e.formulas.asignaTodas(fijas_);
    for (const QVariant& f : F)
        if (f.isValid() && !f.isNull())
            e.formulas.asigna(f.toString());
    // Formulas the print leaves unassigned that the report reads itself.
    for (const auto& c : d.consultas) {
        // A formula the caller has assigned keeps that value and costs no query.
        if (e.formulas.contiene(c.first))
            continue;
        const FilasReporte v = LeeFilas(conexion_, c.second.origen, {c.second.campo}, nullptr, {});
        // The first row supplies the text. The default stands for a query without rows, not for a
        // null in the row found.
        e.consultadas.insert(c.first.toCaseFolded(),
                             v.cuenta() > 0 ? TextoCampo(v.valor(0, c.second.campo.clave()), QString()) : c.second.defecto);
    }

    // Groups sort ahead of the caller's entries, otherwise the rows of one group could come apart.
    // A group on {T.A} with the entry "-{T.B}" gives ORDER BY [T].[A], [T].[B] DESC, followed by
    // the report's own order.
    QStringList orden;
    for (const Grupo& g : d.grupos)
        orden << QLatin1Char('+') + g.campo.texto();
    orden << Orden;
    leido->filas = LeeFilas(conexion_, d.origen, CamposPrincipales(d), sel, orden);
    const FilasReporte& filas = leido->filas;

    for (const SubReporte& s : d.subreportes) {
        bool pedido = false;
        for (const QString& n : SubReportes)
            pedido = pedido || n.trimmed().compare(s.nombre, Qt::CaseInsensitive) == 0;
        if (s.soloSolicitado && !pedido)
            continue;
        QList<QPair<Campo, QVariant>> enlace;
        // The link takes its values from the first main row. With no main rows it passes a null,
        // which LeeFilas turns into an IS NULL test.
        for (const auto& l : s.enlace)
            enlace << qMakePair(l.second, filas.cuenta() > 0 ? filas.valor(0, l.first.clave()) : QVariant());
        QStringList ordenSub;
        for (const Grupo& g : s.grupos)
            ordenSub << QLatin1Char('+') + g.campo.texto();
        // The entry keeps the address of the element just added. A deque leaves its elements in
        // place when it grows at the end; a vector could move them and break the earlier pointers.
        leido->subFilas.push_back(LeeFilas(conexion_, s.origen, CamposSubReporte(s), nullptr, ordenSub, enlace));
        e.subreportes << qMakePair(&s, &leido->subFilas.back());
    }
    return leido;
}

Documento ClsReporte::Arma(const LecturaReporte& leido)
{
    return ArmaDocumento(leido.definicion, leido.filas, leido.entrada);
}

Documento ClsReporte::Arma(const QString& Reporte, const QStringList& Orden, const QString& Seleccion,
                           const QVariantList& F, const QStringList& SubReportes) const
{
    // The reading is destroyed when this statement ends, so the document must not refer back to
    // it.
    return Arma(*Lee(Reporte, Orden, Seleccion, F, SubReportes));
}

void ClsReporte::Imprimir(const QString& Reporte, const QStringList& Orden, const QString& Seleccion,
                          const QString& /*Dsn: the program's connection is used*/, const QVariant& F1,
                          const QVariant& F2, const QVariant& F3, const QVariant& F4, const QVariant& F5,
                          const QString& SubReporte1, const QString& SubReporte2, const QString& SubReporte3)
{
    // If a read throws, the callback below does not run, and the caller has to release what it
    // holds by itself.
    const std::unique_ptr<LecturaReporte> leido
        = Lee(Reporte, Orden, Seleccion, comoLista(F1, F2, F3, F4, F5), {SubReporte1, SubReporte2, SubReporte3});
    // The reads are over: what the caller held for them goes before the layout.
    if (alLeer_)
        alLeer_();
    Documento doc = Arma(*leido);
    const QString base = QFileInfo(ArchivoReporte(Reporte)).completeBaseName();
    if (doc.titulo.isEmpty())
        doc.titulo = base;
    doc.nombre = nombreDocumento_;
    const QString carpeta = CarpetaPdf();
    // A set folder wins over every destination, the printer and the mail included. The PDF
    // destination is settled here too, which is why the switch has no case for it.
    if (!carpeta.isEmpty() || destino_ == kArchivoPdf) {
        EscribePdf(doc, carpeta.isEmpty() ? QDir::tempPath() : carpeta, base);
        return;
    }
    switch (destino_) {
    case kImpresora:
        ImprimeEnImpresora(doc);
        break;
    case kEMail: {
        // The attachment goes by the print's name (the voucher's type and number) when it has one.
        const QString nombre = NombreDeArchivo(nombreDocumento_);
        EnviaPorEMail(doc, nombre.isEmpty() ? base : nombre);
        break;
    }
    default:
        MuestraVistaPrevia(doc);
        break;
    }
}

void ClsReporte::EsperaImpresion(short /*Segundos*/)
{
    // Output is synchronous: the job was handed over before Imprimir returned.
}

void ClsReporte::MuestraVistaPrevia(const Documento& doc)
{
    // The window lasts only as long as this call. It receives this object so that it can use the
    // same output routes.
    VistaPreviaReporte v(doc, *this, QApplication::activeWindow());
    v.muestra();
}

void ClsReporte::ImprimeEnImpresora(const Documento& doc)
{
    // The printer name comes before the device name; with both blank the system default is used,
    // and failing that the first printer available. A name that matches no printer is an error, so
    // a job never lands on another queue.
    QString nombre = impresora_.trimmed().isEmpty() ? dispositivo_.trimmed() : impresora_.trimmed();
    QPrinterInfo info = nombre.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(nombre);
    if (info.isNull() && nombre.isEmpty() && !QPrinterInfo::availablePrinters().isEmpty())
        info = QPrinterInfo::availablePrinters().first();
    if (info.isNull())
        throw err::error(err::Impresora, nombre.isEmpty() ? QStringLiteral("No hay ninguna impresora instalada")
                                                          : QStringLiteral("No se encuentra la impresora ") + nombre);
    QPrinter printer(info, QPrinter::HighResolution);
    // Positions count from the edge of the paper, not from the printer's printable area.
    printer.setFullPage(true);
    printer.setDocName(doc.nombreDocumento());
    Imprime(doc, printer);
}

QString ClsReporte::EscribePdf(const Documento& doc, const QString& carpeta, const QString& base)
{
    QDir().mkpath(carpeta);
    // The first number no file has, taken as the file gets its name: another
    // program printing into the same folder keeps its own.
    const auto nombre = [&](int n) {
        // Pads to four digits and grows beyond them: "Asientos" with 7 gives "Asientos_0007.pdf",
        // with 12345 "Asientos_12345.pdf". borraAdjuntosViejos recognises files by this form, so
        // the two must change together.
        return QDir(carpeta).filePath(QStringLiteral("%1_%2.pdf").arg(base).arg(n, 4, 10, QLatin1Char('0')));
    };
    QString error;
    // The search starts after the count of PDFs this object has written: with two on the list it
    // begins at 3.
    const QString archivo = GuardaPdfNumerado(doc, nombre, int(pdfs_.size()) + 1, &error);
    if (archivo.isEmpty())
        throw err::error(err::Salida, error);
    pdfs_ << archivo;
    return archivo;
}

QString CarpetaAdjuntos()
{
    // The program's folder in the user's cache folder; without one, a folder
    // that cannot be made (the mail is then refused, saying why).
    const QString cache = vb::CarpetaCacheUsuario();
    QString programa = QCoreApplication::applicationName();
    // With an empty name the path below would be "/reportes", which is absolute, and QDir would
    // return it without the cache folder.
    if (programa.isEmpty())
        programa = QStringLiteral("fichastock");
    // An empty folder would make QDir use the current directory.
    if (cache.isEmpty())
        return QString();
    return QDir(cache).filePath(programa + QStringLiteral("/reportes"));
}

namespace {

// How long a PDF handed to the mail program is kept: the mail program has
// long read it by then.
constexpr qint64 kAdjuntoSegundos = 24 * 3600;

// Removes from the attachments' folder the PDFs this program left there
// (files of this user named "<name>_<number of four or more digits>.pdf", as
// ClsReporte::EscribePdf names them) that have not changed for a day.
// Anything else there stays: other names, folders, links.
void borraAdjuntosViejos(const QString& carpeta)
{
    static const QRegularExpression kAdjunto(QStringLiteral("^.+_[0-9]{4,}\\.pdf$"));
    // Both times are compared in UTC, so a clock change does not shift the limit.
    const QDateTime limite = QDateTime::currentDateTimeUtc().addSecs(-kAdjuntoSegundos);
    const QFileInfoList archivos =
        QDir(carpeta).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& f : archivos) {
        if (f.isSymLink() || !f.isFile() || !kAdjunto.match(f.fileName()).hasMatch()
            || f.lastModified().toUTC() >= limite)
            continue;
#ifdef Q_OS_UNIX
        if (f.ownerId() != ::geteuid())
            continue;
#endif
        // A file that cannot be removed is left for the next e-mail to try again.
        QFile::remove(f.filePath());
    }
}

} // namespace

void ClsReporte::EnviaPorEMail(const Documento& doc, const QString& base)
{
    // A folder of the user's own, which no one else can enter nor put a
    // link at.
    const QString carpeta = CarpetaAdjuntos();
    if (carpeta.isEmpty())
        throw err::error(err::Salida, QStringLiteral("No se pudo preparar el correo: el usuario no tiene carpeta de "
                                                     "caché donde dejar el reporte (ni HOME ni XDG_CACHE_HOME la "
                                                     "indican)."));
    QString porque;
    if (!vb::CarpetaPropia(carpeta, porque))
        throw err::error(err::Salida, vb::MensajeNoSeGraboEnCarpeta(carpeta, porque));
    // Deleting waits until the folder has passed the check above, and comes before the new PDF is
    // written.
    borraAdjuntosViejos(carpeta);
    const QString archivo = EscribePdf(doc, carpeta, base);
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    // The mail program runs on after this call, so the PDF cannot be deleted here; a later e-mail
    // clears it. The path travels as a separate argument, so blanks in it need no quoting.
    if (programa.isEmpty() || !QProcess::startDetached(programa, {QStringLiteral("--attach"), archivo})) {
        prompt::MsgBox(QStringLiteral("No se encontró el programa de correo del escritorio (xdg-email).")
                           + QStringLiteral("\r\nEl reporte se guardó en ") + archivo,
                       prompt::vbInformation, QStringLiteral("Enviar por correo"));
    }
}

// Copies the settings along with the arguments, since callers change them between prints. No
// report file is looked up and the reading callback does not run.
void ClsReporteGrabador::Imprimir(const QString& Reporte, const QStringList& Orden, const QString& Seleccion,
                                  const QString& /*Dsn: never kept*/, const QVariant& F1, const QVariant& F2,
                                  const QVariant& F3, const QVariant& F4, const QVariant& F5,
                                  const QString& SubReporte1, const QString& SubReporte2, const QString& SubReporte3)
{
    LlamadaImprimir l;
    l.Reporte = Reporte;
    l.Orden = Orden;
    l.Seleccion = Seleccion;
    l.F = comoLista(F1, F2, F3, F4, F5);
    l.SubReportes = {SubReporte1, SubReporte2, SubReporte3};
    l.Destino = Destino();
    l.DispositivoImpresora = DispositivoImpresora();
    l.NombreImpresora = NombreImpresora();
    l.DriverImpresora = DriverImpresora();
    l.FormulasFijas = FormulasFijas();
    l.NombreDocumento = NombreDocumento();
    l.ModoAsiento = ModoAsiento();
    llamadas << l;
}

} // namespace report
