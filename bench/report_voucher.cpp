// links: kelo_report kelo_data kelo_dbschema
//
// A 1,000-line voucher printed to PDF through the report printer (report
// file read, query on the embedded engine, the QR sub-report, layout,
// painting), against the cheapest way to the same PDF: QPdfWriter drawing
// the same texts, lines, boxes and pictures straight at the same places,
// with nothing read or laid out. The two files must be equal, but for the
// moment of writing and the document's identifier, before anything is
// timed.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "BenchComun.h"
#include "Pares.h"
#include "PdfReferencia.h"
#include "ReferenciaConjunto.h"
#include "db/sqlite/DbSchema.h"
#include "platform/report/Reporte.h"

namespace {

constexpr int kLineas = 1000;

// A small picture of the kind the QR sub-report prints.
QByteArray png(int lado)
{
    QImage img(lado, lado, QImage::Format_Mono);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < lado; ++y)
        for (int x = 0; x < lado; ++x)
            img.setPixel(x, y, (x / 4 + y / 4) % 2);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

struct Banco {
    QTemporaryDir dir;
    ado::Connection cn;
    report::ClsReporte rep;
    QString seleccion = QStringLiteral(
        " {V_MV_CPTE.TC} = 'FC  ' AND {V_MV_CPTE.IDCOMPROBANTE} = '000100000123A' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0 "
        "AND {Aux_MV_CPte.USUARIO} = 'CAJA1|JUAN'");

    Banco()
    {
        // The company database as the program creates it: every table and
        // view the voucher form reads is there.
        const QString base = dir.filePath(QStringLiteral("banco.db"));
        dbschema::createDatabase(base, dbschema::Kind::Main);
        cn.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + base + QStringLiteral(";"));
        cn.Execute(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, LETRA, FECHA, CUENTA, NOMBRE, "
                                  "IMPORTE) VALUES ('FC  ', '000100000123A', 0, 'A', '2024-05-14', '000123', "
                                  "'Ferretería Centro', 123456.5)"));
        // Authorised: the form prints the fiscal QR, its legend and the CAE.
        cn.Execute(QStringLiteral("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, IdComplemento, CAE, FECHAVTOCAE, "
                                  "RESULTADO, EMISIONTIPO) VALUES ('FC  ', '000100000123A', 0, '74123456789012', "
                                  "'2024-05-24', 'A', 'CAE')"));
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
        ado::Recordset qr;
        qr.Open(QStringLiteral("SELECT * FROM AUX_MV_CPTEQR"), cn, ado::adOpenDynamic, ado::adLockOptimistic, -1);
        qr.AddNew();
        qr(QStringLiteral("Usuario")).setValue(QStringLiteral("CAJA1|JUAN"));
        qr(QStringLiteral("TC")).setValue(QStringLiteral("FC  "));
        qr(QStringLiteral("IdComprobante")).setValue(QStringLiteral("000100000123A"));
        qr(QStringLiteral("muestra_logo")).setValue(QStringLiteral("NO"));
        qr(QStringLiteral("QR_AFIP")).setValue(png(148));
        qr(QStringLiteral("IMG_AFIP")).setValue(png(64));
        qr.Update();
        qr.Close();

        QFile::copy(benchcomun::fuente(QStringLiteral("reports/Comprobante.rpt")), dir.filePath(QStringLiteral("Comprobante.rpt")));
        rep.setConexion(cn);
        rep.setRutaAplicacion(dir.path());
        rep.setCarpetaPdf(dir.filePath(QStringLiteral("pdf")));
        rep.FormulasFijas({QStringLiteral("NombreEmpresa = 'Ferretería Centro SA'"),
                           QStringLiteral("Direccion = 'Av. Colón 1234 (5000) Córdoba'"), QString()});
    }

    // The program: the voucher printed to a PDF file; its name.
    QString imprime()
    {
        rep.Imprimir(QStringLiteral("Comprobante"), {QString()}, seleccion, QStringLiteral("DSN=x"));
        if (rep.ArchivosPdf().isEmpty()) {
            std::fprintf(stderr, "the report printer wrote no PDF\n");
            std::exit(1);
        }
        return rep.ArchivosPdf().last();
    }
};

void cuerpo()
{
    Banco b;
    const QString directo = b.dir.filePath(QStringLiteral("directo.pdf"));
    const report::Documento doc = [&] {
        report::Documento d = b.rep.Arma(QStringLiteral("Comprobante"), {QString()}, b.seleccion);
        d.titulo = QStringLiteral("Comprobante");
        return d;
    }();
    const QString delPrograma = b.imprime();
    pdfref::dibuja(doc, directo);
    referencia::exigeIguales(pdfref::sinFecha(delPrograma), pdfref::sinFecha(directo), "voucher PDF");
    QFile::remove(delPrograma);
    std::printf("INFO paginas del comprobante: %d, imagenes: %d\n", int(doc.paginas.size()), int(doc.imagenes.size()));

    pares::mide("comprobante de 1.000 lineas a PDF", 0, [&] { QFile::remove(b.imprime()); },
                [&] {
                    pdfref::dibuja(doc, directo);
                    QFile::remove(directo);
                });
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
