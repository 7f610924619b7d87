// links: kelo_stockcard kelo_printing kelo_vouchers kelo_report kelo_dbschema
//
// A long voucher printed whole, as "Ver Comprobante" prints it to a PDF: the
// print data built (ComprobanteReferencia.h: every tenth item with a lot),
// their mark, the report's read, its layout and the PDF. Against the
// cheapest way to the same result: the same rows by three INSERT ... SELECT
// on the SQLite C API, and the laid-out voucher drawn straight on QPdfWriter
// (PdfReferencia.h). Before anything is timed, the rows both leave must be
// equal, and so must the two PDFs (but for the moment of writing), whose
// pages hold every item in order.
//
// Printed: the print of an invoice of 1,000 items and of one of 16,000
// against their references, the time per item of the longer against that of
// the shorter (target: at most 1.5 times), and the longest that another
// program's write waits for the shop while an invoice of 32,768 items
// prints: another connection writes to the shop again and again, never
// waiting for a lock, and the longest stretch between two of its writes is
// what it would have waited (target: well under the 5 s other programs
// wait for a lock before they give up). That print goes as the stock card
// runs it, under its progress bar (AvanceImpresion), which is what lets the
// window's events through while it prints; printed too is the longest
// stretch of that print without a pass of the event loop, from its start to
// its end (a timer of interval 0 fires at each pass while a print is under
// way): a key or a close queued at any moment of the print waits that long
// before it is handled and asked about (target: half a second). A print
// that lets no events through at all is a failure of the run.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "BenchComun.h"
#include "ComprobanteReferencia.h"
#include "OtroPrograma.h"
#include "Pares.h"
#include "PdfReferencia.h"
#include "platform/report/ClsReporte.h"
#include "platform/vb/Screen.h"
#include "printing/output/ImpresionComprobantes.h"
#include "printing/vouchers/IntentoImpresion.h"
#include "startup/config/PictureBox.h"
#include "stockcard/AvanceImpresion.h"

namespace {

// The report printer of the print: it writes its PDFs into a folder and
// keeps what it was last asked for, so that the reference lays out the very
// same report.
class ReporteVisto : public report::ClsReporte {
public:
    void Imprimir(const QString& Reporte, const QStringList& Orden, const QString& Seleccion, const QString& Dsn,
                  const QVariant& F1, const QVariant& F2, const QVariant& F3, const QVariant& F4, const QVariant& F5,
                  const QString& S1, const QString& S2, const QString& S3) override
    {
        reporte = Reporte;
        orden = Orden;
        seleccion = Seleccion;
        formulas = {F1, F2, F3, F4, F5};
        subreportes = {S1, S2, S3};
        report::ClsReporte::Imprimir(Reporte, Orden, Seleccion, Dsn, F1, F2, F3, F4, F5, S1, S2, S3);
    }
    // The voucher laid out as the last print laid it out.
    report::Documento documento() const
    {
        report::Documento d = Arma(reporte, orden, seleccion, formulas, subreportes);
        d.titulo = QFileInfo(ArchivoReporte(reporte)).completeBaseName();
        return d;
    }

    QString reporte, seleccion;
    QStringList orden, subreportes;
    QVariantList formulas;
};

// An invoice of `items` items in a shop of its own, and the program's folder
// with the voucher form and the authority's logos.
struct Banco {
    QTemporaryDir dir;
    QString archivo;
    ReporteVisto* rep = nullptr;
    int items;

    explicit Banco(int n) : items(n)
    {
        const QString programa = dir.filePath(QStringLiteral("programa"));
        QDir().mkpath(programa);
        qputenv("KELO_APPDIR", programa.toUtf8());
        QFile::copy(benchcomun::fuente(QStringLiteral("reports/Comprobante.rpt")), programa + QStringLiteral("/Comprobante.rpt"));
        for (const char* logo : {"AFIP.PNG", "ARCA.PNG"})
            QFile::copy(benchcomun::fuente(QStringLiteral("src/printing/vouchers/logos/") + QLatin1String(logo)),
                        programa + QLatin1Char('/') + QLatin1String(logo));
        archivo = comprobante::armaBase(dir, n);
        // What the voucher form prints in its head, the form of invoices of
        // letter A and their printer (the screen: a PDF here).
        sqlite3* db = dbschema::openDatabase(archivo, false);
        for (const char* sql : {
                 "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('NOMBRE', 'DATOS', 'Ferretería Centro SA'), "
                 "('CONDIVAEMPRESA', 'DATOS', '1'), ('CALLE', 'DATOS', 'Av. Colón'), ('NUMERO', 'DATOS', '1234')",
                 "UPDATE V_MV_CPTE SET SUCURSAL = substr(IDCOMPROBANTE, 1, 4), NUMERO = substr(IDCOMPROBANTE, 5, 8), "
                 "LETRA = substr(IDCOMPROBANTE, 13, 1), CUENTA = '000123', NOMBRE = 'Constructora del Centro SRL'",
                 "INSERT OR IGNORE INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA) VALUES ('FC', 'FACTURA', 'VENTAS')",
                 "INSERT INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('FC-A', 'Comprobante')",
                 "INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, impresora, CantCopias, CantLineas, DestinoDefault) "
                 "VALUES ('FC', 'A', NULL, '', '1', '0', 'Pantalla')"})
            dbschema::exec(db, QString::fromUtf8(sql));
        sqlite3_close(db);
        auto r = std::make_unique<ReporteVisto>();
        rep = r.get();
        rep->setCarpetaPdf(dir.filePath(QStringLiteral("pdf")));
        report::setReporte(std::move(r));
    }
    ~Banco() { report::setReporte(nullptr); }

