// The movement card and the per-warehouse panel of the query engine, on the
// real schema: exact statements from the connection's log and the rows.
#include "FichaFixture.h"

#include <QDir>

#include "platform/ado/AdoErrors.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "startup/config/Config.h"
#include "stockcard/ModosComun.h"
#include "stockcard/MotorConsulta.h"
#include "support/GrupoFingido.h"
#include "support/CajasConAccion.h"

#include <ctime>

namespace {

MotorConsulta::Entrada ficha(const QString& articulo, const QString& fecha = QString(),
                             const QString& deposito = QString(), const QString& lote = QString())
{
    MotorConsulta::Entrada e;
    e.modo = ModoFichaStock;
    e.articulo = articulo;
    e.fecha = fecha;
    e.deposito = deposito;
    e.lote = lote;
    return e;
}

QStringList fila(const ListaResultado& l, int r)
{
    QStringList t;
    for (int c = 0; c < l.CantidadColumnas(); ++c)
        t << l.Texto(r, c);
    return t;
}

QStringList panel(const MotorConsulta& m)
{
    QStringList out;
    for (const FilaPanel& f : m.Panel()) {
        QStringList c;
        for (const QString& s : f.celdas)
            c << s;
        out << c.join(QLatin1Char('|')) + QStringLiteral(" #") + QString::number(f.fondo, 16);
    }
    return out;
}

const QString kA7 = QStringLiteral("'                        7'");

} // namespace

// From a date: the opening balance before it, then every movement that is
// not cancelled, with transfers, a box of 12 and a zero line; the panel
// below. Every statement of the run, in order: what lies before the date
// comes grouped by warehouse in one statement (the opening balance and the
// panel's part), and the panel adds the card's rows instead of reading the
// movements again.
TEST_F(FichaTest, CardFromADateStartsAtTheOpeningBalance)
{
    cargaMovimientos();
    abre();
    MotorConsulta m;
    int pagina = -1;
    bool verCpte = false;
    MotorConsulta::Vista v;
    v.seleccionaPagina = [&](int p) { pagina = p; };
    v.muestraVerCpte = [&](bool b) { verCpte = b; };
    m.setVista(v);
    ASSERT_TRUE(m.Ejecuta(ficha("7", "01/01/2025")));
    EXPECT_EQ(pagina, 0);
    EXPECT_TRUE(verCpte);

    const QString cuentas = QStringLiteral("SELECT TOP 1 * FROM ma_cuentas with(nolock)  WHERE LTRIM(RTRIM(Codigo)) ='' ");
    auto motivo = [](const char* c) {
        return QStringLiteral("SELECT TOP 1 * FROM v_ta_motivostock with(nolock)  WHERE LTRIM(RTRIM(IdMotivoStock)) ='")
               + QString::fromLatin1(c) + QStringLiteral("' ");
    };
    const QStringList esperado = {
        "SELECT TOP 1 * FROM TA_USUARIOS with(nolock)  WHERE LTRIM(RTRIM(NOMBRE)) ='ANA' ",
        "SELECT IDDEPOSITO, sum(cantidadud) as cantidad, SUM(CASE WHEN ANULADO = 0 THEN CANTIDADUD END) AS STOCK, "
        "COUNT(CASE WHEN ANULADO = 0 THEN 1 END) AS MOVIMIENTOS FROM V_MV_STOCK WHERE IDARTICULO = " + kA7
            + " and (Anulado=0 or Anulado is null) and fecha < '2025-01-01' GROUP BY IDDEPOSITO",
        "SELECT * FROM V_MV_STOCK WHERE IDARTICULO = " + kA7
            + " and (Anulado=0 or Anulado is null) and fecha >= '2025-01-01' ORDER BY FECHA",
        // Each distinct supplier and reason is read once per run.
        cuentas, motivo("1"), motivo("5"), motivo(""),
        "SELECT TOP 1 * FROM V_MA_ARTICULOS with(nolock)  WHERE LTRIM(RTRIM(IDARTICULO)) ='7' ",
        "SELECT SUM(PENDIENTE) AS STOCK FROM VT_V_MV_Insumos_RepartoPendiente WHERE idArticulo = " + kA7
            + " and ( TC <> 'CB' and TC <> 'CBCT' and TC <> 'CBFP' and TC <> 'NC' and TC <> 'NCFP')    GROUP BY "
              "IDARTICULO ",
    };
    EXPECT_EQ(log(), esperado);

    const ListaResultado& l = m.Lista1();
    ASSERT_EQ(l.CantidadColumnas(), 18);
    EXPECT_EQ(l.columna(0).titulo, "Fecha");
    EXPECT_EQ(l.columna(2).titulo, "Número");
    EXPECT_EQ(l.columna(13).titulo, "Depósito");
    EXPECT_EQ(l.columna(17).titulo, "Bl/Pq");
    EXPECT_EQ(l.columna(11).letras, 20);
    ASSERT_EQ(l.CantidadFilas(), 5);   // the line before the date and the cancelled one are left out
    // Fecha|Cpte.|Número|Entradas|Salidas|Saldo|UD|Importe|Lote|Serie|Cuenta|Nombre|UNeg|Dep|Motivo|Org/Dest|Origen|Bl
    EXPECT_EQ(fila(l, 0).join('|'), "10/01/2025|FC|000200000123B||3|7|UN|250,00|L1||||1|1|1 VENTA||NP 0002000000045|");
    EXPECT_EQ(fila(l, 1).join('|'), "12/01/2025 10:00:00|TR|0001000000007||2|5|UN|0,00||||||1|5 TRANSFERENCIA|Dest. 2| |");
    EXPECT_EQ(fila(l, 2).join('|'), "12/01/2025 11:00:00|TR|0001000000007|2||7|UN|0,00||||||2|5 TRANSFERENCIA|Org. 1| |");
    EXPECT_EQ(fila(l, 3).join('|'), "20/01/2025|FP|000300000009A|1||19|cj | 12|1200,00||||||1| || |1");
    EXPECT_EQ(fila(l, 4).join('|'), "25/01/2025|AJ|0001000000002||0|17,5|un|0,00|L2|||||1| || |");
    EXPECT_TRUE(l.EsNegrita(3, 6));    // a unit other than the base unit is bold
    EXPECT_FALSE(l.EsNegrita(4, 6));   // "un" is the base unit "UN"
    EXPECT_EQ(l.fila(0).clave, "1A");
    EXPECT_EQ(l.fila(4).clave, "5A");
    EXPECT_EQ(l.rowCount(), 5);        // handed over to the views

    EXPECT_EQ(panel(m), (QStringList{"DEPOSITO|1|SALDO|18,50|UN||| #ffff", "DEPOSITO|2|SALDO|2,00|UN||| #ffff"}));
}

