// Long vouchers (a stock count holds thousands of lines): every row of the
// print data exactly as the builder's steps make it, in order and numbered
// one after another; the rows a workstation kept from before keep their
// numbers; and the shop is not held while the rows are built: another
// program's write goes through in the middle of the build.
#include "ImpresionFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>
#include <signal.h>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"
#include "platform/ado/Engine.h"
#include "platform/ado/sqlite/ProcedureRegistry.h"
#include "printing/vouchers/ArmadoAparte.h"
#include "printing/vouchers/GeneraAuxiliarComprobantes.h"
#include "platform/prompt/Prompt.h"
#include "startup/config/ModGlobal.h"
#include "support/ProcesosHijos.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"

namespace {

const QString kFc = QStringLiteral("000100001234A");
constexpr int kLineas = 3000;

QString art(int codigo)
{
    return QString::number(codigo).rightJustified(25);
}

class ComprobanteLargo : public ImpresionTest {
protected:
    // An invoice of letter A with `lineas` items: line i sells article
    // i % 3 + 1 ("1" and "2" with supplier codes, "3" without), (i % 4 + 1)
    // units at 10 with 21 % VAT; lines 1000 ("LA"), 2000 and 2001 ("LB")
    // carry a lot whose dispatch is on file without data.
    void factura(int lineas)
    {
        cabecera(QStringLiteral("FC"), kFc, 1210.5);
        sql(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, CodigoArtProveedor) VALUES ('%1', 'a', 'P-1'), "
                           "('%2', 'b', ' P-2 ')")
                .arg(art(1), art(2)));
        sql(QStringLiteral("INSERT INTO stk_despachos (NroLote, ControladoPor, Descripcion) VALUES ('LA', '', ''), ('LB', '', '')"));
        sql(QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IdComplemento, IDARTICULO, DESCRIPCION, IDUNIDAD, "
                           "CANTIDAD, IMPORTE, importe_s_iva, AlicIVA, TOTAL, NRO_LOTE, NRO_SERIE) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "SELECT 'FC', '%2', 0, substr('                         ' || (i % 3 + 1), -25), 'Linea ' || i, 'UN', "
                           "i % 4 + 1, 10, 10, 21, (i % 4 + 1) * 10, CASE i WHEN 1000 THEN 'LA' WHEN 2000 THEN 'LB' "
                           "WHEN 2001 THEN 'LB' END, CASE WHEN i IN (1000, 2000, 2001) THEN '1' END FROM n")
                .arg(lineas)
                .arg(kFc));
    }
    static QString proveedor(int i)
    {
        return i % 3 == 0 ? QStringLiteral("P-1") : i % 3 == 1 ? QStringLiteral("P-2") : QString();
    }
    static QString lote(int i)
    {
        return i == 1000 ? QStringLiteral("LA") : i == 2000 || i == 2001 ? QStringLiteral("LB") : QString();
    }
    // The rows of the invoice, as the columns TIPO, SECCION, COLUMNA1,
    // COLUMNA2, COLUMNA4, COLUMNA6, COLUMNA8 and PIEDEPAGINA read them.
    static QStringList esperadas(int lineas)
    {
        QStringList r{"|NULL|NULL|NULL|NULL|NULL|NULL|NULL", "3|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
                      "M|Insumos - Materiales Utilizados - Productos|NULL|NULL|NULL|NULL|NULL|NULL",
                      "3|NULL|NULL|NULL|NULL|NULL|NULL|NULL"};
        QString lotes;
        long neto = 0;
        for (int i = 1; i <= lineas; ++i) {
            const int cantidad = i % 4 + 1;
            neto += cantidad * 10;
            r << QStringLiteral("IN|NULL|%1|Linea %2|%3|%4,00|%5|%6")
                     .arg(i % 3 + 1)
                     .arg(i)
                     .arg(cantidad)
                     .arg(cantidad * 10)
                     .arg(lote(i).leftJustified(50), proveedor(i));
            // A lot's dispatch row, once per text.
            if (i == 1000 || i == 2000)
                r << QStringLiteral("XX|%1 -  Orig.|NULL|NULL|NULL|NULL|NULL|NULL").arg(lote(i));
            lotes += QLatin1Char(' ') + lote(i);
        }
        r << QStringLiteral("ZZ|%1|NULL|NULL|NULL|NULL|NULL|NULL").arg(lotes.trimmed());
        r << QStringLiteral("IV|NULL|21|NULL|NULL|%1,00|NULL|NULL").arg(neto);
        return r;
    }
    static QString columnas() { return QStringLiteral("TIPO, SECCION, COLUMNA1, COLUMNA2, COLUMNA4, COLUMNA6, COLUMNA8, PIEDEPAGINA"); }

    // The dispatches read through a view that tells the test (alLeerDespacho)
    // when the build reads one.
    static void despachosVigilados();
    // The shop's own print table refuses the item row of line `linea`, and
    // tells the test (alOfrecerFila) of every row offered to it.
    static void rechazaLinea(int linea);
    // The rows of the invoice without the item row of line `linea`.
    static QStringList sinLinea(QStringList filas, int linea)
    {
        filas.removeIf([&](const QString& f) { return f.startsWith(QStringLiteral("IN|NULL|%1|Linea %2|").arg(linea % 3 + 1).arg(linea)); });
        return filas;
    }
};

