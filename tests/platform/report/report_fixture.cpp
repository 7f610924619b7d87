/*
 * Builds a small embedded database in a scratch folder and points a report printer at it, so that
 * report tests run real queries and read real PDFs. SetUp opens the connection, fills it through
 * ejecuta and only then hands it to the printer. The printer's application folder is the folder
 * that the report-writing and form-copying helpers fill, which is how a test's report is found by
 * name. The PDF helpers run the external tools pdftotext and pdfinfo and read their standard
 * output, so those must be on the path.
 */
#include "report_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace reporttest {

namespace {

// One element is one statement: adjacent literals join into a single string and only a comma ends
// it. Tables come before the rows that fill them, because ejecuta runs the list in order. Tests
// depend on the exact rows. V_MV_CPTE rows 1 and 4 share TC and IDCOMPROBANTE and differ in
// IdComplemento (0 and 1), rows 3 and 4 hold quotes and SQL-like text in NOMBRE, and the third
// MV_ASIENTOS row has entry number 16 so that a filter on 15 must leave it out. Adding a V_MV_CPTE
// row changes the ids and counts the selection tests expect.
const QStringList kEsquema = {
    "CREATE TABLE V_MV_CPTE (ID INTEGER PRIMARY KEY, TC VARCHAR(4), IDCOMPROBANTE VARCHAR(13), IdComplemento INT, "
    "LETRA VARCHAR(1), FECHA DATETIME, CUENTA VARCHAR(15), NOMBRE VARCHAR(100), IMPORTE MONEY, USUARIO VARCHAR(50), "
    "SUCURSAL VARCHAR(4), NUMERO VARCHAR(8), DOCUMENTONUMERO VARCHAR(20), CodCpteAfip INT, TcOrigen VARCHAR(4), "
    "ComprobanteOrigen VARCHAR(13))",
    "CREATE TABLE V_MV_CPTE_ELECTRONICOS (ID INTEGER PRIMARY KEY, TC VARCHAR(4), IDCOMPROBANTE VARCHAR(13), "
    "IdComplemento INT, CAE VARCHAR(20), FECHAVTOCAE DATETIME)",
    "CREATE TABLE V_TA_CPTE (CODIGO VARCHAR(4) PRIMARY KEY, DESCRIPCION VARCHAR(50), SISTEMA VARCHAR(20))",
    "CREATE TABLE V_MV_CPTEINSUMOS (ID INTEGER PRIMARY KEY, TC VARCHAR(4), IDCOMPROBANTE VARCHAR(13), IdComplemento INT, "
    "TOTAL MONEY, AlicIVA DECIMAL(9,4))",
    "CREATE TABLE V_MV_CPTE_Observ (ID INTEGER PRIMARY KEY, TC VARCHAR(4), IDCOMPROBANTE VARCHAR(13), IDCOMPLEMENTO INT, "
    "Tipo_Obs VARCHAR(2), Observacion TEXT, Importe MONEY, importe_s_iva MONEY)",
    "CREATE TABLE C_MV_CPTEINSUMOS (ID INTEGER PRIMARY KEY, TC VARCHAR(4), IDCOMPROBANTE VARCHAR(13), IdComplemento INT, "
    "CUENTA VARCHAR(15), ITEM INT, IDARTICULO VARCHAR(25), DESCRIPCION VARCHAR(100), CANTIDAD DECIMAL(18,4), "
    "IDUNIDAD VARCHAR(4), IMPORTE MONEY, TOTAL MONEY, AlicIVA DECIMAL(9,4), NRO_SERIE VARCHAR(25))",
    "CREATE TABLE V_TA_DEPOSITO (IdDeposito VARCHAR(4) PRIMARY KEY, Descripcion VARCHAR(50))",
    "CREATE TABLE V_TA_MOTIVOSTOCK (IdMotivoStock VARCHAR(4) PRIMARY KEY, Descripcion VARCHAR(50))",
    "CREATE TABLE TA_CONFIGURACION (ID INTEGER PRIMARY KEY, CLAVE VARCHAR(100), GRUPO VARCHAR(50), VALOR VARCHAR(255))",
    "CREATE TABLE TA_CONDIVA (Codigo VARCHAR(4) PRIMARY KEY, DESCRIPCION VARCHAR(50))",
    "CREATE TABLE AUX_MV_CPTE (ID INTEGER PRIMARY KEY, TC VARCHAR(4), USUARIO VARCHAR(100), TIPO VARCHAR(4), "
    "SECCION VARCHAR(255), IDCOMPROBANTE VARCHAR(13), IDCOMPLEMENTO INT, COLUMNA1 VARCHAR(255), COLUMNA2 VARCHAR(255), "
    "COLUMNA3 VARCHAR(255), COLUMNA4 VARCHAR(255), COLUMNA5 VARCHAR(255), COLUMNA6 VARCHAR(255), COLUMNA7 VARCHAR(255), "
    "COLUMNA8 VARCHAR(255), ENCABEZADO VARCHAR(255), PIEDEPAGINA VARCHAR(255), COLUMNA9 VARCHAR(255), "
    "COLUMNA10 VARCHAR(255), COLUMNA11 VARCHAR(255), COLUMNA12 VARCHAR(255), COLUMNA13 VARCHAR(255), "
    "FORMADEPAGO VARCHAR(250), IMPORTEENLETRAS VARCHAR(255), IDARTICULO VARCHAR(25), COLUMNA17 VARCHAR(255))",
    "CREATE TABLE AUX_MV_CPTEQR (Usuario VARCHAR(50), TC VARCHAR(4), IdComprobante VARCHAR(13), "
    "muestra_logo VARCHAR(2), QR_AFIP BLOB, IMG_AFIP BLOB, LOGO_EMPRESA BLOB)",
    "CREATE TABLE C_MV_CPTE (ID INTEGER PRIMARY KEY, TC VARCHAR(4), IDCOMPROBANTE VARCHAR(13), IdComplemento INT, "
    "LETRA VARCHAR(1), FECHA DATETIME, CUENTA VARCHAR(15), NOMBRE VARCHAR(100), IMPORTE MONEY, OBSERVACIONES TEXT, "
    "SUCURSAL VARCHAR(4), NUMERO VARCHAR(8), DOCUMENTONUMERO VARCHAR(20))",
    "CREATE TABLE V_MV_STOCK (ID INTEGER PRIMARY KEY, IDARTICULO VARCHAR(25), IDDEPOSITO VARCHAR(4), FECHA DATETIME, "
    "TC VARCHAR(4), IDCOMPROBANTE VARCHAR(13), CANTIDAD DECIMAL(18,4), IDUNIDAD VARCHAR(4), NROLOTE VARCHAR(25), "
    "IdComplemento INT DEFAULT 0, IDMOTIVOSTOCK VARCHAR(4))",
    "CREATE TABLE V_MA_ARTICULOS (IdArticulo VARCHAR(25) PRIMARY KEY, Descripcion VARCHAR(100))",
    "CREATE TABLE MV_ASIENTOS (ID INTEGER PRIMARY KEY, TC VARCHAR(4), SUCURSAL VARCHAR(4), NUMERO VARCHAR(8), "
    "LETRA VARCHAR(1), FECHA DATETIME, [NUMERO ASIENTO] INT, MES_OPERATIVO INT, PERIODO VARCHAR(4), cuenta VARCHAR(15), "
    "importe MONEY, MedioDePago VARCHAR(4), [DEBE-HABER] VARCHAR(1))",
    "CREATE TABLE MA_CUENTAS (Codigo VARCHAR(15) PRIMARY KEY, Descripcion VARCHAR(100))",

    "INSERT INTO V_MV_CPTE (ID, TC, IDCOMPROBANTE, IdComplemento, LETRA, FECHA, CUENTA, NOMBRE, IMPORTE, SUCURSAL, "
    "NUMERO) VALUES (1, 'FC  ', '000100000123A', 0, 'A', '2024-05-14', '000123', 'Ferretería D''Amico', 1500.5, '0001', "
    "'00000123')",
    "INSERT INTO V_MV_CPTE (ID, TC, IDCOMPROBANTE, IdComplemento, LETRA, FECHA, CUENTA, NOMBRE, IMPORTE) VALUES "
    "(2, 'FC  ', '000100000124A', 0, 'A', '2024-05-15', '000200', 'Otro Cliente SA', 10)",
    "INSERT INTO V_MV_CPTE (ID, TC, IDCOMPROBANTE, IdComplemento, LETRA, FECHA, CUENTA, NOMBRE, IMPORTE) VALUES "
    "(3, 'OT  ', '000100000077X', 0, 'X', '2024-05-16', '000123', 'O''Brien -- ; hermanos', 20)",
    "INSERT INTO V_MV_CPTE (ID, TC, IDCOMPROBANTE, IdComplemento, LETRA, FECHA, CUENTA, NOMBRE, IMPORTE) VALUES "
    "(4, 'FC  ', '000100000123A', 1, 'A', '2024-05-17', '000123', 'x'' OR ''1''=''1', 30)",

    "INSERT INTO C_MV_CPTE (ID, TC, IDCOMPROBANTE, IdComplemento, LETRA, FECHA, CUENTA, NOMBRE, IMPORTE, OBSERVACIONES, "
    "SUCURSAL, NUMERO) VALUES (1, 'FCC ', '000300004567B', 0, 'B', '2024-05-10', '700001', 'Proveedor Mayorista SRL', 880, "
    "'Entregar por la mañana', '0003', '00004567')",
    "INSERT INTO C_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, CUENTA, ITEM, IDARTICULO, DESCRIPCION, CANTIDAD, "
    "IDUNIDAD, IMPORTE, TOTAL, AlicIVA, NRO_SERIE) VALUES ('FCC ', '000300004567B', 0, '700001', 1, 'ART-777', "
    "'Taladro percutor', 2, 'UN', 440, 880, 21, 'SN-123456')",
    "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion) VALUES ('                  ART-001', 'Tornillo 6 mm')",
    "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion) VALUES ('                  ART-002', 'Arandela plana')",
    "INSERT INTO V_MV_STOCK (ID, IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, IDUNIDAD, NROLOTE) VALUES "
    "(1, '                  ART-001', '   1', '2024-05-20', 'STK5', '000100000300X', 25, 'UN', 'L-77')",
    "INSERT INTO V_MV_STOCK (ID, IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, IDUNIDAD, NROLOTE) VALUES "
    "(2, '                  ART-002', '   1', '2024-05-20', 'STK5', '000100000300X', 4.5, 'UN', NULL)",
    "INSERT INTO V_MV_STOCK (ID, IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, IDUNIDAD, NROLOTE) VALUES "
    "(3, '                  ART-002', '   2', '2024-05-21', 'STK5', '000100000301X', 99, 'UN', NULL)",
    "INSERT INTO MA_CUENTAS (Codigo, Descripcion) VALUES ('11101', 'Caja en pesos')",
    "INSERT INTO MA_CUENTAS (Codigo, Descripcion) VALUES ('41101', 'Ventas de mercaderías')",
    "INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, FECHA, [NUMERO ASIENTO], MES_OPERATIVO, PERIODO, cuenta, "
    "importe, MedioDePago, [DEBE-HABER]) VALUES ('RN  ', '0001', '00000042', 'X', '2024-06-01', 15, 6, '2024', '11101', "
    "1210, 'EF', 'D')",
    "INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, FECHA, [NUMERO ASIENTO], MES_OPERATIVO, PERIODO, cuenta, "
    "importe, MedioDePago, [DEBE-HABER]) VALUES ('RN  ', '0001', '00000042', 'X', '2024-06-01', 15, 6, '2024', '41101', "
    "1210, NULL, 'H')",
    "INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, FECHA, [NUMERO ASIENTO], MES_OPERATIVO, PERIODO, cuenta, "
    "importe, MedioDePago, [DEBE-HABER]) VALUES ('RN  ', '0001', '00000042', 'X', '2024-06-01', 16, 6, '2024', '41101', "
    "999, NULL, 'H')",
};

} // namespace