// Without a date no opening statement is sent and the balance starts at 0;
// with two decimals configured every quantity and the balance carry them.
TEST_F(FichaTest, CardWithoutDateAndWithTwoDecimals)
{
    cargaMovimientos();
    ejecutaKelo({"INSERT INTO MA_CUENTAS (Codigo, Descripcion) VALUES ('Q''9', 'X')"});
    abre();
    gGlobal().gCantidadDecimales = QStringLiteral("2");
    MotorConsulta m;
    ASSERT_TRUE(m.Ejecuta(ficha(" 7 ")));
    for (const QString& s : log())
        EXPECT_FALSE(s.startsWith("SELECT sum(cantidadud)")) << s.toStdString();
    const ListaResultado& l = m.Lista1();
    ASSERT_EQ(l.CantidadFilas(), 6);
    EXPECT_EQ(fila(l, 0).mid(0, 12).join('|'), "20/12/2024|RM|0001000000011|10,00||10,00|UN|100,50|L1||P001|DISTRIBUIDORA NORTE S.A.");
    EXPECT_EQ(fila(l, 1).mid(3, 3).join('|'), "|3,00|7,00");
    EXPECT_EQ(fila(l, 3).mid(3, 3).join('|'), "2,00||7,00");
    EXPECT_EQ(fila(l, 4).mid(3, 4).join('|'), "1,00||19,00|cj | 12");
    EXPECT_EQ(fila(l, 5).mid(3, 3).join('|'), "|0,00|17,50");
}