// The program's own functions a view of the shop may call (registered once,
// for the whole run): what the test wants to happen when the build reads it.
std::function<void(const QString&)>& alLeerDespacho()
{
    static std::function<void(const QString&)> f;
    return f;
}

// Told of the text of every row offered to the shop's print table.
std::function<void(const QString&)>& alOfrecerFila()
{
    static std::function<void(const QString&)> f;
    return f;
}

void registraFuncionesDePrueba()
{
    static std::once_flag una;
    std::call_once(una, [] {
        ado::registerScalarFunction(QStringLiteral("PRUEBA_DESPACHO_LEIDO"), 1, [](const QVariantList& a) {
            if (alLeerDespacho())
                alLeerDespacho()(a.value(0).toString());
            return a.value(0);
        });
        ado::registerScalarFunction(QStringLiteral("PRUEBA_FILA_OFRECIDA"), 1, [](const QVariantList& a) {
            if (alOfrecerFila())
                alOfrecerFila()(a.value(0).toString());
            return QVariant(0);
        });
    });
}

const QString kRechazo = QStringLiteral("Esta tienda no acepta ese renglón");

// Another program that saves to the shop while a voucher is built (this
// test again, in a process of its own), waiting for the lock as the suite's
// programs do, for `esperaMs`.
class OtroQueGraba {
public:
    // In that process: the save (true there; false in the test itself).
    static bool esElOtro()
    {
        if (testsupport::NumeroDeHijo() < 0)
            return false;
        sqlite3* db = dbschema::openDatabase(qEnvironmentVariable(kBase), false);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> cierre(db, sqlite3_close);
        sqlite3_busy_timeout(db, qEnvironmentVariableIntValue(kEspera));
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        if (sqlite3_get_autocommit(db))
            return true;
        testsupport::writeFile(qEnvironmentVariable(kMarcas) + QStringLiteral("/empezo"), QByteArray());
        EXPECT_EQ(sqlite3_exec(db, "UPDATE TA_CONFIGURACION SET VALOR = 'otro programa' WHERE CLAVE = 'PRUEBA'; COMMIT", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        return true;
    }
    // In the test, where the build stands: starts it on the shop `base` and
    // waits until it took the lock (a build that held the shop would keep it
    // waiting) or gave up.
    void arranca(const QString& base, int esperaMs)
    {
        enTransaccion = gDB().gCnn.engine()->inTransaction();
        proceso = testsupport::ArrancaHijo(0, {{QString::fromLatin1(kBase), base},
                                               {QString::fromLatin1(kMarcas), marcas_.path()},
                                               {QString::fromLatin1(kEspera), QString::number(esperaMs)}});
        QDeadlineTimer plazo(20000);
        while (!(empezo = QFile::exists(marcas_.file(QStringLiteral("empezo")))) && proceso->state() != QProcess::NotRunning
               && !plazo.hasExpired())
            QThread::msleep(5);
    }
    // Its save went through while the build, outside any transaction, went on.
    void comprueba(const QStringList& valor)
    {
        ASSERT_TRUE(proceso) << "the build never came where the other program saves";
        EXPECT_FALSE(enTransaccion);
        EXPECT_TRUE(empezo) << "the other program could not take the lock while the voucher was being built";
        testsupport::JuzgaHijo(*proceso, QDeadlineTimer(60000), QStringLiteral("the other program"));
        EXPECT_EQ(valor, QStringList{"otro programa"});
    }
    std::unique_ptr<QProcess> proceso;
    bool empezo = false, enTransaccion = true;

private:
    static constexpr const char* kBase = "KELO_PRUEBA_BASE";
    static constexpr const char* kMarcas = "KELO_PRUEBA_MARCAS";
    static constexpr const char* kEspera = "KELO_PRUEBA_ESPERA";
    testsupport::ScratchDir marcas_;
};

} // namespace

void ComprobanteLargo::despachosVigilados()
{
    registraFuncionesDePrueba();
    for (const char* s : {"ALTER TABLE stk_despachos RENAME TO stk_despachos_datos",
                          "CREATE VIEW stk_despachos AS SELECT ID, PRUEBA_DESPACHO_LEIDO(NroLote) AS NroLote, ControladoPor, "
                          "Descripcion FROM stk_despachos_datos"})
        crudo(QString::fromLatin1(s));
}

void ComprobanteLargo::rechazaLinea(int linea)
{
    registraFuncionesDePrueba();
    crudo(QStringLiteral("CREATE TRIGGER main.prueba_rechazo BEFORE INSERT ON AUX_MV_CPTE BEGIN SELECT PRUEBA_FILA_OFRECIDA(NEW.COLUMNA2); "
                         "SELECT RAISE(ABORT, '%1') WHERE NEW.TIPO = 'IN' AND NEW.COLUMNA2 = 'Linea %2'; END")
              .arg(kRechazo)
              .arg(linea));
}

TEST_F(ComprobanteLargo, EveryRowOfALongVoucherInOrderNumberedOneAfterAnother)
{
    factura(kLineas);
    // What an earlier voucher left on this workstation, and another workstation's rows.
    sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO) VALUES ('%1', 'FC', '0009', 'IN'), "
                       "('OTRO|PUESTO', 'FC', '0009', 'IN')")
            .arg(clave()));
    imprime(QStringLiteral("FC"), kFc);

    EXPECT_EQ(filas(columnas()), esperadas(kLineas));
    // One number after another, in the order the rows were written.
    EXPECT_EQ(filas(QStringLiteral("COUNT(*), MAX(ID) - MIN(ID) + 1, MIN(ID) - (SELECT MAX(ID) FROM AUX_MV_CPTE WHERE "
                                   "IDCOMPROBANTE = '0009')")),
              QStringList{QStringLiteral("%1|%1|1").arg(kLineas + 8)});
    // The voucher-wide texts on every row.
    EXPECT_EQ(filas(QStringLiteral("DISTINCT ENCABEZADO, IMPORTEENLETRAS")),
              QStringList{".| un mil doscientos diez Pesos con 50/100"});
    // The statements are the builder's own, line by line.
    const QString l1500 = QStringLiteral(
                              "INSERT INTO AUX_MV_CPTE (Usuario,TC,IdComprobante,IdComplemento,Tipo,Columna1,Columna2,Columna3,"
                              "Columna4,Columna5,Columna6,Columna7,Columna8,Columna9,Columna10,Columna11,Columna12,Columna13,"
                              "Columna14,Columna15,CANTIDAD_ORIGEN,COLUMNA17,Columna16,PiedePagina,IDARTICULO) VALUES ('")
                          + clave() + QStringLiteral("','FC','000100001234A',0,'IN','1','Linea 1500','UN','1','10,00','10,00','10,00','")
                          + QString(50, QLatin1Char(' ')) + QStringLiteral("','','','','0','','','',0,21,'")
                          + QStringLiteral("Linea 1500").leftJustified(50) + QStringLiteral("','P-1','1')");
    EXPECT_TRUE(log().contains(l1500));
    // The other workstation's rows stay; the picture row is there; nothing of the build is left behind.
    EXPECT_EQ(consulta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE USUARIO = 'OTRO|PUESTO'")), QStringList{"1"});
    EXPECT_EQ(consulta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR WHERE IDCOMPROBANTE = '%1'").arg(kFc)), QStringList{"1"});
    EXPECT_EQ(crudo(QStringLiteral("SELECT group_concat(name) FROM temp.sqlite_master WHERE name NOT LIKE 'sqlite!_%' ESCAPE "
                                   "'!'")),
              QVariant());
    EXPECT_EQ(impresion::ArmadoAparte::actual(), nullptr);
    EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
}

// Kept rows (NoBorrar) keep their numbers and get what the later build
// writes into all of its voucher's rows; the new rows follow, numbered as the
// table numbers them: after the highest number it ever gave (AUTOINCREMENT),
// or after the highest one it holds.
TEST_F(ComprobanteLargo, KeptRowsKeepTheirNumbersAndTheNewOnesAreNumberedAsTheTableNumbers)
{
    for (const bool autoincremento : {true, false}) {
        SCOPED_TRACE(autoincremento);
        if (!autoincremento) {
            // The table as a shop may have it, made without AUTOINCREMENT.
            QString tabla = crudo(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'AUX_MV_CPTE'")).toString();
            tabla.replace(QStringLiteral(" AUTOINCREMENT"), QString());
            for (const QString& s : {QStringLiteral("DROP TABLE AUX_MV_CPTE"), tabla,
                                     QStringLiteral("CREATE INDEX IX_AUX_MV_CPTE_USUARIO ON AUX_MV_CPTE (USUARIO, TC, "
                                                    "IDCOMPROBANTE, IDCOMPLEMENTO)")})
                crudo(s);
            sql({QStringLiteral("DELETE FROM V_MV_CPTE"), QStringLiteral("DELETE FROM V_MV_CPTEINSUMOS"),
                 QStringLiteral("DELETE FROM V_MA_ARTICULOS"), QStringLiteral("DELETE FROM stk_despachos"),
                 QStringLiteral("DELETE FROM V_MV_CPTE_Observ")});
        }
        factura(1200);
        sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (ID, USUARIO, TC, IDCOMPROBANTE, TIPO) VALUES (5000, 'OTRO|PUESTO', 'FC', "
                           "'0009', 'IN')"));
        imprime(QStringLiteral("FC"), kFc);
        const QStringList primeras = filas(QStringLiteral("ID, ") + columnas());
        ASSERT_EQ(primeras.size(), esperadas(1200).size());
        EXPECT_TRUE(primeras.first().startsWith(QLatin1String("5001|")));

        observacion(QStringLiteral("FC"), kFc, QStringLiteral("EN"), QStringLiteral("Entrega en obra"));
        QString tc = QStringLiteral("FC");
        GeneraAuxiliarComprobantes(tc, kFc.left(4), kFc.mid(4, 8), kFc.mid(12, 1), QStringLiteral("0"), 3, QString(), QString(),
                                   QString(), QString(), QString(), QString(), QString(), true);
        const QStringList todas = filas(QStringLiteral("ID, ") + columnas());
        // The kept rows, with their numbers; the new ones after them, without
        // a second dispatch row for a text the voucher has.
        QStringList nuevas = esperadas(1200);
        nuevas.removeIf([](const QString& f) { return f.startsWith(QLatin1String("XX|")); });
        ASSERT_EQ(todas.size(), primeras.size() + nuevas.size());
        EXPECT_EQ(todas.mid(0, primeras.size()), primeras);
        for (int k = 0; k < nuevas.size(); ++k)
            nuevas[k].prepend(QString::number(5001 + primeras.size() + k) + QLatin1Char('|'));
        EXPECT_EQ(todas.mid(primeras.size()), nuevas);
        EXPECT_EQ(filas(QStringLiteral("DISTINCT ENCABEZADO")), QStringList{"Entrega en obra"});

        // Built again from the start: a table without AUTOINCREMENT gives the
        // numbers the deleted rows had.
        imprime(QStringLiteral("FC"), kFc);
        EXPECT_EQ(filas(QStringLiteral("MIN(ID), COUNT(*)")),
                  QStringList{QStringLiteral("%1|%2").arg(autoincremento ? 5001 + todas.size() : 5001).arg(primeras.size())});
        sql({QStringLiteral("DELETE FROM AUX_MV_CPTE"), QStringLiteral("DELETE FROM AUX_MV_CPTEQR")});
    }
}

// The build holds the shop only while it writes its rows in: halfway
// through the items of a long voucher, another program begins a write (its
// lock taken) and then completes it, while the build goes on.
TEST_F(ComprobanteLargo, AnotherProgramsWriteGoesThroughWhileALongVoucherIsBuilt)
{
    if (OtroQueGraba::esElOtro())
        return;
    factura(kLineas);
    cfg(QStringLiteral("PRUEBA"), QStringLiteral("nada"));
    // The lot of line 2000, halfway through the items.
    despachosVigilados();
    OtroQueGraba otro;
    alLeerDespacho() = [&](const QString& lote) {
        if (lote == QLatin1String("LB") && !otro.proceso)
            otro.arranca(dir_.file(QStringLiteral("demo/DEMO.db")), 30000);
    };
    struct Quita {
        ~Quita() { alLeerDespacho() = {}; }
    } quita;
    imprime(QStringLiteral("FC"), kFc);
    otro.comprueba(consulta(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'PRUEBA'")));
    // The voucher came out whole.
    EXPECT_EQ(filas(columnas()), esperadas(kLineas));
}

// A row of a long voucher refused by the shop: the build is made again
// leaving that row out, and meanwhile the shop is not held. Halfway through
// the items of the build made once the user answered, another program
// begins a save, waiting for the lock as the suite's programs do (5 s), and
// completes it.
TEST_F(ComprobanteLargo, AnotherProgramsSaveGoesThroughWhileAVoucherWithARefusedRowIsBuiltAgain)
{
    if (OtroQueGraba::esElOtro())
        return;
    factura(kLineas);
    cfg(QStringLiteral("PRUEBA"), QStringLiteral("nada"));
    despachosVigilados();
    rechazaLinea(2500);
    OtroQueGraba otro;
    bool respondida = false;
    alLeerDespacho() = [&](const QString& lote) {
        if (lote == QLatin1String("LB") && respondida && !otro.proceso)
            otro.arranca(dir_.file(QStringLiteral("demo/DEMO.db")), 5000);
    };
    struct Quita {
        ~Quita() { alLeerDespacho() = {}; }
    } quita;
    QList<testsupport::UsuarioAnteLaCaja::Caja> cajas;
    {
        testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& c) {
            cajas << c;
            respondida = true;
            return int(prompt::vbIgnore);
        });
        testsupport::CajasEnTransaccion vigia;
        imprime(QStringLiteral("FC"), kFc);
        EXPECT_EQ(vigia.abiertas, 0);
    }
    ASSERT_EQ(cajas.size(), 1);
    EXPECT_TRUE(cajas.at(0).texto.endsWith(kRechazo)) << cajas.at(0).texto.toStdString();
    otro.comprueba(consulta(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'PRUEBA'")));
    // The voucher without the refused row alone.
    EXPECT_EQ(filas(columnas()), sinLinea(esperadas(kLineas), 2500));
}

// The program killed at any moment of the print data of a voucher with a row
// the shop refuses (while the rows are built, while they are copied into the
// shop, while the refused row is sought, with the box on the screen, while
// they are copied again once the user chose Ignore): the shop keeps what it
// had, whole, and nothing of the build.
TEST_F(ComprobanteLargo, AProgramKilledAtAnyMomentOfAVoucherWithARefusedRowLeavesNothingHalfWritten)
{
    const char* const kDatos = "KELO_PRUEBA_DATOS";
    const char* const kMomento = "KELO_PRUEBA_MOMENTO";
    const char* const kMarcas = "KELO_PRUEBA_MARCAS";
    if (testsupport::NumeroDeHijo() >= 0) {
        ReiniciaInstanciasDB();
        const testsupport::EnvScope datos("KELO_DATADIR", qEnvironmentVariable(kDatos));
        testsupport::abreGDB(QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"));
        gGlobal().gClaveEquipo = QStringLiteral("PUESTO1|ANA");
        registraFuncionesDePrueba();
        const QString momento = qEnvironmentVariable(kMomento);
        bool respondida = false;
        int ofrecida = 0;
        // Killed where it stands, once it told the test where that is.
        const auto muere = [&] {
            testsupport::writeFile(qEnvironmentVariable(kMarcas) + QStringLiteral("/muere"), momento.toUtf8());
            ::kill(::getpid(), SIGKILL);
        };
        alLeerDespacho() = [&](const QString& lote) {
            if (momento == QLatin1String("armando") && lote == QLatin1String("LB"))
                muere();
        };
        alOfrecerFila() = [&](const QString& texto) {
            if ((momento == QLatin1String("copiando") && texto == QLatin1String("Linea 1500"))
                || (momento == QLatin1String("buscando") && texto == QLatin1String("Linea 2500") && ++ofrecida == 2)
                || (momento == QLatin1String("copiando de nuevo") && respondida && texto == QLatin1String("Linea 2999")))
                muere();
        };
        testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja&) {
            if (momento == QLatin1String("ante la caja"))
                muere();
            respondida = true;
            return int(prompt::vbIgnore);
        });
        imprime(QStringLiteral("FC"), kFc);
        ADD_FAILURE() << "the program was not killed " << momento.toStdString();
        return;
    }
    factura(kLineas);
    despachosVigilados();
    rechazaLinea(2500);
    // What an earlier voucher left on this workstation, another workstation's
    // rows, the voucher's picture row.
    sql({QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO) VALUES ('%1', 'FC', '0009', 'IN'), "
                        "('OTRO|PUESTO', 'FC', '0009', 'IN')")
             .arg(clave()),
         QStringLiteral("INSERT INTO AUX_MV_CPTEQR (USUARIO, TC, IDCOMPROBANTE, muestra_logo) VALUES ('OTRO|PUESTO', 'FC', '%1', "
                        "'CE')")
             .arg(kFc)});
    const auto todo = [&] {
        return consulta(QStringLiteral("SELECT * FROM AUX_MV_CPTE ORDER BY ID")) + consulta(QStringLiteral("SELECT * FROM AUX_MV_CPTEQR"))
               + consulta(QStringLiteral("SELECT name, seq FROM sqlite_sequence WHERE name LIKE 'AUX!_MV!_CPTE%' ESCAPE '!'"));
    };
    const QStringList antes = todo();
    for (const char* momento : {"armando", "copiando", "buscando", "ante la caja", "copiando de nuevo"}) {
        SCOPED_TRACE(momento);
        testsupport::ScratchDir marcas;
        const std::unique_ptr<QProcess> p = testsupport::ArrancaHijo(
            0, {{QString::fromLatin1(kDatos), dir_.path()}, {QString::fromLatin1(kMomento), QString::fromLatin1(momento)},
                {QString::fromLatin1(kMarcas), marcas.path()}});
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::CrashExit) << p->readAll().toStdString();
        EXPECT_EQ(testsupport::readFile(marcas.file(QStringLiteral("muere"))), QByteArray(momento)) << p->readAll().toStdString();
        EXPECT_EQ(crudo(QStringLiteral("PRAGMA integrity_check")), QVariant(QStringLiteral("ok")));
        EXPECT_EQ(todo(), antes);
    }
}

