// links: kelo_report kelo_data kelo_dbschema
//
// A report text of one word without blanks, wrapped in a box 80 mm wide,
// from 32 KB to 10 MB: the report's layout (the text read as a formula,
// broken into lines, each a mark of the page) against the cheapest way to the
// same line breaks: the most letters a line holds, measured once on the same
// 1200 dpi reference, and the text cut into pieces of that many. Both must
// give the same lines before anything is timed. The time per megabyte must
// not grow with the text: the line breaks take time in proportion to it.
#include <QFontMetricsF>
#include <QImage>

#include "BenchComun.h"
#include "Pares.h"
#include "ReferenciaConjunto.h"
#include "platform/report/Reporte.h"

namespace {

const QByteArray kReporte = R"({"format": "kelo-report", "version": 1,
  "page": {"size": "A4", "margins": [10, 10, 10, 10]}, "data": {"table": "MA_CUENTAS"}, "formulas": {"Texto": ""},
  "reportHeader": {"height": 5, "objects": [{"type": "formula", "name": "Texto", "x": 0, "y": 0, "w": 80, "h": 5, "wrap": true}]}})";

std::string lineasDelPrograma(const report::DefinicionReporte& d, const QString& texto)
{
    report::Entrada e;
    e.formulas.asigna(QStringLiteral("Texto = '") + texto + QLatin1Char('\''));
    const report::Documento doc = report::ArmaDocumento(d, report::FilasReporte(), e);
    std::string r;
    for (const QString& l : doc.textos())
        r += l.toStdString() + '\n';
    return r;
}

// The most letters a line of 80 mm holds (the layout keeps 3 % for devices
// that set text a little wider), then the text in pieces of that many.
std::string lineasDeReferencia(const QFont& f, const QString& texto)
{
    QImage ref(8, 8, QImage::Format_ARGB32);
    ref.setDotsPerMeterX(47244);
    ref.setDotsPerMeterY(47244);
    const QFontMetricsF m(f, &ref);
    const double limite = 80 * 0.97 / (1000.0 / 47244);
    qsizetype k = 1;
    while (m.horizontalAdvance(texto.left(k + 1)) <= limite && k < texto.size())
        ++k;
    std::string r;
    for (qsizetype i = 0; i < texto.size(); i += k)
        r += texto.mid(i, k).toStdString() + '\n';
    return r;
}

void cuerpo()
{
    const report::DefinicionReporte d = report::LeeReporte(kReporte, QStringLiteral("Ajuste.rpt"));
    const QFont fuente = d.encabezadoReporte.objetos.first().fuente;
    std::vector<std::pair<qsizetype, double>> porTamano;
    for (const qsizetype tamano : {qsizetype(32) << 10, qsizetype(128) << 10, qsizetype(1) << 20, qsizetype(10) << 20}) {
        const QString texto(tamano, QLatin1Char('x'));
        referencia::exigeIguales(lineasDelPrograma(d, texto), lineasDeReferencia(fuente, texto), "wrapped lines");
        const pares::Medida m = pares::mide("texto sin blancos de " + std::to_string(tamano >> 10) + " KB en 80 mm", 0,
                                            [&] { pares::usa(lineasDelPrograma(d, texto)); },
                                            [&] { pares::usa(lineasDeReferencia(fuente, texto)); }, 3);
        porTamano.push_back({tamano, m.programa});
    }
    // From 1 MB to 10 MB the time per megabyte stays (within the machine's noise).
    const double porMb1 = porTamano[2].second, porMb10 = porTamano[3].second / 10;
    if (porMb1 > 0)
        pares::informa("tiempo por MB a 10 MB respecto de 1 MB", porMb10 / porMb1, "veces", 2);
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