// The panel's stock per warehouse comes from the card (its rows, and with a
// from-date the grouped statement of what lies before it), never from a
// statement of its own; whatever the filters it shows what that statement
// would: cancelled lines left out, codes that differ only in case one
// warehouse, fractions summed as the database sums them.
TEST_F(FichaTest, PanelFromTheCardEqualsThePerWarehouseSums)
{
    cargaMovimientos();
    const QString a9 = cod("9", 25);
    QStringList sql = {"INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('" + a9 + "', 'TE', 'UN')"};
    const struct {
        const char* deposito;
        const char* fecha;
        const char* cantidad;
        const char* lote;
        int anulado;
    } movimientos[] = {{"   3", "2024-12-01", "0.1", "L9", 0}, {"   a", "2024-12-02", "0.2", "NULL", 0},
                       {"   A", "2025-01-05", "0.7", "L9", 0},  {"   3", "2025-01-06", "-0.3", "NULL", 0},
                       {"   3", "2025-01-07", "50", "L9", 1},   {"   a", "2025-01-08", "1.05", "L9", 0},
                       {"   3", "2025-01-20", "2", "NULL", 0}};
    for (const auto& mv : movimientos)
        sql << QStringLiteral("INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, "
                              "CANTIDADUD, IDUNIDAD, NROLOTE, ANULADO) VALUES ('%1', '%2', '%3 00:00:00', 'AJ', "
                              "'0001000000001', %4, %4, 'UN', %5, %6)")
                   .arg(a9, QLatin1String(mv.deposito), QLatin1String(mv.fecha), QLatin1String(mv.cantidad),
                        QLatin1String(mv.lote) == QLatin1String("NULL") ? QStringLiteral("NULL")
                                                                        : "'" + QLatin1String(mv.lote) + "'")
                   .arg(mv.anulado);
    ejecutaKelo(sql);
    abre();
    const struct {
        const char* articulo;
        const char* fecha;
        const char* deposito;
        const char* lote;
    } casos[] = {{"9", "", "", ""},      {"9", "01/01/2025", "", ""},  {"9", "06/01/2025", "", "L9"},
                 {"9", "", "a", ""},     {"9", "10/01/2025", "3", ""}, {"7", "", "", ""},
                 {"7", "11/01/2025", "", "L1"}, {"9", "01/02/2025", "", ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.articulo) + " " + c.fecha + " " + c.deposito + " " + c.lote);
        MotorConsulta m;
        gDB().gCnn.clearStatementLog();
        ASSERT_TRUE(m.Ejecuta(ficha(QLatin1String(c.articulo), QLatin1String(c.fecha), QLatin1String(c.deposito),
                                    QLatin1String(c.lote))));
        for (const QString& s : log())
            EXPECT_FALSE(s.startsWith("SELECT IDDEPOSITO,SUM(CANTIDADUD)")) << s.toStdString();
        // What the panel's own statement gives.
        const MotorConsulta::Valores& v = m.UltimosValores();
        ado::Recordset rs;
        rs.Open("SELECT IDDEPOSITO,SUM(CANTIDADUD) AS STOCK FROM V_MV_STOCK WHERE " + v.FiltroArticulo
                    + " and  ANULADO = 0 " + v.FiltroDeposito + v.FiltroLote + "  GROUP BY IDDEPOSITO ORDER BY IDDEPOSITO",
                gDB().gCnn);
        QStringList esperado;
        for (; !rs.Eof(); rs.MoveNext())
            esperado << "DEPOSITO|" + rs("IDDEPOSITO").Value().toString().trimmed() + "|SALDO|"
                            + FmtMoneda(gUtiles().SinNuloTexto(rs("STOCK").Value()).trimmed(), -1, false, 0)
                            + "|UN||| #ffff";
        if (esperado.isEmpty())
            esperado << "||||||| #-1";   // the single empty row
        EXPECT_EQ(panel(m), esperado);
    }
}