    // The program: the invoice shown from the stock card, to a PDF; its file.
    QString imprime()
    {
        const qsizetype antes = rep->ArchivosPdf().size();
        if (!VerComprobante(QStringLiteral("FC"), comprobante::kId) || rep->ArchivosPdf().size() != antes + 1) {
            std::fprintf(stderr, "the voucher of %d items was not printed\n", items);
            std::exit(1);
        }
        return rep->ArchivosPdf().last();
    }
};

// Every item's description on the pages, in order.
void exigeItems(const report::Documento& doc, int items)
{
    int siguiente = 1;
    for (const QString& t : doc.textos())
        if (siguiente <= items && t == QStringLiteral("Articulo %1").arg(siguiente))
            ++siguiente;
    if (siguiente != items + 1) {
        std::fprintf(stderr, "the voucher of %d items shows them up to item %d\n", items, siguiente - 1);
        std::exit(1);
    }
}

// The print of an invoice of `items` items against its reference, after both
// were checked equal.
pares::Medida mideImpresion(int items, const char* cuantos, int cuantosPares)
{
    const std::string nombre = std::string("comprobante de ") + cuantos + " items impreso a PDF";
    const QString solo = qEnvironmentVariable("KELO_BENCH_SOLO");
    if (!solo.isEmpty() && !QString::fromStdString(nombre).contains(solo))
        return pares::Medida{nombre};
    Banco b(items);
    comprobante::Referencia ref(b.archivo);
    const QString pdf = b.imprime();
    const std::string filas = comprobante::volcado(ref.db);
    ref.corre();
    referencia::exigeIguales(filas, comprobante::volcado(ref.db), "print rows of a long voucher");
    const report::Documento doc = b.rep->documento();
    exigeItems(doc, items);
    const QString directo = b.dir.filePath(QStringLiteral("directo.pdf"));
    pdfref::dibuja(doc, directo);
    referencia::exigeIguales(pdfref::sinFecha(pdf), pdfref::sinFecha(directo), "PDF of a long voucher");
    QFile::remove(pdf);
    std::printf("INFO %d items: %d paginas\n", items, int(doc.paginas.size()));
    // Its ratio is printed, not held to a target: the time per item is.
    return pares::mide(nombre, 0, [&] { QFile::remove(b.imprime()); },
                       [&] {
                           ref.corre();
                           pdfref::dibuja(doc, directo);
                           QFile::remove(directo);
                       },
                       cuantosPares);
}

void cuerpo()
{
    const pares::Medida corto = mideImpresion(1000, "1.000", pares::cantidadPares());
    const pares::Medida largo = mideImpresion(16000, "16.000", 3);
    // The time per item of the long voucher against that of the short one,
    // both in ms per 1,000 items.
    pares::Medida porItem{"tiempo por item de un comprobante de 16.000 items (programa, por 1.000 items) contra el de "
                          "uno de 1.000 (referencia)",
                          largo.programa / 16, corto.programa, 0, 1.5};
    porItem.cociente = corto.programa > 0 ? porItem.programa / porItem.referencia : 0;
    if (largo.programa > 0 && corto.programa > 0)
        pares::imprime(porItem);

    const std::string espera = "espera mas larga de otro programa mientras se imprime un comprobante de 32.768 items";
    const std::string sinEventos = "tramo mas largo sin pasar los eventos mientras se imprime un comprobante de 32.768 "
                                   "items";
    const QString solo = qEnvironmentVariable("KELO_BENCH_SOLO");
    if (!solo.isEmpty() && !QString::fromStdString(espera).contains(solo)
        && !QString::fromStdString(sinEventos).contains(solo))
        return;
    Banco b(32768);
    // The card's progress bar (its size on the card), shown: the print under
    // it lets the events through as "Ver Comprobante" there does.
    PictureBox barra;
    barra.resize(vb::twipsToPixels(3285), vb::twipsToPixels(345));
    barra.show();
    const auto desdeLaFicha = [&] {
        const AvanceImpresion avance(barra);
        return b.imprime();
    };
    QFile::remove(desdeLaFicha());   // the first print (fonts, forms) apart
    OtroPrograma otro(b.archivo);
    // Each pass of the event loop while the print is under way, on a
    // monotonic clock started with the print: the longest stretch between
    // two of them, the print's start and its end included.
    QElapsedTimer reloj;
    qint64 ultima = 0;
    qint64 mayorSinEventos = 0;
    long pasadas = 0;
    QTimer pasada;
    pasada.setInterval(0);
    QObject::connect(&pasada, &QTimer::timeout, [&] {
        if (!impresion::IntentoImpresion::actual())
            return;
        const qint64 ahora = reloj.nsecsElapsed();
        mayorSinEventos = std::max(mayorSinEventos, ahora - ultima);
        ultima = ahora;
        ++pasadas;
    });
    reloj.start();
    pasada.start();
    const QString pdf = desdeLaFicha();
    const qint64 fin = reloj.nsecsElapsed();
    pasada.stop();
    mayorSinEventos = std::max(mayorSinEventos, fin - ultima);
    QFile::remove(pdf);
    const double mayor = otro.termina();
    if (pasadas == 0) {
        std::fprintf(stderr, "the voucher of 32768 items let no events through while it printed\n");
        std::exit(1);
    }
    std::printf("INFO escrituras del otro programa durante la impresion: %ld\n", otro.escrituras());
    std::printf("INFO pasadas de los eventos durante la impresion: %ld en %.1f ms\n", pasadas,
                double(fin) / 1e6);
    pares::informa(espera, mayor, "ms", 1000);
    pares::informa(sinEventos, double(mayorSinEventos) / 1e6, "ms", 500);
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
