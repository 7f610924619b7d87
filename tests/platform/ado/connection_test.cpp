// Connections to the embedded engine: strings, opening, state, errors,
// transactions, statement log, fault plan and schema.
#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ado_fixture.h"
#include "platform/ado/ConnectionString.h"
#include "platform/vb/TextoAMostrar.h"
#include "platform/ado/FaultPlan.h"
#include "support/Fifo.h"

using namespace ado;
using adotest::errorOf;
using adotest::sqlOleDb;

namespace {

// Drives connections to the embedded engine against small database files and checks values, error
// fields, connection state and what is left on disk. The connection string tests stand apart: they
// only parse, quote and mask text. In the others createDb makes a file, a Connection opens it,
// errorOf turns a call's failure into an ErrInfo that can be compared, and scalar queries the file
// by its path instead of through the connection under test. Most of them start from the two rows
// below, so a count of 2 or the list A1,A2 means that the data is as it was at the start.
const char* kArticulos =
    "CREATE TABLE ARTICULOS (IDARTICULO VARCHAR(25) NOT NULL PRIMARY KEY, DESCRIPCION VARCHAR(40), "
    "PRECIO MONEY, STOCK INT);"
    "INSERT INTO ARTICULOS VALUES ('A1', 'Tornillo', 1.5, 10);"
    "INSERT INTO ARTICULOS VALUES ('A2', 'Tuerca', 0.25, 0);";

// Adds nothing to the fixture; TEST_F takes the suite's name from the class, so this type is what
// groups these tests under ConnectionTest.
class ConnectionTest : public adotest::EmbeddedTest {};

} // namespace

TEST(ConnectionStringTest, KeysIgnoreCaseAndBlanks)
{
    // The blank before the equals sign in "Database =" belongs to neither the key nor the value.
    // The backslash in the server is plain text for the parser and stays in the value.
    const ConnectionParams p = parseConnectionString(
        QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite)\\demo;Database =DEMO;UId=u;Pwd=p;Connect Timeout=5;"));
    EXPECT_EQ(p.provider, QStringLiteral("SQLOLEDB"));
    EXPECT_EQ(p.server, QStringLiteral("(sqlite)\\demo"));
    EXPECT_EQ(p.database, QStringLiteral("DEMO"));
    EXPECT_EQ(p.user, QStringLiteral("u"));
    EXPECT_EQ(p.password, QStringLiteral("p"));
    EXPECT_EQ(p.connectionTimeout, 5);

    // Other spellings fill the same fields: Data Source lands in server and User Id in user. The
    // double quotes keep the semicolon inside the password instead of ending the pair there. The
    // second argument is the time-out for a string that has none, hence 3 here and 5 above.
    const ConnectionParams o = parseConnectionString(
        QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=KELO;Password=\"a;b\";"), 3);
    EXPECT_EQ(o.server, QStringLiteral("ORCL"));
    EXPECT_EQ(o.user, QStringLiteral("KELO"));
    EXPECT_EQ(o.password, QStringLiteral("a;b"));
    EXPECT_EQ(o.connectionTimeout, 3);

    // Only the password's value is replaced; the key keeps its spelling and the pairs around it
    // keep their order and text.
    EXPECT_EQ(vb::maskSecrets(QStringLiteral("Server=x;Pwd=secret;UId=u;")), QStringLiteral("Server=x;Pwd=****;UId=u;"));
}