// A warehouse restricts the opening balance, the movements and the panel; a
// lot restricts the opening balance and the movements and the panel's
// warehouse rows. Typed text reaches SQL with its apostrophes doubled.
TEST_F(FichaTest, WarehouseAndLotFiltersAndQuotedText)
{
    cargaMovimientos();
    abre();
    MotorConsulta m;
    ASSERT_TRUE(m.Ejecuta(ficha("7", "11/01/2025", "2")));
    QStringList l = log();
    const QString antes = QStringLiteral(
        "SELECT IDDEPOSITO, sum(cantidadud) as cantidad, SUM(CASE WHEN ANULADO = 0 THEN CANTIDADUD END) AS STOCK, "
        "COUNT(CASE WHEN ANULADO = 0 THEN 1 END) AS MOVIMIENTOS FROM V_MV_STOCK WHERE IDARTICULO = ");
    EXPECT_TRUE(l.contains(antes + kA7
                           + " and (Anulado=0 or Anulado is null) and fecha < '2025-01-11' and IdDeposito = '   2' GROUP "
                             "BY IDDEPOSITO"));
    EXPECT_TRUE(l.contains("SELECT * FROM V_MV_STOCK WHERE IDARTICULO = " + kA7
                           + " and (Anulado=0 or Anulado is null) and fecha >= '2025-01-11' and IdDeposito = '   2' "
                             "ORDER BY FECHA"));
    ASSERT_EQ(m.Lista1().CantidadFilas(), 1);
    EXPECT_EQ(m.Lista1().Texto(0, 5), "2");
    EXPECT_EQ(panel(m), QStringList{"DEPOSITO|2|SALDO|2,00|UN||| #ffff"});

    gDB().gCnn.clearStatementLog();
    ASSERT_TRUE(m.Ejecuta(ficha("7", "01/01/2025", QString(), "L1")));
    l = log();
    EXPECT_TRUE(l.contains(antes + kA7
                           + " and (Anulado=0 or Anulado is null) and fecha < '2025-01-01' and NroLote = 'L1'  GROUP BY "
                             "IDDEPOSITO"));
    ASSERT_EQ(m.Lista1().CantidadFilas(), 1);
    EXPECT_EQ(m.Lista1().Texto(0, 5), "7");   // 10 of lot L1 before the date, then 3 out
    EXPECT_EQ(panel(m), QStringList{"DEPOSITO|1|SALDO|7,00|UN||| #ffff"});

    gDB().gCnn.clearStatementLog();
    ASSERT_TRUE(m.Ejecuta(ficha("O'Brien", "2025-01-01", "x'", "A'B")));
    l = log();
    EXPECT_TRUE(l.contains("SELECT * FROM V_MV_STOCK WHERE IDARTICULO = 'O''Brien' and (Anulado=0 or Anulado is null) "
                           "and fecha >= '2025-01-01' and IdDeposito = 'x''' and NroLote = 'A''B'  ORDER BY FECHA"));
    EXPECT_TRUE(l.contains(antes + "'O''Brien' and (Anulado=0 or Anulado is null) and fecha < '2025-01-01' and "
                                   "IdDeposito = 'x''' and NroLote = 'A''B'  GROUP BY IDDEPOSITO"));
    EXPECT_EQ(m.Lista1().CantidadFilas(), 0);
    EXPECT_EQ(m.Lista1().CantidadColumnas(), 18);   // headers without rows
    EXPECT_EQ(m.Panel().size(), 1);                  // the single empty row
    EXPECT_EQ(m.Panel()[0].fondo, -1);
}

// Mode 0 without an article, and a date that is not one, are refused with the
// field's message before any statement of the card is built.
TEST_F(FichaTest, BlankArticleAndBadDateAreRefused)
{
    cargaMovimientos();
    abre();
    MotorConsulta m;
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("Debe ingresar un artículo", prompt::vbOK, prompt::vbCritical, QStringLiteral("Atención"));
        ASSERT_TRUE(m.Ejecuta(ficha("   ")));
    }
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox("La fecha ingresada es incorrecta", prompt::vbOK, prompt::vbCritical, QStringLiteral("Atención"));
        ASSERT_TRUE(m.Ejecuta(ficha("7", "31/02/2025")));
    }
    for (const QString& s : log())
        EXPECT_FALSE(s.contains("V_MV_STOCK")) << s.toStdString();
    EXPECT_EQ(m.Lista1().CantidadColumnas(), 0);
}

// A user who must not see amounts gets 0,00 in "Importe" and nothing else hidden.
TEST_F(FichaTest, HiddenAmounts)
{
    cargaMovimientos();
    abre();
    gGlobal().gUsuarioLogeado = QStringLiteral("JUAN");
    MotorConsulta m;
    ASSERT_TRUE(m.Ejecuta(ficha("7")));
    ASSERT_EQ(m.Lista1().CantidadFilas(), 6);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(m.Lista1().Texto(r, 7), "0,00");
    EXPECT_EQ(m.Lista1().Texto(0, 3), "10");
}

