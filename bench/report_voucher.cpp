// links: kelo_report
//
// A 1,000-line voucher printed to PDF through the report printer (report
// file read, query on the embedded engine, layout, painting), against the
// cheapest way to the same PDF: QPdfWriter drawing the same texts, lines and
// boxes directly at the same places, with nothing read or laid out.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "platform/report/Reporte.h"

namespace {

constexpr int kLineas = 1000;

struct Banco {
    QTemporaryDir dir;
    ado::Connection cn;
    report::ClsReporte rep;
    report::Documento doc;   // the same voucher laid out, for the reference
    QString seleccion = QStringLiteral(
        " {V_MV_CPTE.TC} = 'FC  ' AND {V_MV_CPTE.IDCOMPROBANTE} = '000100000123A' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0 "
        "AND {Aux_MV_CPte.USUARIO} = 'CAJA1|JUAN'");

    Banco()
    {
        const QString base = dir.filePath(QStringLiteral("banco.db"));
        QFile(base).open(QIODevice::WriteOnly);
        cn.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + base + QStringLiteral(";"));
        cn.Execute(QStringLiteral(
            "CREATE TABLE V_MV_CPTE (ID INTEGER PRIMARY KEY, TC VARCHAR(4), IDCOMPROBANTE VARCHAR(13), IdComplemento INT, "
            "LETRA VARCHAR(1), FECHA DATETIME, CUENTA VARCHAR(15), NOMBRE VARCHAR(100), IMPORTE MONEY)"));
        cn.Execute(QStringLiteral(
            "CREATE TABLE AUX_MV_CPTE (ID INTEGER PRIMARY KEY, TC VARCHAR(4), USUARIO VARCHAR(100), TIPO VARCHAR(4), "
            "SECCION VARCHAR(255), IDCOMPROBANTE VARCHAR(13), IDCOMPLEMENTO INT, COLUMNA1 VARCHAR(255), "
            "COLUMNA2 VARCHAR(255), COLUMNA3 VARCHAR(255), COLUMNA4 VARCHAR(255), COLUMNA5 VARCHAR(255), "
            "COLUMNA6 VARCHAR(255), ENCABEZADO VARCHAR(255), FORMADEPAGO VARCHAR(250), IMPORTEENLETRAS VARCHAR(255))"));
        cn.Execute(QStringLiteral("INSERT INTO V_MV_CPTE VALUES (1, 'FC  ', '000100000123A', 0, 'A', '2024-05-14', "
                                  "'000123', 'Ferretería Centro', 123456.5)"));
        cn.BeginTrans();
        for (int i = 1; i <= kLineas; ++i)
            cn.Execute(QStringLiteral("INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA1, "
                                      "COLUMNA2, COLUMNA3, COLUMNA4, COLUMNA5, COLUMNA6) VALUES ('FC  ', 'CAJA1|JUAN', 'IN', "
                                      "'000100000123A', 0, 'ART-%1', 'Artículo de ferretería número %1', 'UN', '%2,00', "
                                      "'%3,50', '%4,50')")
                           .arg(i, 5, 10, QLatin1Char('0'))
                           .arg(i % 9 + 1)
                           .arg(100 + i % 50)
                           .arg((i % 9 + 1) * (100 + i % 50)));
        cn.CommitTrans();
        const QString formulario = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../reports/Comprobante.rpt");
        QFile::copy(formulario, dir.filePath(QStringLiteral("Comprobante.rpt")));
        rep.setConexion(cn);
        rep.setRutaAplicacion(dir.path());
        rep.setCarpetaPdf(dir.filePath(QStringLiteral("pdf")));
        rep.FormulasFijas({QStringLiteral("NombreEmpresa = 'Ferretería Centro SA'"),
                           QStringLiteral("Direccion = 'Av. Colón 1234 (5000) Córdoba'"), QString()});
        doc = rep.Arma(QStringLiteral("Comprobante"), {QString()}, seleccion);
        doc.titulo = QStringLiteral("Comprobante");
    }
};

Banco& banco()
{
    static Banco b;
    return b;
}

void BM_ReporteAPdf(benchmark::State& state)
{
    Banco& b = banco();
    for (auto _ : state) {
        b.rep.Imprimir(QStringLiteral("Comprobante"), {QString()}, b.seleccion, QStringLiteral("DSN=x"));
        state.PauseTiming();
        QFile::remove(b.rep.ArchivosPdf().last());
        state.ResumeTiming();
    }
    state.counters["paginas"] = double(b.doc.paginas.size());
}
BENCHMARK(BM_ReporteAPdf)->Unit(benchmark::kMillisecond);

// The reference: the same drawing calls straight on QPdfWriter.
void BM_QPdfWriterDirecto(benchmark::State& state)
{
    Banco& b = banco();
    const QString archivo = b.dir.filePath(QStringLiteral("directo.pdf"));
    for (auto _ : state) {
        QPdfWriter w(archivo);
        w.setTitle(b.doc.titulo);
        w.setCreator(QStringLiteral("fichastock"));
        w.setResolution(600);
        w.setPageLayout(QPageLayout(QPageSize(b.doc.pagina, QPageSize::Millimeter), QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter p(&w);
        const double k = w.logicalDpiX() / 25.4;
        for (int i = 0; i < b.doc.paginas.size(); ++i) {
            if (i > 0)
                w.newPage();
            for (const report::Trazo& t : b.doc.paginas[i]) {
                const QRectF r(t.rect.x() * k, t.rect.y() * k, t.rect.width() * k, t.rect.height() * k);
                if (t.tipo == report::Trazo::Tipo::Texto) {
                    p.setFont(b.doc.fuentes.at(t.fuente));
                    p.drawText(r, t.alineacion, t.texto);
                } else if (t.tipo == report::Trazo::Tipo::Linea) {
                    p.drawLine(r.topLeft(), r.bottomRight());
                } else if (t.tipo == report::Trazo::Tipo::Caja) {
                    p.drawRect(r);
                }
            }
        }
        p.end();
        state.PauseTiming();
        QFile::remove(archivo);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QPdfWriterDirecto)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