// A long voucher whose item row a rule moves to another complement once
// written, keeping its number under the workstation: the print would have
// that item missing (all of them, where every item is moved). Told once
// with the table's sentence, nothing written, the workstation's earlier
// row kept: a rule that moves rows (an UPDATE, an upsert) met by the build
// in the shop, and one that deletes the last item and writes it again under
// its own number, another complement, met by the copy of the build made
// apart (the engine sees the rule's row take the build row's number).
TEST_F(ComprobanteLargo, AnItemMovedToAnotherComplementIsToldWhateverTheLength)
{
    constexpr int kLargo = 2006;
    factura(kLargo);
    sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (USUARIO, TC, IDCOMPROBANTE, TIPO, COLUMNA2) VALUES ('%1', 'FC', '0009', 'IN', 'Anterior')")
            .arg(clave()));
    const QStringList antes = filas(QStringLiteral("TIPO, COLUMNA2"));
    const struct {
        const char* que;
        QString regla;
        bool aparte;   // the build made apart, the rule met by its copy
    } casos[] = {
        {"every item moved by an UPDATE",
         QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' BEGIN UPDATE AUX_MV_CPTE SET IDCOMPLEMENTO = "
                        "NEW.IDCOMPLEMENTO + 7 WHERE ID = NEW.ID; END"),
         false},
        {"the last item deleted and written again under its number",
         QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON AUX_MV_CPTE WHEN NEW.COLUMNA2 = 'Linea 2006' BEGIN DELETE FROM AUX_MV_CPTE "
                        "WHERE ID = NEW.ID; INSERT INTO AUX_MV_CPTE (ID, USUARIO, TC, IDCOMPROBANTE, IDCOMPLEMENTO, TIPO, COLUMNA2) VALUES "
                        "(NEW.ID, NEW.USUARIO, NEW.TC, NEW.IDCOMPROBANTE, NEW.IDCOMPLEMENTO + 7, NEW.TIPO, NEW.COLUMNA2); END"),
         true},
        {"every item moved by an upsert",
         QStringLiteral("CREATE TRIGGER regla AFTER INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' BEGIN INSERT INTO AUX_MV_CPTE (ID, USUARIO) "
                        "VALUES (NEW.ID, NEW.USUARIO) ON CONFLICT (ID) DO UPDATE SET IDCOMPLEMENTO = 7; END"),
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        crudo(c.regla);
        EXPECT_EQ(impresion::CaminoDeArmado() == impresion::Camino::Aparte, c.aparte);
        QList<testsupport::UsuarioAnteLaCaja::Caja> cajas;
        {
            testsupport::UsuarioAnteLaCaja usuario([&](const testsupport::UsuarioAnteLaCaja::Caja& k) {
                cajas << k;
                return int(prompt::vbOK);
            });
            testsupport::CajasEnTransaccion vigia;
            imprime(QStringLiteral("FC"), kFc);
            EXPECT_EQ(vigia.abiertas, 0);
        }
        crudo(QStringLiteral("DROP TRIGGER regla"));
        ASSERT_EQ(cajas.size(), 1);
        EXPECT_EQ(cajas.at(0).estilo, prompt::vbOKOnly + prompt::vbCritical);
        EXPECT_TRUE(cajas.at(0).texto.endsWith(
            QStringLiteral("Una regla de la tabla AUX_MV_CPTE cambió o no guardó renglones de esta impresión.")))
            << cajas.at(0).texto.toStdString();
        EXPECT_EQ(filas(QStringLiteral("TIPO, COLUMNA2")), antes);
        EXPECT_FALSE(gDB().gCnn.engine()->inTransaction());
    }
    // The rule gone, the voucher whole.
    imprime(QStringLiteral("FC"), kFc);
    EXPECT_EQ(filas(columnas()), esperadas(kLargo));
}