// A second F9 let through while the list is filling is ignored.
TEST_F(FichaTest, SecondRunWhileFillingIsIgnored)
{
    cargaMovimientos();
    abre();
    MotorConsulta m;
    int ignoradas = 0;
    QList<long> progreso;
    MotorConsulta::Vista v;
    v.filaTerminada = [&](long filas, long total) {
        progreso << filas * 100 / total;
        if (!m.Ejecuta(ficha("8")))
            ++ignoradas;
    };
    m.setVista(v);
    ASSERT_TRUE(m.Ejecuta(ficha("7")));
    EXPECT_EQ(ignoradas, 6);
    EXPECT_EQ(progreso, (QList<long>{16, 33, 50, 66, 83, 100}));
    EXPECT_EQ(m.Lista1().CantidadFilas(), 6);
    EXPECT_EQ(m.Lista1().Texto(0, 1), "RM");
    EXPECT_FALSE(m.EnCurso());
    EXPECT_TRUE(m.Ejecuta(ficha("8")));
    EXPECT_EQ(m.Lista1().CantidadFilas(), 1);
}

// One error trap covers the run: Ignore goes on with the next statement (the
// row keeps an empty cell), Abort ends the run showing nothing of it.
TEST_F(FichaTest, ErrorTrapRetryIgnoreAbort)
{
    cargaMovimientos();
    ejecutaKelo({"DROP VIEW V_MV_STOCK", "CREATE VIEW V_MV_STOCK AS SELECT * FROM MV_STOCK"});
    abre();
    // The error a missing column gives.
    QString texto;
    try {
        ado::Recordset rs;
        rs.Open("SELECT * FROM MV_STOCK", gDB().gCnn);
        rs("IdUnidadBase").Value();
    } catch (const vb::VbError& e) {
        texto = e.description();
    }
    ASSERT_FALSE(texto.isEmpty());
    MotorConsulta m;
    bool verCpte = false;
    MotorConsulta::Vista v;
    v.muestraVerCpte = [&](bool b) { verCpte = b; };
    m.setVista(v);
    {
        prompt::ScriptedPrompt sp;
        for (int i = 0; i < 6; ++i)
            sp.expectMsgBox(texto, prompt::vbIgnore, prompt::vbAbortRetryIgnore + prompt::vbCritical);
        ASSERT_TRUE(m.Ejecuta(ficha("7")));
    }
    ASSERT_EQ(m.Lista1().CantidadFilas(), 6);
    EXPECT_EQ(m.Lista1().Texto(0, 6), "");
    EXPECT_EQ(m.Lista1().Texto(0, 7), "100,50");
    EXPECT_EQ(m.Panel().size(), 2);
    EXPECT_TRUE(verCpte);

    verCpte = false;
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(texto, prompt::vbAbort, prompt::vbAbortRetryIgnore + prompt::vbCritical);
        ASSERT_TRUE(m.Ejecuta(ficha("7")));
    }
    // Nothing of the run left is shown: the list and panel of the previous run stay.
    ASSERT_EQ(m.Lista1().CantidadFilas(), 6);
    EXPECT_EQ(m.Lista1().rowCount(), 6);
    EXPECT_EQ(m.Lista1().Texto(0, 7), "100,50");
    EXPECT_TRUE(m.Dejada());
    EXPECT_EQ(m.Panel().size(), 2);
    EXPECT_FALSE(verCpte);                       // the after-step row is skipped
}

using testsupport::CajasConAccion;