// gtest makes a new fixture object and calls this before each test, so changes a test makes to the
// tables do not rely on or disturb rows added by another. The order matters: file, connection,
// tables, then printer.
void ReporteTest::SetUp()
{
    const QString base = dir.file(QStringLiteral("prueba.db"));
    QFile f(base);
    // A fatal failure here leaves SetUp at once, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));   // an empty file is an empty database
    f.close();
    cn.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + base + QStringLiteral(";"));
    // Needs cn open already, since each statement goes straight to it.
    ejecuta(kEsquema);
    rep.setConexion(cn);
    // The slash is added because dir.path() is used here as a folder prefix for file names.
    rep.setRutaAplicacion(dir.path() + QLatin1Char('/'));
}

void ReporteTest::TearDown()
{
    // The hook is set on the class and not on rep, so one left by a test would outlive this
    // fixture and be seen by the next test.
    report::VistaPreviaReporte::setAlMostrar(nullptr);
    // Closed while the scratch folder still exists: members are destroyed after TearDown, in
    // reverse order, with dir last.
    cn.Close();
}

// Runs the statements in list order, one Execute call each. An exception from one of them is not
// caught here, so the statements after it do not run. An empty list does nothing.
void ReporteTest::ejecuta(const QStringList& sentencias)
{
    for (const QString& s : sentencias)
        cn.Execute(s);
}