TEST(ConnectionStringTest, EngineChoice)
{
    // Either of two things picks the embedded engine: a server called (sqlite) in any case, with
    // or without a name after the backslash, or a Jet provider. SRV\KELOVAR shows that a backslash
    // alone does not, and the Oracle row that a Data Source alone does not.
    struct Case {
        const char* text;
        bool embedded;
    } cases[] = {
        {"PROVIDER=SQLOLEDB;Server=(sqlite);Database =DEMO;", true},
        {"PROVIDER=SQLOLEDB;Server=(SQLite)\\grupo;Database =DEMO;", true},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source =/tmp/x.mdb;", true},
        {"Provider=Microsoft.Jet.OLEDB.3.51;Data Source=/tmp/x.mdb;", true},
        {"PROVIDER=SQLOLEDB;Server=SRV\\KELOVAR;Database =DEMO;", false},
        {"Provider=OraOLEDB.Oracle.1;Data Source=DEMO;User Id=a;Password=b;", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isEmbeddedServer(parseConnectionString(QString::fromLatin1(c.text))), c.embedded) << c.text;
}

TEST_F(ConnectionTest, OpensDatabaseFileWithoutRegardToCase)
{
    // Created in lower case and opened below as DEMO. DefaultDatabase then gives the name as the
    // connection string wrote it, not as the database was created.
    createDb(QStringLiteral("demo"), QString::fromLatin1(kArticulos));
    createDb(QStringLiteral("Grupo"), QString::fromLatin1(kArticulos), QStringLiteral("Central"));
    Connection c;
    EXPECT_EQ(c.State(), adStateClosed);
    c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DEMO")));
    EXPECT_EQ(c.State(), adStateOpen);
    EXPECT_EQ(c.DefaultDatabase(), QStringLiteral("DEMO"));
    EXPECT_EQ(c.Provider(), QStringLiteral("SQLOLEDB"));
    c.Close();
    EXPECT_EQ(c.State(), adStateClosed);

    // The part after the backslash in the server picks the place given to createDb as its third
    // argument, and it too is matched without regard to case: central finds Central, and GRUPO
    // finds Grupo.
    Connection g;
    g.Open(sqlOleDb(QStringLiteral("(sqlite)\\central"), QStringLiteral("GRUPO")));
    Recordset rs = g.Execute(QStringLiteral("SELECT COUNT(*) AS N FROM ARTICULOS"));
    EXPECT_EQ(rs("N").Value().toInt(), 2);
}

TEST_F(ConnectionTest, MissingServerOrDatabaseIsAServerThatDoesNotAnswer)
{
    createDb(QStringLiteral("DEMO"), QString::fromLatin1(kArticulos));
    // The messages show the folder in the platform's own notation, so the expected text has to be
    // converted in the same way or it would differ on Windows.
    const QString datos = QDir::toNativeSeparators(ado::embeddedDataFolder());
    // A server that is not found gives 17 with 08001, and a database missing from a server that is
    // found gives 4060 with 42000. The third row tries to climb out with "..": the name is not
    // followed as a path and is told as a server that does not exist.
    struct Case {
        QString text;
        long native;
        const char* state;
        QString description;
    } cases[] = {
        {sqlOleDb(QStringLiteral("(sqlite)\\nowhere"), QStringLiteral("DEMO")), 17, "08001",
         QStringLiteral("No se encuentra el servidor (sqlite)\\nowhere en la carpeta de datos %1.").arg(datos)},
        {sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("OTRA")), 4060, "42000",
         QStringLiteral("No se puede abrir la base de datos \"OTRA\": no está su archivo en la carpeta %1.").arg(datos)},
        {sqlOleDb(QStringLiteral("(sqlite)\\..\\data"), QStringLiteral("DEMO")), 17, "08001",
         QStringLiteral("No se encuentra el servidor (sqlite)\\..\\data en la carpeta de datos %1.").arg(datos)},
    };
    for (const Case& k : cases) {
        // A new connection for each case, so that the single entry expected in its Errors
        // collection can only come from this opening.
        Connection c;
        const vb::ErrInfo e = errorOf([&] { c.Open(k.text); });
        EXPECT_EQ(e.Number, err::Unspecified) << k.text.toStdString();
        EXPECT_EQ(e.NativeError, k.native) << k.text.toStdString();
        EXPECT_EQ(e.SQLState, QString::fromLatin1(k.state));
        EXPECT_EQ(e.Description, k.description);
        EXPECT_EQ(c.State(), adStateClosed);
        // The failure is told twice, as the error raised and as an entry of the collection. The
        // ASSERT stops the test before errors()[0] is read from an empty collection.
        ASSERT_EQ(c.errors().Count(), 1);
        EXPECT_EQ(c.errors()[0].NativeError, k.native);
    }
    // Nothing was created on the way.
    EXPECT_EQ(QDir(dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("DEMO.db")});
}

TEST_F(ConnectionTest, JetFileAndCorruptFile)
{
    // createDb returns the path of the file, which a Jet string takes directly as its Data Source;
    // no server or database name is looked up in this case.
    const QString path = createDb(QStringLiteral("local"), QString::fromLatin1(kArticulos));
    Connection c;
    c.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source =") + path + QStringLiteral(";"));
    EXPECT_EQ(c.Execute(QStringLiteral("SELECT COUNT(*) AS N FROM ARTICULOS"))("N").Value().toInt(), 2);
    c.Close();

    // SQLite by default creates a file that is not there when it is asked to open it. The check
    // after the error shows that a wrong path fails with 3024 and leaves no empty database behind.
    const QString missing = dataDir() + QStringLiteral("/nada.mdb");
    vb::ErrInfo e = errorOf([&] { c.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + missing); });
    EXPECT_EQ(e.SQLState, QStringLiteral("3024"));
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString bad = dataDir() + QStringLiteral("/ROTA.db");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' lack the header with which every SQLite file begins. SQLite does not read
    // a file until it is first used, so the opening has to read something for the damage to show
    // up there and not at the first statement.
    f.write(QByteArray(4096, 'x'));
    // Closing writes out what QFile still holds in its buffer; before that the opening below could
    // find an empty file, which SQLite takes as a valid empty database.
    f.close();
    e = errorOf([&] { c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("rota"))); });
    EXPECT_EQ(e.Number, err::Unspecified);
    EXPECT_TRUE(e.Description.startsWith(QStringLiteral("El archivo ")));
    EXPECT_TRUE(e.Description.contains(QStringLiteral("no es una base de datos válida")));
    EXPECT_EQ(c.State(), adStateClosed);
}