// Memory the machine's limits refuse to the card's rows part way through
// its list (once the read was stored, a chunk of the rows' texts) is told in
// the run's box with the words of a refused read, as at its start, with
// Retry and Cancel only. The list and panel of the last run were let go
// first (the refusal, with them still held, was tried again once), so Cancel
// ends the run with no list nor panel, never a part of the new list. Retry
// once there is room again
// goes on with the row that was refused, and the card comes whole, its
// panel too.
TEST_F(FichaTest, MemoryRefusedPartWayThroughTheListIsToldInTheRunsBox)
{
    cargaMovimientos();
    // Some 6,000 movements of article 7: past the chunks taken from the heap.
    ejecutaKelo({"INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, "
                 "IDUNIDAD, PRECIOVENTA, NROLOTE, CUENTAPROVEEDOR, UNEGOCIO, ANULADO) "
                 "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 6000) "
                 "SELECT '" + cod("7", 25) + "', '   1', strftime('%Y-%m-%d %H:%M:%S', '2025-02-01', '+' || n || "
                 "' minutes'), 'RM', printf('0001%09d', n), 1, 1, 'UN', 10, 'L1', 'P001', '   1', 0 FROM k"});
    abre();
    long leidas = 0;
    std::function<void()> trasFila;
    MotorConsulta::Vista v;
    v.filaTerminada = [&](long filas, long) {
        leidas = filas;
        if (trasFila)
            trasFila();
    };
    MotorConsulta m;
    m.setVista(v);
    ASSERT_TRUE(m.Ejecuta(ficha("7")));
    const int total = m.Lista1().CantidadFilas();
    ASSERT_GT(total, 6000);
    QList<QStringList> filas;
    for (int r = 0; r < total; ++r)
        filas << fila(m.Lista1(), r);
    const QStringList elPanel = panel(m);

    // Engines of their own: a list filled once keeps its room for the next fill.
    testsupport::GrupoFingido grupo;
    // The room goes once the read is stored and the first rows listed.
    trasFila = [&] {
        if (leidas == 10)
            grupo.sinHolgura();
    };
    const QString texto = ado::outOfMemory().Description;
    MotorConsulta anulado;
    anulado.setVista(v);
    ASSERT_TRUE(anulado.Ejecuta(ficha("8")));
    const QStringList panelAnterior = panel(anulado);
    ASSERT_NE(panelAnterior, elPanel);
    QList<QStringList> filasAnteriores;
    for (int r = 0; r < anulado.Lista1().CantidadFilas(); ++r)
        filasAnteriores << fila(anulado.Lista1(), r);
    ASSERT_FALSE(filasAnteriores.isEmpty());
    grupo.conHolgura();
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(texto, prompt::vbCancel, prompt::vbRetryCancel + prompt::vbCritical + prompt::vbDefaultButton2);
        ASSERT_TRUE(anulado.Ejecuta(ficha("7")));
        EXPECT_TRUE(sp.verify());
    }
    EXPECT_GT(leidas, 10);
    EXPECT_TRUE(anulado.Dejada());
    EXPECT_EQ(anulado.Lista1().CantidadFilas(), 0);
    EXPECT_EQ(anulado.Lista1().rowCount(), 0);
    EXPECT_EQ(anulado.Lista1().CantidadColumnas(), 18);
    EXPECT_EQ(panel(anulado), QStringList());
    EXPECT_FALSE(anulado.EnCurso());
    int distintas = 0;

    grupo.conHolgura();
    MotorConsulta reintentado;
    reintentado.setVista(v);
    {
        CajasConAccion sp;
        sp.antes = [&] { grupo.conHolgura(); };
        sp.expectMsgBox(texto, prompt::vbRetry, prompt::vbRetryCancel + prompt::vbCritical + prompt::vbDefaultButton2);
        ASSERT_TRUE(reintentado.Ejecuta(ficha("7")));
        EXPECT_TRUE(sp.verify());
    }
    ASSERT_EQ(reintentado.Lista1().CantidadFilas(), total);
    EXPECT_EQ(reintentado.Lista1().rowCount(), total);
    distintas = 0;
    for (int r = 0; r < total; ++r)
        distintas += fila(reintentado.Lista1(), r) != filas.at(r);
    EXPECT_EQ(distintas, 0);
    EXPECT_EQ(panel(reintentado), elPanel);
}