// The bytes are written as given with no check of the JSON, so a test can also store a report that
// the printer must refuse.
QString ReporteTest::escribeReporte(const QString& nombre, const QByteArray& json)
{
    return dir.write(nombre, json);
}

// The assertions end only this function. A test that calls it goes on after a failed copy unless
// it checks for fatal failures itself.
void ReporteTest::copiaFormulario(const QString& nombre)
{
    // KELO_REPORTS_DIR must expand to a string literal, because it is joined to the slash at
    // compile time.
    const QString origen = QStringLiteral(KELO_REPORTS_DIR "/") + nombre;
    ASSERT_TRUE(QFile::exists(origen)) << origen.toStdString();
    // QFile::copy does not overwrite, so an earlier copy of the same form has to go first.
    QFile::remove(dir.file(nombre));
    ASSERT_TRUE(QFile::copy(origen, dir.file(nombre)));
}

// The final "-" sends the text to standard output instead of a file. The wait is limited to 30
// seconds and its result is not checked: if the tool cannot start, the text comes back empty and
// the caller's own expectations fail.
QString ReporteTest::textoPdf(const QString& archivo)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), archivo, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Picks the number out of the pdfinfo line, so "Pages:   3" gives 3. Without such a line, as when
// the tool did not run, the result is -1, which no real page count can equal.
int ReporteTest::paginasPdf(const QString& archivo)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {archivo});
    p.waitForFinished(30000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Numbers the rows from desde to desde + cuantos - 1, so successive calls can extend a voucher
// without repeating articles. The amounts are text with a decimal comma. For i = 9 the article is
// ART-009, the quantity 9 % 7 + 1 = 3 gives "3,00", the price 100 + 9 gives "109,50" and the
// amount 3 * 109 gives "327,50"; the decimals are fixed text. The three strings are placed inside
// SQL quotes as they are, so they must hold no single quote.
void ReporteTest::itemsAux(const QString& tc, const QString& id, const QString& usuario, int desde, int cuantos)
{
    QStringList s;
    // The first arg call fills %1 to %3 together; each later one fills the lowest marker left, so
    // their order must follow the numbering. %4 appears three times and one call fills them all.
    for (int i = desde; i < desde + cuantos; ++i)
        s << QStringLiteral("INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA1, COLUMNA2, "
                            "COLUMNA3, COLUMNA4, COLUMNA5, COLUMNA6, IDARTICULO) VALUES ('%1', '%2', 'IN', '%3', 0, "
                            "'ART-%4', 'Artículo número %4', 'UN', '%5,00', '%6,50', '%7,50', 'ART-%4')")
                 .arg(tc, usuario, id)
                 .arg(i, 3, 10, QLatin1Char('0'))
                 .arg(i % 7 + 1)
                 .arg(100 + i)
                 .arg((i % 7 + 1) * (100 + i));
    ejecuta(s);
}

} // namespace reporttest