// What is at a database's name and is no file (a folder, a FIFO, a link to a
// folder, in the name's case or another) keeps the server's number for a
// database it cannot open, which callers test, and says what is there; a
// link that leads nowhere has no file. Nothing is opened or created there.
TEST_F(ConnectionTest, WhatIsAtTheDatabasesNameAndIsNoFileIsToldAsSuch)
{
    const QString datos = QDir::toNativeSeparators(ado::embeddedDataFolder());
    // The message carries two names: the database as it was asked for, DEMO, and the entry as it
    // is spelled on disk, such as demo.DB.
    const auto noEsArchivo = [&](const char* nombre) {
        return QStringLiteral("No se puede abrir la base de datos \"DEMO\": lo que hay en la carpeta %1 con el nombre %2 "
                              "no es un archivo.")
            .arg(datos, QLatin1String(nombre));
    };
    // Target of the link to a folder. It is kept through all the cases and is the one entry that
    // the listing at the end expects.
    const QString otraCarpeta = dataDir() + QStringLiteral("/otra");
    QDir().mkpath(otraCarpeta);
    const struct {
        const char* nombre;
        // Puts the case's obstacle at the path it receives. The last one links to DEMO.db.borrado,
        // which is never created, so the message is the one for a missing file and not the one for
        // something that is no file.
        std::function<void(const QString&)> pon;
        QString dice;
    } casos[] = {
        {"DEMO.db", [](const QString& f) { QDir().mkpath(f); }, noEsArchivo("DEMO.db")},
        {"demo.DB", [](const QString& f) { QDir().mkpath(f); }, noEsArchivo("demo.DB")},
        {"DEMO.db", [](const QString& f) { testsupport::creaFifo(f); }, noEsArchivo("DEMO.db")},
        {"DEMO.db", [&](const QString& f) { QFile::link(otraCarpeta, f); }, noEsArchivo("DEMO.db")},
        {"DEMO.db", [](const QString& f) { QFile::link(f + QStringLiteral(".borrado"), f); },
         QStringLiteral("No se puede abrir la base de datos \"DEMO\": no está su archivo en la carpeta %1.").arg(datos)},
    };
    for (const auto& k : casos) {
        const QString lugar = dataDir() + QLatin1Char('/') + QLatin1String(k.nombre);
        k.pon(lugar);
        SCOPED_TRACE(k.dice.toStdString());
        Connection c;
        // Opening a FIFO can block until somebody opens its other end, so an engine that tried it
        // could hang the run instead of failing it. That is why the opening goes through this
        // helper, which is also given the path.
        const vb::ErrInfo e = testsupport::sinEsperarA(lugar, [&] {
            return errorOf([&] { c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DEMO"))); });
        });
        EXPECT_EQ(e.Number, err::Unspecified);
        EXPECT_EQ(e.NativeError, 4060);
        EXPECT_EQ(e.SQLState, QStringLiteral("42000"));
        EXPECT_EQ(e.Description, k.dice);
        EXPECT_EQ(c.State(), adStateClosed);
        // isDir() follows links and so is true for a link to a folder. Without the isSymLink()
        // test the recursive removal would work through the link on otra itself; the link has to
        // be removed as a file. Each case must clear its place, as four of the five use the same
        // name.
        const QFileInfo fi(lugar);
        if (fi.isDir() && !fi.isSymLink())
            QDir(lugar).removeRecursively();
        else
            QFile::remove(lugar);
    }
    // QDir::System is needed to list FIFOs and links that lead nowhere; without it one left behind
    // by a case would go unnoticed.
    EXPECT_EQ(QDir(dataDir()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("otra")});
}

// A table whose pages SQLite cannot read (overwritten) fails the reads of
// that table, told as the opening tells a damaged file, naming it; the
// connection stays open and the other tables are read.
TEST_F(ConnectionTest, ADamagedTableIsToldNamingTheFile)
{
    // OTRA is a second table with its own root page, so it can still be read once the page of
    // ARTICULOS is ruined.
    const QString archivo = createDb(QStringLiteral("DEMO"), QString::fromLatin1(kArticulos)
                                                                 + QStringLiteral("CREATE TABLE OTRA (N INT);"
                                                                                  "INSERT INTO OTRA VALUES (7);"));
    // rootpage is the number of the page where the table's tree begins. With so few rows that page
    // holds the rows themselves.
    const int raiz = scalar(archivo, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'ARTICULOS'")).toInt();
    const int pagina = scalar(archivo, QStringLiteral("PRAGMA page_size")).toInt();
    // Page 1 holds the file's header and the schema. Overwriting it would spoil the whole database
    // and make the opening fail, which is another test's case.
    ASSERT_GT(raiz, 1);
    {
        // The block ends the life of the QFile, which writes and closes it before the connection
        // opens the database.
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so page n starts at (n - 1) * page size: page 3 of 4096 bytes
        // starts at byte 8192. The cast makes the product 64 bits wide.
        ASSERT_TRUE(f.seek(qint64(raiz - 1) * pagina));
        f.write(QByteArray(pagina, char(0x5A)));
    }
    Connection c = openDemo();
    // SELECT * asks for every column, so the ruined page has to be read even if an index on the
    // key could answer the WHERE.
    const vb::ErrInfo e = errorOf([&] { c.Execute(QStringLiteral("SELECT * FROM ARTICULOS WHERE IDARTICULO LIKE 'A%'")); });
    EXPECT_EQ(e.Number, err::Unspecified);
    EXPECT_EQ(e.SQLState, QStringLiteral("HY000"));
    EXPECT_EQ(e.NativeError, 0);
    EXPECT_EQ(e.Description, QStringLiteral("El archivo ") + QDir::toNativeSeparators(archivo)
                                 + QStringLiteral(" no es una base de datos válida (el archivo está dañado)."));
    ASSERT_EQ(c.errors().Count(), 1);
    EXPECT_EQ(c.errors()[0].Description, e.Description);
    // Unlike a lost connection, damage in one table does not close the session, and the read of
    // OTRA that follows needs no reopening.
    EXPECT_EQ(c.State(), adStateOpen);
    EXPECT_EQ(c.Execute(QStringLiteral("SELECT N FROM OTRA"))("N").Value().toInt(), 7);
}

TEST_F(ConnectionTest, StateErrorsOfTheObjectItself)
{
    createDb(QStringLiteral("DEMO"), QString::fromLatin1(kArticulos));
    Connection c;
    vb::ErrInfo e = errorOf([&] { c.Execute(QStringLiteral("SELECT 1")); });
    EXPECT_EQ(e.Number, err::ObjectClosed);
    EXPECT_EQ(e.Description, QStringLiteral("La operación no está permitida si el objeto está cerrado."));
    // Close on a connection that was never opened is an error. It differs from Close after a lost
    // connection, which the fault plan test calls without one.
    EXPECT_EQ(errorOf([&] { c.Close(); }).Number, err::ObjectClosed);
    EXPECT_EQ(errorOf([&] { c.BeginTrans(); }).Number, err::ObjectClosed);

    c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DEMO")));
    // A second Open is refused even with the same string, and the session already open is left as
    // it was.
    e = errorOf([&] { c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DEMO"))); });
    EXPECT_EQ(e.Number, err::ObjectOpen);
    // ADO's own errors do not reach the provider's Errors collection.
    EXPECT_EQ(c.errors().Count(), 0);
    EXPECT_EQ(c.State(), adStateOpen);

    Recordset rs;
    Connection closed;
    // The error depends on who is asked: a recordset given a closed connection raises
    // ConnectionRefused, while the connection itself raises ObjectClosed.
    EXPECT_EQ(errorOf([&] { rs.Open(QStringLiteral("SELECT 1"), closed); }).Number, err::ConnectionRefused);
}

TEST_F(ConnectionTest, ExecuteReportsRowsAndErrorsStayUntilTheNextOperation)
{
    createDb(QStringLiteral("DEMO"), QString::fromLatin1(kArticulos));
    Connection c = openDemo();
    long n = 0;
    // No WHERE, so both rows change and n becomes 2. A statement that returns no rows still hands
    // back a Recordset, but a closed one.
    Recordset none = c.Execute(QStringLiteral("UPDATE ARTICULOS SET STOCK = STOCK + 1"), &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(none.State(), adStateClosed);
    // For a query the count is -1 and not the number of rows. As n held 2 before the call, the
    // check also shows that it is written.
    c.Execute(QStringLiteral("SELECT * FROM ARTICULOS"), &n);
    EXPECT_EQ(n, -1);

    // A1 is already a key of the table, which gives a duplicate key error with its native number
    // and SQLSTATE.
    const vb::ErrInfo e = errorOf([&] { c.Execute(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO) VALUES ('A1')")); });
    EXPECT_EQ(e.NativeError, 2627);
    ASSERT_EQ(c.errors().Count(), 1);
    EXPECT_EQ(c.errors()[0].Number, err::IntegrityViolation);
    EXPECT_EQ(c.errors()[0].SQLState, QStringLiteral("23000"));
    EXPECT_EQ(c.errors()[0].NativeError, 2627);
    // A statement that succeeds empties the collection, so a caller has to read the errors before
    // running anything else.
    c.Execute(QStringLiteral("SELECT 1"));
    EXPECT_EQ(c.errors().Count(), 0);
}

TEST_F(ConnectionTest, RolledBackTransactionLeavesNothing)
{
    const QString file = createDb(QStringLiteral("DEMO"), QString::fromLatin1(kArticulos));
    Connection c = openDemo();

    // By method.
    EXPECT_EQ(c.BeginTrans(), 1);
    // One insert and one delete, so that the rollback has to take a row out and bring another
    // back: A1,A2 again, without M1.
    c.Execute(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO) VALUES ('M1')"));
    c.Execute(QStringLiteral("DELETE FROM ARTICULOS WHERE IDARTICULO = 'A1'"));
    // Transactions begun by method do not nest: the second is refused and the first stays open for
    // the rollback that follows.
    EXPECT_EQ(errorOf([&] { c.BeginTrans(); }).Number, vb::hresult(0x8004D013));
    c.RollbackTrans();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT group_concat(IDARTICULO) FROM ARTICULOS")).toString(),
              QStringLiteral("A1,A2"));
    EXPECT_EQ(errorOf([&] { c.CommitTrans(); }).Number, vb::hresult(0x8004D00E));

    // By statements, nested as @@TRANCOUNT counts them.
    c.Execute(QStringLiteral("BEGIN TRANSACTION"));
    // The count goes to 2 here, the inner COMMIT brings it down to 1, and ROLLBACK ends everything
    // at once from whatever depth. The inserted T1 is therefore lost although a COMMIT ran after
    // it.
    c.Execute(QStringLiteral("BEGIN TRAN"));
    c.Execute(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO) VALUES ('T1')"));
    c.Execute(QStringLiteral("COMMIT TRANSACTION"));   // inner: nothing reaches the file yet
    EXPECT_TRUE(c.engine()->inTransaction());
    c.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
    EXPECT_FALSE(c.engine()->inTransaction());
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")).toInt(), 2);
    // With no transaction open, the statement fails with native error 3902, where the CommitTrans
    // method above raises its own HRESULT.
    EXPECT_EQ(errorOf([&] { c.Execute(QStringLiteral("COMMIT TRANSACTION")); }).NativeError, 3902);

    // Committed by method.
    c.BeginTrans();
    c.Execute(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO) VALUES ('C1')"));
    c.CommitTrans();
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")).toInt(), 3);

    // Closing with a transaction open rolls it back.
    c.BeginTrans();
    c.Execute(QStringLiteral("DELETE FROM ARTICULOS"));
    c.Close();
    // Still the three rows committed before, A1, A2 and C1: the DELETE of the open transaction did
    // not survive the Close.
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")).toInt(), 3);
}

// A failed step of a long transaction is undone alone: what came before it
// stays, the transaction goes on and commits.
TEST_F(ConnectionTest, SavepointsUndoOneStepOfATransaction)
{
    const QString file = createDb(QStringLiteral("DEMO"), QString::fromLatin1(kArticulos));
    Connection c = openDemo();
    // The subquery sorts the ids before they are joined, so that the rows can be compared as one
    // text.
    const auto filas = [&] {
        return scalar(file, QStringLiteral("SELECT group_concat(IDARTICULO) FROM (SELECT IDARTICULO FROM ARTICULOS ORDER BY 1)"))
            .toString();
    };
    const auto inserta = [&](const char* id) {
        c.Execute(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO) VALUES ('%1')").arg(QLatin1String(id)));
    };
    // A savepoint needs a transaction around it; without one it fails just as CommitTrans does.
    EXPECT_EQ(errorOf([&] { c.SaveTrans(QStringLiteral("paso")); }).Number, vb::hresult(0x8004D00E));
    c.BeginTrans();
    // The name is checked: text that would end the statement and start another is refused with
    // 3001. The transaction stays usable, as the inserts that follow show.
    EXPECT_EQ(errorOf([&] { c.SaveTrans(QStringLiteral("paso; DROP TABLE ARTICULOS")); }).Number, 3001);
    inserta("B1");
    c.SaveTrans(QStringLiteral("paso"));
    inserta("B2");
    // The failed insert does not end the transaction. Going back to paso then removes B2, made
    // after the point, and keeps B1, made before it.
    EXPECT_EQ(errorOf([&] { inserta("A1"); }).NativeError, 2627);
    c.RollbackTransTo(QStringLiteral("paso"));
    inserta("B3");
    // Releasing forgets the point without undoing anything, so B3 stays. The name is then free for
    // the later steps.
    c.ReleaseTrans(QStringLiteral("paso"));
    // Nested points: undoing the outer one undoes the inner one's work too,
    // and the outer point stays for another undo.
    c.SaveTrans(QStringLiteral("afuera"));
    inserta("B4");
    c.SaveTrans(QStringLiteral("adentro"));
    inserta("B5");
    // Removes B4 and B5, and with them the point adentro, which was set after afuera. The second
    // return to afuera removes B6 alone.
    c.RollbackTransTo(QStringLiteral("afuera"));
    inserta("B6");
    c.RollbackTransTo(QStringLiteral("afuera"));
    c.ReleaseTrans(QStringLiteral("afuera"));
    c.CommitTrans();
    // What remains is the two initial rows, B1 from before the first point and B3 from after its
    // undo.
    EXPECT_EQ(filas(), QStringLiteral("A1,A2,B1,B3"));

    // Savepoints are operations of the fault plan; a lost connection loses the transaction.
    c.BeginTrans();
    inserta("C1");
    // The last argument names the kind of operation that is to fail, here the setting of a
    // savepoint. The loss closes the connection, and C1, inserted but not committed, never reaches
    // the file.
    c.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::Savepoint);
    EXPECT_EQ(errorOf([&] { c.SaveTrans(QStringLiteral("paso")); }).NativeError, 11);
    EXPECT_EQ(c.State(), adStateClosed);
    EXPECT_EQ(filas(), QStringLiteral("A1,A2,B1,B3"));
}

TEST_F(ConnectionTest, StatementLogKeepsTheCallersText)
{
    createDb(QStringLiteral("DEMO"), QString::fromLatin1(kArticulos));
    Connection c = openDemo();
    // Two statements in one text make one entry of the log, exactly as the caller wrote it.
    const QString batch = QStringLiteral("UPDATE ARTICULOS SET STOCK = 1 WHERE IDARTICULO = 'A1';UPDATE ARTICULOS SET STOCK = 2");
    c.Execute(batch);
    Recordset rs;
    // Text opened by a Recordset goes to the log of its connection. The doubled quote and the
    // comment marks inside the literal must come out untouched.
    rs.Open(QStringLiteral("SELECT * FROM ARTICULOS WHERE DESCRIPCION = 'O''Brien -- /*'"), c, adOpenDynamic, adLockOptimistic);
    // Its error does not matter here: the point is that a statement that fails is logged too.
    errorOf([&] { c.Execute(QStringLiteral("SELECT * FROM NADA")); });
    c.Close();
    // Closing and reopening neither empties the log nor adds to it; only clearStatementLog empties
    // it.
    c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DEMO")));
    c.Execute(QStringLiteral("SELECT 1"));
    EXPECT_EQ(c.statementLog(),
              (QStringList{batch, QStringLiteral("SELECT * FROM ARTICULOS WHERE DESCRIPCION = 'O''Brien -- /*'"),
                           QStringLiteral("SELECT * FROM NADA"), QStringLiteral("SELECT 1")}));
    c.clearStatementLog();
    EXPECT_TRUE(c.statementLog().isEmpty());
}

TEST_F(ConnectionTest, FaultPlanFailsChosenOperations)
{
    createDb(QStringLiteral("DEMO"), QString::fromLatin1(kArticulos));
    Connection c = openDemo();

    // The 2nd operation from now fails with a duplicate key; the connection stays usable.
    c.faults().failAt(2, FaultPlan::duplicateKey(QStringLiteral("ARTICULOS")));
    // First operation, which passes. The INSERT is the second and fails although X is no
    // duplicate, so the error comes from the plan; the count of 2 further down shows that the row
    // was not inserted.
    c.Execute(QStringLiteral("SELECT 1"));
    vb::ErrInfo e = errorOf([&] { c.Execute(QStringLiteral("INSERT INTO ARTICULOS (IDARTICULO) VALUES ('X')")); });
    EXPECT_EQ(e.NativeError, 2627);
    EXPECT_EQ(c.errors().Count(), 1);
    EXPECT_EQ(c.State(), adStateOpen);
    c.Execute(QStringLiteral("SELECT 1"));
    // A fault meant for one operation is spent once it has happened, and the plan is no longer
    // armed.
    EXPECT_FALSE(c.faults().armed());
    EXPECT_EQ(c.Execute(QStringLiteral("SELECT COUNT(*) AS N FROM ARTICULOS"))("N").Value().toInt(), 2);

    // A lost connection closes it: the next statement needs a reopen.
    c.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::Execute);
    e = errorOf([&] { c.Execute(QStringLiteral("SELECT 1")); });
    EXPECT_EQ(e.NativeError, 11);
    EXPECT_EQ(c.errors()[0].NativeError, 11);
    EXPECT_EQ(c.State(), adStateClosed);
    // From here on the error is the connection's own, ObjectClosed, and not the plan's.
    EXPECT_EQ(errorOf([&] { c.Execute(QStringLiteral("SELECT 1")); }).Number, err::ObjectClosed);
    c.Close();   // closing what was lost is harmless, as the suite's reconnection expects

    // The server stays down for three operations (opens included), then answers.
    c.faults().failRange(1, 3, FaultPlan::lostConnection());
    // The three attempts use up operations 1 to 3 of the range, since a failed Open counts as
    // well; the fourth, after the loop, goes through.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(errorOf([&] { c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DEMO"))); }).NativeError, 11);
        EXPECT_EQ(c.State(), adStateClosed);
    }
    c.Open(sqlOleDb(QStringLiteral("(sqlite)"), QStringLiteral("DEMO")));
    EXPECT_EQ(c.State(), adStateOpen);

    // From the 2nd on, everything fails until the plan is cleared.
    c.faults().failFrom(2, FaultPlan::timeout());
    // Operation 1 passes and the four in the loop time out. A time-out leaves the connection open,
    // so once the plan is cleared the next statement works without a reopening.
    c.Execute(QStringLiteral("SELECT 1"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(errorOf([&] { c.Execute(QStringLiteral("SELECT 1")); }).Number, vb::hresult(0x80040E31));
    c.faults().clear();
    c.Execute(QStringLiteral("SELECT 1"));
}

TEST_F(ConnectionTest, LostConnectionInATransactionLosesTheTransaction)
{
    const QString file = createDb(QStringLiteral("DEMO"), QString::fromLatin1(kArticulos));
    Connection c = openDemo();
    c.BeginTrans();
    c.Execute(QStringLiteral("DELETE FROM ARTICULOS"));
    c.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::CommitTrans);
    EXPECT_EQ(errorOf([&] { c.CommitTrans(); }).NativeError, 11);
    // The loss struck at the commit itself, so the DELETE was never made permanent and both rows
    // are still there.
    EXPECT_EQ(scalar(file, QStringLiteral("SELECT COUNT(*) FROM ARTICULOS")).toInt(), 2);
}

// The connection remembers a transaction lost with its session until its
// owner ends it, opens or closes the connection; a loss outside a
// transaction loses none.
TEST_F(ConnectionTest, ATransactionLostWithTheSessionIsKnownUntilItsOwnerEndsIt)
{
    createDb(QStringLiteral("DEMO"), QString::fromLatin1(kArticulos));
    // Each case opens a transaction or none, suffers the same loss and then does what its owner
    // would do; perdida is what TransactionLost() must say between the two.
    struct Caso {
        const char* nombre;
        std::function<void(Connection&)> abre;     // the transaction, if any
        std::function<void(Connection&)> termina;  // what the owner does after the loss
        bool perdida;
    };
    const auto api = [](Connection& c) { c.BeginTrans(); };
    const auto texto = [](Connection& c) { c.Execute(QStringLiteral("BEGIN TRANSACTION")); };
    // After a loss the owner's rollback or commit may raise an error, which is not what is tested
    // here. Only VbError is swallowed; any other exception still fails the test.
    const auto ignora = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const vb::VbError&) {
        }
    };
    const Caso casos[] = {
        {"rollback", api, [&](Connection& c) { ignora([&] { c.RollbackTrans(); }); }, true},
        {"commit", api, [&](Connection& c) { ignora([&] { c.CommitTrans(); }); }, true},
        {"text, close", texto, [](Connection& c) { c.Close(); }, true},
        {"open", api, [](Connection& c) { c.Open(); }, true},
        {"no transaction", [](Connection&) {}, [](Connection& c) { c.Open(); }, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        Connection c = openDemo();
        k.abre(c);
        // Armed only after abre has run: BEGIN TRANSACTION sent as text goes through Execute too
        // and would otherwise use up the fault meant for the DELETE.
        c.faults().failAt(1, FaultPlan::lostConnection(), FaultPlan::Op::Execute);
        ignora([&] { c.Execute(QStringLiteral("DELETE FROM ARTICULOS")); });
        EXPECT_EQ(c.State(), adStateClosed);
        EXPECT_EQ(c.TransactionLost(), k.perdida);
        k.termina(c);
        // However the owner ends it, the mark must be gone, or a later transaction on the same
        // connection would be taken for lost.
        EXPECT_FALSE(c.TransactionLost());
    }
}

TEST_F(ConnectionTest, OpenSchemaTablesAndColumns)
{
    createDb(QStringLiteral("DEMO"), QString::fromLatin1(kArticulos)
                                         + QStringLiteral("CREATE TABLE MOVS (ID INTEGER PRIMARY KEY, FECHA DATETIME NOT NULL, "
                                                          "CANT NUMERIC(18,4), OK BIT, NOTA TEXT, C CHAR(3));"
                                                          "CREATE VIEW V_ART AS SELECT IDARTICULO FROM ARTICULOS;"));
    Connection c = openDemo();
    Recordset t = c.OpenSchema(adSchemaTables);
    QStringList names;
    for (; !t.Eof(); t.MoveNext())
        names << t("TABLE_NAME").Value().toString() + QLatin1Char('/') + t("TABLE_TYPE").Value().toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("ARTICULOS/TABLE"), QStringLiteral("MOVS/TABLE"), QStringLiteral("V_ART/VIEW")}));

    // The restrictions go by position: database, schema and table. An empty QVariant leaves its
    // position unrestricted, and names match without regard to case, so movs finds MOVS.
    Recordset cols = c.OpenSchema(adSchemaColumns, {QStringLiteral("demo"), QVariant(), QStringLiteral("movs")});
    // ID is not nullable although only PRIMARY KEY says so. Only character columns have a length,
    // 3 for CHAR(3) and 2147483647 for TEXT; the others give a null.
    struct Expect {
        const char* name;
        int type;
        QVariant length;
        bool nullable;
    } expect[] = {
        {"ID", adInteger, QVariant(), false},        {"FECHA", adDBTimeStamp, QVariant(), false},
        {"CANT", adNumeric, QVariant(), true},       {"OK", adBoolean, QVariant(), true},
        {"NOTA", adLongVarChar, 2147483647, true},   {"C", adChar, 3, true},
    };
    int i = 0;
    for (; !cols.Eof(); cols.MoveNext(), ++i) {
        // Stops before expect is read past its six entries if extra columns come back; the check
        // of i after the loop catches missing ones.
        ASSERT_LT(i, 6);
        EXPECT_EQ(cols("TABLE_NAME").Value().toString(), QStringLiteral("MOVS"));
        EXPECT_EQ(cols("COLUMN_NAME").Value().toString(), QString::fromLatin1(expect[i].name));
        EXPECT_EQ(cols("DATA_TYPE").Value().toInt(), expect[i].type) << expect[i].name;
        EXPECT_EQ(cols("CHARACTER_MAXIMUM_LENGTH").Value(), expect[i].length) << expect[i].name;
        EXPECT_EQ(cols("IS_NULLABLE").Value().toBool(), expect[i].nullable) << expect[i].name;
        EXPECT_EQ(cols("ORDINAL_POSITION").Value().toInt(), i + 1);
    }
    EXPECT_EQ(i, 6);
    // Another database's name gives an empty result and not an error.
    Recordset other = c.OpenSchema(adSchemaColumns, {QStringLiteral("OTRA"), QVariant(), QStringLiteral("MOVS")});
    EXPECT_TRUE(other.Eof());
    Recordset cant = c.OpenSchema(adSchemaColumns, {QVariant(), QVariant(), QStringLiteral("MOVS")});
    // The filter's comparison ignores case as well and leaves CANT as the current row, whose
    // NUMERIC(18,4) gives precision 18 and scale 4.
    cant.setFilter(QStringLiteral("COLUMN_NAME = 'cant'"));
    EXPECT_EQ(cant("NUMERIC_PRECISION").Value().toInt(), 18);
    EXPECT_EQ(cant("NUMERIC_SCALE").Value().toInt(), 4);

    // A table whose name holds a dot is that table, not a table of a database.
    c.Execute(QStringLiteral("CREATE TABLE [x.y] ([a.b] INT)"));
    Recordset dotted = c.OpenSchema(adSchemaColumns, {QVariant(), QVariant(), QStringLiteral("x.y")});
    ASSERT_FALSE(dotted.Eof());
    EXPECT_EQ(dotted("TABLE_NAME").Value().toString(), QStringLiteral("x.y"));
    EXPECT_EQ(dotted("COLUMN_NAME").Value().toString(), QStringLiteral("a.b"));
}

// Values typed at sign-in come back from the string exactly as typed, and the
// mask hides all of the password whatever it holds.
TEST(ConnectionStringTest, QuotedValuesComeBackAsTyped)
{
    // Each value holds something that could break the string: a quote at either end, a separator,
    // braces, blanks at the edges, nothing at all, or text that looks like more pairs.
    const char* valores[] = {"abc", "'abc", "'", "\"", "a;b", "a\"b;c", "\"a;b\"", "{a};}b{", " lead", "trail ",
                             "x'y\"z;", "", "a=b", "Pwd=x;Server=OTRO"};
    for (const char* v : valores) {
        const QString valor = QString::fromUtf8(v);
        // The same value goes in four places with further pairs behind it, so a quoting mistake in
        // one would also spoil the fields that follow, down to the time-out.
        const QString cadena = QStringLiteral("PROVIDER=SQLOLEDB;Server=") + quoteConnectionValue(valor)
            + QStringLiteral(";Database =") + quoteConnectionValue(valor) + QStringLiteral(";UId=")
            + quoteConnectionValue(valor) + QStringLiteral(";Pwd=") + quoteConnectionValue(valor)
            + QStringLiteral(";Connect Timeout=5;");
        const ConnectionParams p = parseConnectionString(cadena);
        EXPECT_EQ(p.server, valor) << cadena.toStdString();
        EXPECT_EQ(p.database, valor) << cadena.toStdString();
        EXPECT_EQ(p.user, valor) << cadena.toStdString();
        EXPECT_EQ(p.password, valor) << cadena.toStdString();
        EXPECT_EQ(p.provider, QStringLiteral("SQLOLEDB"));
        EXPECT_EQ(p.connectionTimeout, 5) << cadena.toStdString();
        const QString oculta = vb::maskSecrets(cadena);
        // The mask has to end where the password ends. With Pwd=x;Server=OTRO as the password,
        // stopping at the first semicolon would leave Server=OTRO in sight and this ending would
        // not match.
        EXPECT_TRUE(oculta.endsWith(QStringLiteral(";Pwd=****;Connect Timeout=5;"))) << oculta.toStdString();
    }
    // A value that needs no quotes is left bare. In the next one the semicolon forces quotes
    // around it, and the quote inside is doubled.
    EXPECT_EQ(quoteConnectionValue(QStringLiteral("KELO")), QStringLiteral("KELO"));
    EXPECT_EQ(quoteConnectionValue(QStringLiteral("a\"b;c")), QStringLiteral("\"a\"\"b;c\""));
    // A string written by hand with ' quotes reads the same way.
    EXPECT_EQ(parseConnectionString(QStringLiteral("Pwd='it''s;x';UId=u;")).password, QStringLiteral("it's;x"));
}