// The size/colour view: three more columns decoded from the child code.
TEST_F(FichaTest, SizeAndColourColumns)
{
    const QString padre = QStringLiteral("REM");
    ejecutaKelo({
        "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('REM', 'REMERA', 'UN')",
        "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, TalleDefault) VALUES ('REM|M|001|002', "
        "'REMERA M 38 ROJO', 'UN', '001')",
        "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('REM|F|009', 'REMERA MAL', 'UN')",
        "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, DESCRIPCION) VALUES ('TALLE_ART_38', ' 38 ', '"
            + cod("001", 25) + "')",
        "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, DESCRIPCION) VALUES ('COLOR_ART_ROJO', 'ROJO', '"
            + cod("002", 25) + "')",
        "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD) "
        "VALUES ('REM|M|001|002', '   1', '2025-02-01 00:00:00', 'RM', '0001000000001', 5, 5, 'UN')",
        "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD) "
        "VALUES ('REM|F|009', '   1', '2025-02-02 00:00:00', 'RM', '0001000000002', 1, 1, 'UN')",
    });
    abre();
    MotorConsulta::Entrada e = ficha(padre);
    e.hayTalles = true;
    MotorConsulta m;
    ASSERT_TRUE(m.Ejecuta(e));
    EXPECT_TRUE(log().contains("SELECT * FROM VT_V_MV_STOCK_CodigoPadre_TalleColor WHERE IDARTICULO = 'REM' and "
                               "(Anulado=0 or Anulado is null) ORDER BY FECHA"));
    EXPECT_TRUE(log().contains("SELECT * FROM TA_CONFIGURACION WHERE LEFT(CLAVE,10) ='TALLE_ART_' AND DESCRIPCION = '"
                               + cod("001", 25) + "'"));
    const ListaResultado& l = m.Lista1();
    ASSERT_EQ(l.CantidadColumnas(), 21);
    EXPECT_EQ(l.columna(18).titulo, "S");
    EXPECT_EQ(l.columna(20).titulo, "Color");
    ASSERT_EQ(l.CantidadFilas(), 2);
    EXPECT_EQ(fila(l, 0).mid(18).join('|'), "M|38|ROJO");
    EXPECT_EQ(fila(l, 1).mid(18).join('|'), "||");   // a code of three parts
    EXPECT_EQ(fila(l, 1).size(), 21);
}

// A shared supplier's article gets the green row of the special warehouse read
// on the group server; the pending distribution row comes last. The shared
// connection is not touched, and no password reaches its log.
TEST_F(FichaTest, SpecialWarehouseAndDistributionRows)
{
    cargaMovimientos();
    const QString a7 = cod("7", 25);
    creaGrupo({
        "INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, CANTIDADUD, IDUNIDAD) "
        "VALUES ('" + a7 + "', '   9', '2025-01-01 00:00:00', 'RM', '0001000000001', 12.5, 12.5, 'UN')",
        "INSERT INTO V_MV_RESERVAS (IDARTICULO, IDDEPOSITO, CANTIDAD) VALUES ('" + a7 + "', '   9', 3)",
        "INSERT INTO V_MV_RESERVAS (IDARTICULO, IDDEPOSITO, CANTIDAD) VALUES ('" + a7 + "', '   9', 1.25)",
    });
    ejecutaKelo({
        "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, FECHA, REPARTO, ANULADA) VALUES ('FC', '000100000077A', "
        "'2025-01-05 00:00:00', 1, 0)",
        "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, FECHA, REPARTO, ANULADA) VALUES ('NC', '000100000078A', "
        "'2025-01-05 00:00:00', 1, 0)",
        "INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IDARTICULO, CANTIDAD, CANTIDADENTREGADA) VALUES ('FC', "
        "'000100000077A', '" + a7 + "', 5, 1)",
        "INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IDARTICULO, CANTIDAD, CANTIDADENTREGADA) VALUES ('NC', "
        "'000100000078A', '" + a7 + "', 7, 0)",
    });
    abre();
    MotorConsulta::Entrada e = ficha("7", QString(), "1");
    e.esProveedorCompartido = true;
    MotorConsulta m;
    ASSERT_TRUE(m.Ejecuta(e));
    EXPECT_EQ(panel(m), (QStringList{
                            "DEPOSITO|1|SALDO|18,50|UN||| #ffff",
                            "DEPOSITO|   9|SALDO|12,5|UN|PENDIENTE|4,25| #ff00",
                            "REPARTO||||UN|PENDIENTE|4,00| #ffff",
                        }));
    for (const QString& s : log()) {
        EXPECT_FALSE(s.contains("stk_reservas", Qt::CaseInsensitive)) << s.toStdString();
        EXPECT_FALSE(s.contains("GRUPO")) << s.toStdString();
    }
    EXPECT_EQ(gDB().gDBName, "KELO");

    // Without the shared supplier there is no green row.
    e.esProveedorCompartido = false;
    ASSERT_TRUE(m.Ejecuta(e));
    EXPECT_EQ(m.Panel().size(), 2);
}

