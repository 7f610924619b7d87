// Transactions that read and then write, on one embedded shop from two
// programs at the same moment: each takes its turn (the second waits for the
// first to end) and both commit what they read; neither is refused.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>

#include "ado_fixture.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "support/CarpetaLimitada.h"
#include "support/ProcesosHijos.h"

using namespace ado;
using namespace adotest;

namespace {

const char* const kCarpeta = "KELO_PRUEBA_CARPETA";

// Marks `marca` done for this program and waits until the other program
// marked it too, at most `ms`; false when it did not.
bool marcaYEspera(const QString& carpeta, const QString& marca, int hijo, int ms)
{
    testsupport::writeFile(carpeta + QStringLiteral("/%1-%2").arg(marca).arg(hijo), QByteArray());
    const QString otra = carpeta + QStringLiteral("/%1-%2").arg(marca).arg(1 - hijo);
    QDeadlineTimer plazo(ms);
    while (!QFile::exists(otra)) {
        if (plazo.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

class TransaccionEscrituraTest : public EmbeddedTest {};

} // namespace

// Each program begins a transaction (by BeginTrans, or by the statement text
// "BEGIN TRANSACTION"), reads the next number (MAX + 1) and writes it. Both
// read before either writes unless the engine makes the second wait for the
// first (the write lock taken when the transaction begins): the one that
// begins first is let go on after a while without the other's read. Before,
// the second writer was refused at once with "Los datos están en uso ...",
// long before its wait for the lock could run out.
TEST_F(TransaccionEscrituraTest, DosProgramasLeenYGrabanALaVezSinQueNingunoSeaRechazado)
{
    const struct {
        const char* forma;
        bool porTexto;
    } formas[] = {{"BeginTrans", false}, {"BEGIN TRANSACTION", true}};
    if (const int hijo = testsupport::NumeroDeHijo(); hijo >= 0) {
        const QString carpeta = qEnvironmentVariable(kCarpeta);
        qputenv("KELO_DATADIR", QFile::encodeName(carpeta));
        // The wait for the other's lock is never what ends a turn here.
        SqliteEngine::setBusyTimeoutMs(120000);
        testsupport::Largada();
        for (const auto& f : formas) {
            SCOPED_TRACE(f.forma);
            Connection c = openDemo();
            if (f.porTexto)
                c.Execute(QStringLiteral("BEGIN TRANSACTION"));
            else
                c.BeginTrans();
            Recordset rs = openSnapshot(c, QStringLiteral("SELECT ISNULL(MAX(N), 0) + 1 AS N FROM NUMEROS"));
            const int n = rs(QStringLiteral("N")).Value().toInt();
            rs.Close();
            // Both have read, or the other is waiting for this one's turn.
            marcaYEspera(carpeta, QStringLiteral("leido-%1").arg(int(f.porTexto)), hijo, 2000);
            c.Execute(QStringLiteral("INSERT INTO NUMEROS (N, PROGRAMA) VALUES (%1, %2)").arg(n).arg(hijo));
            if (f.porTexto)
                c.Execute(QStringLiteral("COMMIT TRANSACTION"));
            else
                c.CommitTrans();
            EXPECT_EQ(c.errors().Count(), 0);
            c.Close();
        }
        return;
    }
    const QString archivo = createDb(QStringLiteral("DEMO"),
                                     QStringLiteral("CREATE TABLE NUMEROS (N INTEGER PRIMARY KEY, PROGRAMA INTEGER);"));
    testsupport::CorreEnHijos(2, {{QString::fromLatin1(kCarpeta), dataDir()}});
    EXPECT_EQ(scalar(archivo, QStringLiteral("SELECT group_concat(N, ',') FROM (SELECT N FROM NUMEROS ORDER BY N)")),
              QVariant(QStringLiteral("1,2,3,4")));
    EXPECT_EQ(scalar(archivo, QStringLiteral("SELECT COUNT(DISTINCT PROGRAMA) FROM NUMEROS")), QVariant(2LL));
}

// A transaction begun while the session holds one (a routine of this program
// that began one and has not ended it): refused in the user's words, and the
// open one goes on as it was, to be committed by its owner.
TEST_F(TransaccionEscrituraTest, UnaTransaccionDentroDeOtraSeRechazaEnCastellanoYLaAbiertaSigue)
{
    const QString archivo = createDb(QStringLiteral("DEMO"), QStringLiteral("CREATE TABLE NUMEROS (N INTEGER PRIMARY KEY);"));
    Connection c = openDemo();
    c.BeginTrans();
    c.Execute(QStringLiteral("INSERT INTO NUMEROS (N) VALUES (1)"));
    const vb::ErrInfo e = errorOf([&] { c.BeginTrans(); });
    EXPECT_EQ(e.Number, vb::hresult(0x8004D013));
    EXPECT_EQ(e.Description, QStringLiteral("Esta conexión ya tiene una transacción en curso (otra grabación o impresión "
                                            "de este programa que todavía no terminó): no se puede empezar otra hasta "
                                            "que termine."));
    ASSERT_EQ(c.errors().Count(), 1);
    EXPECT_EQ(c.errors()[0].Description, e.Description);
    c.Execute(QStringLiteral("INSERT INTO NUMEROS (N) VALUES (2)"));
    c.CommitTrans();
    EXPECT_EQ(scalar(archivo, QStringLiteral("SELECT COUNT(*) FROM NUMEROS")), QVariant(2LL));
}

// Where the shop cannot be written (a read-only medium, a file moved while
// open), a transaction that only reads begins, reads and commits as before;
// its first write says why it cannot, as a write outside a transaction does.
TEST_F(TransaccionEscrituraTest, DondeNoSePuedeGrabarUnaTransaccionQueSoloLeeSigueAndando)
{
    const QByteArray base = testsupport::readFile(
        createDb(QStringLiteral("CASO"), QStringLiteral("CREATE TABLE T (X TEXT); INSERT INTO T VALUES ('uno');")));
    testsupport::CarpetaChica chica(1024);
    if (chica.montada()) {
        ASSERT_TRUE(testsupport::writeFile(chica.file(QStringLiteral("CASO.db")), base));
        ASSERT_TRUE(chica.soloLectura());
    }
    const struct {
        const char* caso;
        bool soloLectura;   // else: moved while open
        bool porTexto;
    } casos[] = {
        {"a read-only medium", true, false},
        {"a read-only medium, begun by text", true, true},
        {"moved while open", false, false},
        {"moved while open, begun by text", false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.soloLectura && !chica.montada()) {
            std::cout << "skipped: " << c.caso << ": " << chica.porque().toStdString() << std::endl;
            continue;
        }
        testsupport::ScratchDir carpeta;
        const QString ruta = c.soloLectura ? chica.file(QStringLiteral("CASO.db")) : carpeta.file(QStringLiteral("CASO.db"));
        if (!c.soloLectura)
            ASSERT_TRUE(testsupport::writeFile(ruta, base));
        Connection cn;
        cn.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + ruta + QStringLiteral(";"));
        if (!c.soloLectura)
            ASSERT_TRUE(QFile::rename(ruta, ruta + QStringLiteral(".movida")));
        const auto empieza = [&] {
            if (c.porTexto)
                cn.Execute(QStringLiteral("BEGIN TRANSACTION"));
            else
                cn.BeginTrans();
        };
        empieza();
        EXPECT_EQ(openSnapshot(cn, QStringLiteral("SELECT X FROM T"))(QStringLiteral("X")).Value().toString(),
                  QStringLiteral("uno"));
        if (c.porTexto)
            cn.Execute(QStringLiteral("COMMIT TRANSACTION"));
        else
            cn.CommitTrans();
        empieza();
        const vb::ErrInfo e = errorOf([&] { cn.Execute(QStringLiteral("INSERT INTO T (X) VALUES ('dos')")); });
        EXPECT_EQ(e.NativeError, 3906);
        EXPECT_TRUE(e.Description.startsWith(QStringLiteral("No se puede grabar en la base de datos ")))
            << e.Description.toStdString();
        if (c.porTexto)
            cn.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
        else
            cn.RollbackTrans();
        cn.Close();
    }
}

// A statement that names the connection's own database ([DEMO].dbo.T,
// DEMO..T) reads and writes its own tables through the connection itself:
// never the same file attached once more (a second connection to it, whose
// locks wait for the first one's: a transaction that takes the write lock as
// it begins waited for itself, and one begun first could not attach it).
TEST_F(TransaccionEscrituraTest, LaBaseDeLaConexionNombradaEsLaPropia)
{
    const QString archivo = createDb(QStringLiteral("DEMO"), QStringLiteral("CREATE TABLE NUMEROS (N INTEGER PRIMARY KEY);"));
    Connection c = openDemo();
    auto* engine = dynamic_cast<SqliteEngine*>(c.engine());
    ASSERT_NE(engine, nullptr);
    const QVector<tsql::Statement> st = engine->translate(QStringLiteral("SELECT N FROM [demo].dbo.NUMEROS, DEMO..NUMEROS B"));
    ASSERT_EQ(st.size(), 1);
    EXPECT_EQ(st[0].sql, QStringLiteral("SELECT N FROM NUMEROS, NUMEROS B"));
    EXPECT_TRUE(st[0].databases.isEmpty());

    c.Execute(QStringLiteral("SELECT COUNT(*) FROM DEMO..NUMEROS"));
    c.BeginTrans();
    c.Execute(QStringLiteral("INSERT INTO DEMO..NUMEROS (N) VALUES (1)"));
    c.Execute(QStringLiteral("INSERT INTO [DEMO].DBO.NUMEROS (N) VALUES (2)"));
    c.Execute(QStringLiteral("INSERT INTO NUMEROS (N) VALUES (3)"));
    EXPECT_EQ(openSnapshot(c, QStringLiteral("SELECT COUNT(*) AS C FROM DEMO.dbo.NUMEROS"))(QStringLiteral("C")).Value().toInt(), 3);
    c.CommitTrans();
    EXPECT_EQ(scalar(archivo, QStringLiteral("SELECT COUNT(*) FROM NUMEROS")), QVariant(3LL));
}
