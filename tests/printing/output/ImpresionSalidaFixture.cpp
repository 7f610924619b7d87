/*
 * Builds the world a voucher print runs in and captures what comes out of it. SetUp points the
 * data folder at a scratch directory, creates and opens the database and installs a recording
 * printer; the helpers then insert rows through sql and create form files, and imprime runs the
 * print with an empty statement log. TearDown puts the global state back, since printer, globals
 * and environment are shared by the whole process.
 */
#include "ImpresionSalidaFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"
#include "platform/suitelib/ClsSistema.h"
#include "printing/output/ImpresionComprobantes.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"
#include "support/db/BaseEmbebida.h"

// Lays the report out once and uses that same document for the PDF and for the kept copy. Title
// and file name are both the form's name without folder or last extension, so FC-X.rpt gives FC-X.
// The move into documentos comes last because EscribePdf still needs the document.
void ReporteQueGuarda::Imprimir(const QString& Reporte, const QStringList& Orden, const QString& Seleccion, const QString&,
                                const QVariant& F1, const QVariant& F2, const QVariant& F3, const QVariant& F4,
                                const QVariant& F5, const QString& S1, const QString& S2, const QString& S3)
{
    report::Documento d = Arma(Reporte, Orden, Seleccion, {F1, F2, F3, F4, F5}, {S1, S2, S3});
    const QString base = QFileInfo(ArchivoReporte(Reporte)).completeBaseName();
    d.titulo = base;
    EscribePdf(d, CarpetaPdf(), base);
    documentos.push_back(std::move(d));
}

// The final "-" sends the text to standard output instead of a file. When pdftotext cannot start,
// the result is an empty string.
QString TextoPdf(const QString& archivo)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), archivo, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void SalidaTest::SetUp()
{
    temp_.emplace("TEMP", QString());
    datadirAnterior_ = qgetenv("KELO_DATADIR");
    // Set before the database folder is made and opened, so that the server name resolves inside
    // the scratch directory.
    qputenv("KELO_DATADIR", dir_.path().toUtf8());
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    gGlobal().gClaveEquipo = QStringLiteral("CAJA1|ANA");
    gGlobal().gCadenaDsn = QStringLiteral("DSN=DEMO; UID=DEMO; PWD=secreto");

    QDir().mkpath(dir_.file(QStringLiteral("demo")));
    base_ = dir_.file(QStringLiteral("demo/DEMO.db"));
    dbschema::createDatabase(base_, dbschema::Kind::Main);
    testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
    cfg(QStringLiteral("CONDIVAEMPRESA"), QStringLiteral("1"));
    sql(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, DESCRIPCION) VALUES ('1', 'Responsable Inscripto')"));

    auto r = std::make_unique<report::ClsReporteGrabador>();
    // The plain pointer is taken before the move hands ownership to setReporte; rec() is usable
    // only while that printer stays installed.
    rec_ = r.get();
    report::setReporte(std::move(r));
    setProveedorImpresoras([] { return QList<ImpresoraInstalada>(); });
}

void SalidaTest::TearDown()
{
    report::setReporte(nullptr);
    setProveedorImpresoras({});
    for (const QString& f : formas_)
        QFile::remove(f);
    ReiniciaInstanciasDB();
    ReiniciaGlobal();
    qputenv("KELO_DATADIR", datadirAnterior_);
    temp_.reset();
}

void SalidaTest::sql(const QStringList& sentencias)
{
    for (const QString& s : sentencias)
        gDB().gCnn.Execute(s);
    // Keeps the rows a test prepares out of the log it later examines.
    gDB().gCnn.clearStatementLog();
}

void SalidaTest::cfg(const QString& clave, const QString& valor, const QString& valorAux)
{
    sql(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES ('%1', 'DATOS', '%2', '%3')")
            .arg(clave, valor, valorAux));
}