// A lookup whose read failed gives no answer to keep: the next row with the
// same code asks again and its failure is shown again, once (the read's own
// box, never a second one about the recordset that did not open); the
// answers that did come are read once per run.
TEST_F(FichaTest, FailedLookupsAreAskedAgainAndAnswersOnce)
{
    cargaMovimientos();
    ejecutaKelo({"DROP TABLE V_TA_MOTIVOSTOCK"});
    abre();
    prompt::ScriptedPrompt sp;
    for (int i = 0; i < 5; ++i)   // each row: reasons 1, 5, 5, "" and ""
        sp.expectMsgBox(QStringLiteral("No existe la tabla o vista v_ta_motivostock en la base de datos ")
                            + QDir::toNativeSeparators(dir_.file(QStringLiteral("KELO.db"))) + QLatin1Char('.'),
                        prompt::vbAbort,
                        prompt::vbAbortRetryIgnore + prompt::vbCritical,
                        QStringLiteral("Error -2147217865 en AbrirRecordset - Aviso al operador!!!"));
    MotorConsulta m;
    ASSERT_TRUE(m.Ejecuta(ficha("7", "01/01/2025")));
    const ListaResultado& l = m.Lista1();
    ASSERT_EQ(l.CantidadFilas(), 5);
    EXPECT_EQ(l.Texto(0, 14), "1 ");
    EXPECT_EQ(l.Texto(1, 14), "5 ");
    int motivos = 0, cuentas = 0;
    for (const QString& s : log()) {
        motivos += s.contains(QStringLiteral("FROM v_ta_motivostock")) ? 1 : 0;
        cuentas += s.contains(QStringLiteral("FROM ma_cuentas")) ? 1 : 0;
    }
    EXPECT_EQ(motivos, 5);
    EXPECT_EQ(cuentas, 1);
}

// A vouchers mode (1, 2, 3, 5) shows its list on the card's page: the
// warehouse panel of an earlier card under it is cleared.
TEST_F(FichaTest, VouchersModesClearTheWarehousePanel)
{
    cargaMovimientos();
    abre();
    MotorConsulta m;
    ASSERT_TRUE(m.Ejecuta(ficha("7")));
    ASSERT_FALSE(m.Panel().isEmpty());
    for (int modo : {ModoNotasPedido, ModoPresupuestos, ModoOrdenesTrabajo, ModoOrdenesProduccion}) {
        ASSERT_TRUE(m.Ejecuta(ficha("7")));
        ASSERT_FALSE(m.Panel().isEmpty());
        MotorConsulta::Entrada e = ficha("8");
        e.modo = modo;
        ASSERT_TRUE(m.Ejecuta(e));
        EXPECT_TRUE(m.Panel().isEmpty()) << modo;
    }
}

// A stored date and time is shown as the runtime writes it, also when its
// text is put together from its day's and its time's: midnight, times seen
// on another day before, the day the runtime writes as a time alone, and in
// a zone that moves its clock, the day of the change (a time that does not
// exist that day) and the days around it.
TEST(TextosFechaTest, DatesAreWrittenAsTheRuntimeWritesThem)
{
    for (const char* zona : {"UTC", "Europe/Madrid", "America/Sao_Paulo"}) {
        const QByteArray antes = qgetenv("TZ");
        const bool habia = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zona);
        tzset();
        modos::TextosFecha textos;
        const QDate dias[] = {QDate(2024, 3, 30), QDate(2024, 3, 31), QDate(2024, 4, 1), QDate(2018, 11, 4),
                              QDate(2018, 11, 3), QDate(1899, 12, 30), QDate(2025, 7, 2)};
        const QTime horas[] = {QTime(0, 0), QTime(2, 30), QTime(8, 0), QTime(0, 30), QTime(23, 59, 59, 999),
                               QTime(9, 7, 13)};
        for (int vuelta = 0; vuelta < 2; ++vuelta)
            for (const QDate& d : dias)
                for (const QTime& h : horas) {
                    const QVariant valor(QDateTime(d, h));
                    const qint64 guardado = d.toJulianDay() * 86400000 + h.msecsSinceStartOfDay();
                    EXPECT_EQ(textos(guardado, [&] { return valor; }).toString(), gUtiles().SinNuloTexto(valor))
                        << zona << " " << qPrintable(d.toString(Qt::ISODate)) << " " << qPrintable(h.toString());
                }
        if (habia)
            qputenv("TZ", antes);
        else
            qunsetenv("TZ");
        tzset();
    }
}