// The key is cut by position: 000100000077X gives branch 0001 and number 00000077. The invoice
// total matches its parts: 1000 + 110.5 for the items and 100 for the other concept make 1210.5.
// The receipt is a single MV_ASIENTOS row with the same branch and number.
void SalidaTest::facturaYRecibo(const QString& id)
{
    sql(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IdComplemento, SUCURSAL, NUMERO, LETRA, FECHA, CUENTA, "
                       "IMPORTE) VALUES ('FC', '%1', 0, '%2', '%3', 'X', '2024-11-30 10:00:00', 'C1', 1210.5)")
            .arg(id, id.left(4), id.mid(4, 8)));
    // Article codes are padded on the left to 25 characters, so "1" is stored as 24 spaces and the
    // digit.
    sql(QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, IDARTICULO, DESCRIPCION, CANTIDAD, "
                       "IMPORTE, TOTAL) VALUES ('FC', '%1', 0, '%2', 'Tornillo', 2, 500, 1000), "
                       "('FC', '%1', 0, '%3', 'Tuerca', 1, 110.5, 110.5)")
            .arg(id, QStringLiteral("1").rightJustified(25), QStringLiteral("2").rightJustified(25)));
    sql(QStringLiteral("INSERT INTO V_MV_CPTE_Observ (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Tipo_Obs, Observacion, Importe, "
                       "importe_s_iva) VALUES ('FC', '%1', 0, 'OC', 'Flete', 100, 100)")
            .arg(id));
    sql(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, FECHA, CUENTA, IMPORTE, [DEBE-HABER], "
                       "MEDIODEPAGO) VALUES ('CB', '%1', '%2', 'X', '2024-05-02', '1.1.01', 100, 'D', 'EF')")
            .arg(id.left(4), id.mid(4, 8)));
}

void SalidaTest::facturaYReciboConFormas(const QString& id)
{
    for (const char* f : {"FC-X.rpt", "CB-X.rpt"})
        forma(QString::fromLatin1(f));
    facturaYRecibo(id);
}

QString SalidaTest::forma(const QString& nombre)
{
    const QString ruta = app() + nombre;
    testsupport::writeFile(ruta, QByteArrayLiteral("{\"format\": \"kelo-report\"}"));
    // Remembered so that TearDown removes the file, which lies outside the scratch directory.
    formas_ << ruta;
    return ruta;
}

void SalidaTest::reportes(const QString& nombre, const QString& a1, const QString& a2, const QString& a3,
                          const QString& a4)
{
    sql(QStringLiteral("INSERT INTO TA_REPORTES (NOMBRE, Archivo, Archivo2, Archivo3, Archivo4) VALUES "
                       "('%1', '%2', '%3', '%4', '%5')")
            .arg(nombre, a1, a2, a3, a4));
}

void SalidaTest::impresoraCpte(const QString& tc, const QString& letra, const QString& usuario, const QString& impresora,
                               const QString& copias, const QString& destino)
{
    // The user goes in without quotes around its marker, because NULL must stay a keyword while
    // ANA has to become 'ANA'.
    sql(QStringLiteral("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, impresora, CantCopias, CantLineas, "
                       "DestinoDefault) VALUES ('%1', '%2', %3, '%4', '%5', '0', '%6')")
            .arg(tc, letra, usuario.isEmpty() ? QStringLiteral("NULL") : "'" + usuario + "'", impresora, copias, destino));
}

SalidaTest::Llamada SalidaTest::imprime(const QString& tc, const QString& reporte)
{
    Llamada l;
    l.tc = tc;
    l.reporte = reporte.isEmpty() ? tc : reporte;
    return imprime(l);
}

SalidaTest::Llamada SalidaTest::imprime(Llamada l)
{
    // From here the log holds only this print's statements, which is what log() and
    // tiposBuscados() then report.
    gDB().gCnn.clearStatementLog();
    l.resultado = ImprimirComprobante(l.tc, l.id, QStringLiteral("0"), l.reporte, l.orden, l.seleccion, l.formulas,
                                      l.destino, l.sinFiltro, l.fecha, l.formulario, l.esContable, l.unaCopia);
    return l;
}

QString SalidaTest::app() const
{
    return CarpetaAplicacionReportes();
}

QString SalidaTest::equipo() const
{
    return gSistema().NombreMaquina() + "|" + gSistema().UsuarioWindows();
}

QStringList SalidaTest::tiposBuscados() const
{
    // Matches the whole statement, double spaces included, so a change in how the lookup is
    // written empties the list. Names containing "|" are left out: a lookup of 'FC' counts, one of
    // 'FC|ANA' does not.
    static const QRegularExpression re(QStringLiteral("^SELECT \\* FROM TA_REPORTES  with\\(nolock\\)  WHERE NOMBRE = '([^|']*)'$"));
    QStringList t;
    for (const QString& s : log())
        if (const auto m = re.match(s); m.hasMatch())
            t << m.captured(1);
    return t;
}
