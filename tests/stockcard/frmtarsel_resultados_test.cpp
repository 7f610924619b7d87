// The stock card's results as a user sees them on the window: lists sorted
// by a header click, one form for amounts in every mode, the workbook of a
// list, values the database holds that no number stands for, and the band
// and the panel's button where the layout puts them.
#include "ModosFixture.h"
#include "VentanaFixture.h"

#include <QDate>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>

#include "codesearch/BusquedaCodigo.h"
#include "grid/FlexGrid.h"
#include "platform/ado/AdoErrors.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/vb/LimitesMemoria.h"
#include "platform/vb/Text1252.h"
#include "startup/config/Config.h"
#include "support/GrupoFingido.h"
#include "support/CajasConAccion.h"
#include "support/db/BaseEmbebida.h"
#include "ui/UiContext.h"

namespace {

using Art = ModosTest::Art;

class ResultadosTest : public VentanaTest {
protected:
    void SetUp() override
    {
        VentanaTest::SetUp();
        gGlobal().gCantidadDecimales = QStringLiteral("2");
    }
    // A field as the user fills it: reached, typed over and left with Enter
    // (an empty one is only emptied).
    void escribe(int campo, const QString& texto)
    {
        QLineEdit* t = f_->txtfields[campo];
        if (texto.isEmpty()) {
            t->clear();
            return;
        }
        enfoca(campo);
        t->selectAll();
        teclea(texto);
        tecla(Qt::Key_Return);
        ASSERT_EQ(t->text(), texto);
    }
    // A mode chosen with the mouse, its fields typed, and F9.
    void corre(int modo, const QString& articulo, const QString& deposito = QString(), const QString& fecha = QString())
    {
        QTest::mouseClick(f_->Option1[modo], Qt::LeftButton, Qt::NoModifier, QPoint(6, f_->Option1[modo]->height() / 2));
        ASSERT_TRUE(f_->Option1[modo]->isChecked());
        escribe(0, articulo);
        escribe(1, deposito);
        if (!fecha.isEmpty()) {
            enfoca(2);
            teclea(QString(fecha).remove(QLatin1Char('/')));
            tecla(Qt::Key_Return);
        } else {
            f_->txtfields[2]->clear();
        }
        enfoca(3);
        tecla(Qt::Key_F9);
    }
    QTreeView* lista(int modo) const { return modo <= ModoOrdenesProduccion ? f_->ListView1 : f_->ListView2; }
};

QString cpte(const QString& numero, const QString& fecha)
{
    return "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, FECHA, CUENTA, NOMBRE, UNEGOCIO, IdDeposito, ANULADA) VALUES "
           "('NP', '" + numero + "', '" + fecha + "', 'C001', 'CLIENTE', '   1', '   1', 0)";
}

QString item(const QString& numero, const QString& articulo, const QString& cantidad, const QString& importe)
{
    return "INSERT INTO V_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, IDARTICULO, CANTIDAD, CANTIDADPREPARADA, IDUNIDAD, "
           "IMPORTE) VALUES ('NP', '" + numero + "', '" + cod(articulo, 25) + "', " + cantidad + ", 0, 'UN', "
           + importe + ")";
}

} // namespace

// A header click sorts quantities and amounts by their value and dates by
// their date, one way and then the other, in the movement card and in the
// vouchers of an article; the texts shown stay as they were.
TEST_F(ResultadosTest, HeaderClicksSortNumbersAndDatesByValue)
{
    ejecutaKelo({
        ModosTest::deposito("1", "CENTRAL"),
        ModosTest::articulo(Art{"9", "SORTEO"}),
        ModosTest::movimiento("9", "1", "2024-12-20 00:00:00", "9", "PRECIOVENTA=1500"),
        ModosTest::movimiento("9", "1", "2025-01-05 00:00:00", "4", "PRECIOVENTA=75.5"),
        ModosTest::movimiento("9", "1", "2025-02-10 00:00:00", "27", "PRECIOVENTA=9"),
        cpte("0001000000001", "2024-12-20 00:00:00"), item("0001000000001", "9", "9", "1500"),
        cpte("0001000000002", "2025-01-05 00:00:00"), item("0001000000002", "9", "4", "75.5"),
        cpte("0001000000003", "2025-02-10 00:00:00"), item("0001000000003", "9", "27", "9"),
    });
    abre();
    nuevaFicha();
    // The order flips at every click, on any column: descending first.
    const struct {
        int columna;
        QStringList descendente;
    } clics[] = {
        {3, {"27,00", "9,00", "4,00"}},                     // Entradas / Cantidad
        {6, {"1.500,00", "75,50", "9,00"}},                 // Importe
        {0, {"10/02/2025", "05/01/2025", "20/12/2024"}},    // Fecha
    };
    for (int modo : {ModoFichaStock, ModoNotasPedido}) {
        SCOPED_TRACE(modo);
        corre(modo, QStringLiteral("9"));
        QTreeView* v = f_->ListView1;
        ASSERT_EQ(v->model()->rowCount(), 3);
        for (const auto& c : clics) {
            const int columnaVista = modo == ModoFichaStock && c.columna == 6 ? 7 : c.columna;
            SCOPED_TRACE(columnaVista);
            QStringList antes = columna(v, columnaVista);
            clicEnTitulo(v, columnaVista);
            EXPECT_EQ(columna(v, columnaVista), c.descendente);
            clicEnTitulo(v, columnaVista);
            QStringList ascendente = c.descendente;
            std::reverse(ascendente.begin(), ascendente.end());
            EXPECT_EQ(columna(v, columnaVista), ascendente);
            // The same texts, only in another order.
            QStringList despues = columna(v, columnaVista);
            antes.sort();
            despues.sort();
            EXPECT_EQ(despues, antes);
        }
    }
}

using testsupport::CajasConAccion;

// A header click whose order the machine's limits refuse its memory is told
// in the card's error box with the words of memory that did not reach, with
// Retry and Cancel only: Cancel leaves the list in the order it had and its header as it was, and the
// next click sorts as that one would have; Retry, once there is room again,
// sorts it.
TEST_F(ResultadosTest, AHeaderClickWhoseOrderIsRefusedItsMemoryIsToldAndTheListKept)
{
    ejecutaKelo({
        ModosTest::deposito("1", "CENTRAL"),
        ModosTest::articulo(Art{"9", "SORTEO"}),
        ModosTest::movimiento("9", "1", "2024-12-20 00:00:00", "9", "PRECIOVENTA=1500"),
        ModosTest::movimiento("9", "1", "2025-01-05 00:00:00", "4", "PRECIOVENTA=75.5"),
        ModosTest::movimiento("9", "1", "2025-02-10 00:00:00", "27", "PRECIOVENTA=9"),
    });
    abre();
    nuevaFicha();
    corre(ModoFichaStock, QStringLiteral("9"));
    QTreeView* v = f_->ListView1;
    ASSERT_EQ(v->model()->rowCount(), 3);
    const QStringList antes = columna(v, 3);
    const bool marcaVista = v->header()->isSortIndicatorShown();
    const QVariant ordenAntes = v->property("SortOrder");
    testsupport::GrupoFingido grupo;
    grupo.sinHolgura();
    const QString texto = ado::outOfMemory().Description;
    const int estilo = prompt::vbRetryCancel + prompt::vbCritical + prompt::vbDefaultButton2;
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(texto, prompt::vbCancel, estilo);
        clicEnTitulo(v, 3);
        EXPECT_TRUE(sp.verify());
    }
    EXPECT_EQ(columna(v, 3), antes);
    EXPECT_EQ(v->header()->isSortIndicatorShown(), marcaVista);
    EXPECT_EQ(v->property("SortOrder"), ordenAntes);
    {
        CajasConAccion sp;
        sp.antes = [&] { grupo.conHolgura(); };
        sp.expectMsgBox(texto, prompt::vbRetry, estilo);
        grupo.sinHolgura();
        clicEnTitulo(v, 3);
        EXPECT_TRUE(sp.verify());
    }
    // Descending: the first click's order.
    EXPECT_EQ(columna(v, 3), (QStringList{"27,00", "9,00", "4,00"}));
    EXPECT_TRUE(v->header()->isSortIndicatorShown());
}

// A card's F9 whose list is refused its memory on the way (the guard
// refuses the run's third request and every one after) shows nothing of
// it: after Cancel the window shows the page and the lists it showed before
// F9.
TEST_F(ResultadosTest, ARefusedListLeavesTheWindowAsItWasBeforeF9)
{
    ejecutaKelo({
        ModosTest::deposito("1", "CENTRAL"),
        ModosTest::articulo(Art{"9", "NUEVE"}),
        ModosTest::movimiento("9", "1", "2024-12-20 00:00:00", "9"),
        ModosTest::movimiento("9", "1", "2025-01-05 00:00:00", "4"),
        ModosTest::movimiento("9", "1", "2025-02-10 00:00:00", "-2"),
    });
    abre();
    nuevaFicha();
    corre(ModoSaldos, QStringLiteral("9"));
    ASSERT_EQ(f_->SSTab1->currentIndex(), 1);
    ASSERT_GT(f_->ListView2->model()->rowCount(), 0);
    const QStringList saldos = columna(f_->ListView2, 3);
    const int fichaAntes = f_->ListView1->model()->rowCount();
    const auto sinGuarda = qScopeGuard([] { vb::limites::pruebas::rechazaDesde(0); });
    vb::limites::pruebas::rechazaDesde(3);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(ado::outOfMemory().Description, prompt::vbCancel, prompt::vbRetryCancel + prompt::vbCritical + prompt::vbDefaultButton2);
        corre(ModoFichaStock, QStringLiteral("9"));
        EXPECT_TRUE(sp.verify());
    }
    vb::limites::pruebas::rechazaDesde(0);
    EXPECT_EQ(f_->SSTab1->currentIndex(), 1);
    EXPECT_EQ(f_->ListView1->model()->rowCount(), fichaAntes);
    EXPECT_EQ(columna(f_->ListView2, 3), saldos);
    // With its memory the card comes whole.
    corre(ModoFichaStock, QStringLiteral("9"));
    EXPECT_EQ(f_->SSTab1->currentIndex(), 0);
    EXPECT_EQ(f_->ListView1->model()->rowCount(), 3);
}

// Every amount column of every mode shows its amounts one way: two decimals
// and the thousands grouped, whatever the step wrote (a cost as the database
// gave it beside a valuation already formatted).
TEST_F(ResultadosTest, EveryAmountColumnShowsOneFormat)
{
    ejecutaKelo({
        ModosTest::deposito("1", "CENTRAL"),
        ModosTest::articulo(Art{"7", "CARO", "UN", "", "75943.16", "'1'"}),
        ModosTest::movimiento("7", "1", "2025-01-05 00:00:00", "44", "PRECIOVENTA=1234.5"),
        cpte("0001000000001", "2025-01-05 00:00:00"), item("0001000000001", "7", "2", "1234.5"),
    });
    abre();
    nuevaFicha();
    static const QRegularExpression importe(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d{2}$"));
    const struct {
        int modo;
        const char* articulo;
        const char* deposito;
        const char* fecha;
        QStringList esperados;   // amounts that must be among those shown
    } casos[] = {
        {ModoFichaStock, "7", "", "", {"1.234,50"}},
        {ModoNotasPedido, "7", "", "", {"1.234,50"}},
        {ModoSaldos, "7", "", "", {"75.943,16", "3.341.499,04"}},
        {ModoSaldosDeposito, "7", "", "", {"75.943,16"}},
        {ModoSaldosDepositoValorizado, "7", "", "", {"75.943,16", "3.341.499,04"}},
        {ModoStockValorizado, "", "1", "31/12/2025", {"75.943,16", "3.341.499,04"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        corre(c.modo, QString::fromLatin1(c.articulo), QString::fromLatin1(c.deposito), QString::fromLatin1(c.fecha));
        QTreeView* v = lista(c.modo);
        auto* m = qobject_cast<ListaResultado*>(v->model());
        ASSERT_NE(m, nullptr);
        ASSERT_GT(m->rowCount(), 0);
        QStringList vistos;
        for (int col = 0; col < m->CantidadColumnas(); ++col) {
            const ListaResultado::Dato d = m->columna(col).dato;
            if (d != ListaResultado::Dato::Numero && d != ListaResultado::Dato::Importe)
                continue;
            for (const QString& t : columna(v, col)) {
                if (t.isEmpty())
                    continue;
                vistos << t;
                EXPECT_TRUE(importe.match(t).hasMatch()) << m->columna(col).titulo.toStdString() << ": " << t.toStdString();
            }
        }
        for (const QString& e : c.esperados)
            EXPECT_TRUE(vistos.contains(e)) << e.toStdString() << " in " << vistos.join(" ").toStdString();
    }
}

// The workbook of a list of warehouses (mode 10) has its titles without the
// blanks of the warehouse codes, and its sheet is named as every workbook's.
TEST_F(ResultadosTest, WorkbookTitlesAreTrimmedAndTheSheetNamed)
{
    ejecutaKelo({
        ModosTest::deposito("1", "CENTRAL"),
        ModosTest::articulo(Art{"7", "CARO", "UN", "", "75943.16", "'1'"}),
        ModosTest::movimiento("7", "1", "2025-01-05 00:00:00", "44"),
    });
    abre();
    nuevaFicha();
    QStringList abiertos;
    ClsSistema::setProgramasHandler([](const QString&) { return true; });
    ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell& p) {
        abiertos << p.target;
        return true;
    });
    corre(ModoSaldosDepositoValorizado, QString());
    ASSERT_EQ(f_->SSTab1->currentIndex(), 1);
    QTest::mouseClick(f_->CmdExpExcel, Qt::LeftButton);
    ClsSistema::setShellHandler(nullptr);
    ClsSistema::setProgramasHandler(nullptr);
    ASSERT_EQ(abiertos.size(), 1);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "wb = openpyxl.load_workbook(sys.argv[1])\n"
                            "print('|'.join(wb.sheetnames))\n"
                            "print('|'.join(str(c.value) for c in wb.worksheets[0][1]))\n"),
             abiertos.first()});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList salida = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    QFile::remove(abiertos.first());
    ASSERT_GE(salida.size(), 2) << p.readAllStandardError().toStdString();
    EXPECT_EQ(salida.at(0), "Hoja1");
    EXPECT_EQ(salida.at(1), "Codigo|Descripcion|UD|1 CENTRAL|$ CENTRAL|Rubro|Costo");
}

// A quantity or a price the database holds as an infinity is an overflow,
// told in every mode as a value past the largest already is: never a silent
// 0,00. The list comes whole without it and one box after it names the row;
// where the database's procedure works with it, its read fails, told by the
// data layer. Each case has an article and a warehouse of its own.
TEST_F(ResultadosTest, InfiniteValuesAreToldAsOverflows)
{
    const QString paso = QStringLiteral("Error 6 - Aviso al operador!!!");
    const QString lectura = QStringLiteral("Error 6 en AbrirRecordset - Aviso al operador!!!");
    const struct {
        int modo;
        const char* columna;   // of the article's movement or voucher item, or "COSTO" of the article
        const QString& titulo;
        bool comoElMayor;      // 1e308 there is an overflow too
    } casos[] = {
        {ModoFichaStock, "CANTIDADUD", paso, true},
        {ModoFichaStock, "PRECIOVENTA", paso, true},
        {ModoNotasPedido, "IMPORTE", paso, true},
        {ModoSaldos, "COSTO", paso, true},
        {ModoSaldos, "CANTIDADUD", paso, true},
        {ModoSaldosDeposito, "CANTIDADUD", paso, false},   // 1e308 is shown as "1E+308"
        {ModoSaldosDepositoValorizado, "COSTO", paso, true},
        {ModoStockValorizado, "COSTO", lectura, true},
        {ModoStockValorizado, "CANTIDADUD", lectura, true},
    };
    QStringList sql;
    int n = 0;
    for (const auto& c : casos) {
        for (const char* valor : {"1e999", "1e308"}) {
            ++n;
            const QString art = QString::number(100 + n);
            const QString dep = QString::number(n);
            const QString v = QString::fromLatin1(valor);
            const QString col = QString::fromLatin1(c.columna);
            const QString numero = QString::number(n).rightJustified(13, QLatin1Char('0'));
            sql << ModosTest::deposito(dep, "DEP " + dep)
                << ModosTest::articulo(Art{art, "ARTICULO " + art, "UN", "", col == "COSTO" ? v : "10", "'1'"})
                << ModosTest::movimiento(art, dep, "2025-01-05 00:00:00", col == "CANTIDADUD" ? v : "3",
                                         "PRECIOVENTA=" + (col == "PRECIOVENTA" ? v : "5"))
                << cpte(numero, "2025-01-05 00:00:00") << item(numero, art, "2", col == "IMPORTE" ? v : "5");
        }
    }
    ejecutaKelo(sql);
    abre();
    n = 0;
    for (const auto& c : casos) {
        for (const bool infinito : {true, false}) {
            ++n;
            if (!infinito && !c.comoElMayor)
                continue;
            SCOPED_TRACE(std::to_string(c.modo) + " " + c.columna + (infinito ? " 1e999" : " 1e308"));
            nuevaFicha();
            prompt::ScriptedPrompt sp;
            if (&c.titulo == &lectura) {
                // The database's procedure cannot work the list out: its
                // read fails, told in the data layer's box.
                sp.expectMsgBox(QStringLiteral("Desbordamiento"), prompt::vbAbort,
                                prompt::vbAbortRetryIgnore + prompt::vbCritical, c.titulo);
                corre(c.modo, QString(), QString::number(n), QStringLiteral("31/12/2025"));
                EXPECT_TRUE(sp.verify());
                continue;
            }
            // The list comes whole; the box after it names the row.
            const QString art = QString::number(100 + n);
            QString lugar = QStringLiteral("fila 1");
            if (c.modo == ModoFichaStock)
                lugar = QStringLiteral("movimiento RM ")
                        + testsupport::filasDe(dir_.file(QStringLiteral("KELO.db")),
                                               "SELECT IDCOMPROBANTE FROM MV_STOCK WHERE TRIM(IDARTICULO) = '" + art + "'")
                              .value(0)
                        + QStringLiteral(" del 05/01/2025");
            else if (c.modo == ModoNotasPedido)
                lugar = QStringLiteral("comprobante NP ") + QString::number(n).rightJustified(13, QLatin1Char('0'))
                        + QStringLiteral(" del 05/01/2025");
            sp.expectMsgBox(QStringLiteral("Desbordamiento en el artículo ") + art + QStringLiteral(", ") + lugar
                                + QStringLiteral(": un valor de la fila no es un número que el programa pueda tomar. La "
                                                 "lista se muestra entera; ese valor no se toma como 0: queda fuera "
                                                 "de saldos y totales."),
                            prompt::vbOK, prompt::vbOKOnly + prompt::vbExclamation, c.titulo);
            corre(c.modo, art);
            EXPECT_TRUE(sp.verify());
            EXPECT_FALSE(f_->Motor().Dejada());
            // The article's row names the value in a cell of its own.
            const QAbstractItemModel* m = lista(c.modo)->model();
            ASSERT_GE(m->rowCount(), 1);
            QStringList celdas;
            for (int k = 0; k < m->columnCount(); ++k)
                celdas << m->index(0, k).data().toString();
            EXPECT_TRUE(celdas.contains(QStringLiteral("Desbordamiento"))) << celdas.join(QLatin1Char('|')).toStdString();
        }
    }
}

namespace {

// The first sheet of a workbook, a line per row, its cells joined by "|".
QStringList hojaDe(const QString& archivo)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "for fila in openpyxl.load_workbook(sys.argv[1]).worksheets[0].iter_rows(values_only=True):\n"
                            "    print('|'.join('' if c is None else str(c) for c in fila))\n"),
             archivo});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// An article whose stored quantities are no number the program can hold
// (an infinity either way, as a damaged or hand-edited shop holds them, and
// the text 'NaN'): the card lists every movement, at its start and after
// F9, with each such quantity named in its cell (never 0) and left out of
// the balance; one box after the list names the article and the movements,
// and its only answer keeps the list, which the workbook holds whole.
TEST_F(ResultadosTest, QuantitiesThatAreNoNumberAreNamedAndTheWholeListIsShownAndExported)
{
    const QDate hoy = QDate::currentDate();
    const auto dia = [&](int atras) { return hoy.addDays(-atras); };
    const auto movimiento = [&](const char* tc, int numero, int atras, const char* cantidad) {
        return QStringLiteral("INSERT INTO MV_STOCK (IDARTICULO, IDDEPOSITO, FECHA, TC, IDCOMPROBANTE, CANTIDAD, "
                              "CANTIDADUD, IDUNIDAD, ANULADO) VALUES ('%1', '   1', '%2 00:00:00', '%3', '%4', %5, %5, "
                              "'UN', 0)")
            .arg(cod(QStringLiteral("7"), 25), dia(atras).toString(QStringLiteral("yyyy-MM-dd")),
                 QString::fromLatin1(tc), QString::number(numero).rightJustified(13, QLatin1Char('0')),
                 QString::fromLatin1(cantidad));
    };
    ejecutaKelo({
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('CantidadDecimales', 'DATOS', '2')",
        ModosTest::deposito("1", "CENTRAL"),
        ModosTest::articulo(Art{"7", "YERBA"}),
        movimiento("RM", 1, 20, "5"),
        // Written by hand: the shop's stock by warehouse does not follow.
        "DROP TRIGGER IF EXISTS TR_MV_STOCK_INSERT",
        movimiento("AJ", 2, 15, "9e999"),
        movimiento("AJ", 3, 14, "-9e999"),
        movimiento("AJ", 4, 13, "9e999"),
        movimiento("AJ", 5, 12, "'NaN'"),
        movimiento("RM", 6, 10, "2"),
    });
    const auto fecha = [&](int atras) { return dia(atras).toString(QStringLiteral("dd/MM/yyyy")); };
    const QString desborde = vb::err::overflow().description();
    // Fecha, Cpte., Número, Entradas, Salidas, Saldo.
    const QStringList filas = {
        fecha(20) + "|RM|0000000000001|5,00||5,00",
        fecha(15) + "|AJ|0000000000002|" + desborde + "||5,00",
        fecha(14) + "|AJ|0000000000003||" + desborde + "|5,00",
        fecha(13) + "|AJ|0000000000004|" + desborde + "||5,00",
        fecha(12) + "|AJ|0000000000005|" + desborde + "||5,00",
        fecha(10) + "|RM|0000000000006|2,00||7,00",
    };
    const QString caja =
        desborde + QStringLiteral(" en el artículo 7, movimiento AJ 0000000000002 del ") + fecha(15)
        + QStringLiteral("; movimiento AJ 0000000000003 del ") + fecha(14) + QStringLiteral("; movimiento AJ 0000000000004 del ")
        + fecha(13) + QStringLiteral("; movimiento AJ 0000000000005 del ") + fecha(12)
        + QStringLiteral(": un valor de la fila no es un número que el programa pueda tomar. La lista se muestra entera; "
                         "ese valor no se toma como 0: queda fuera de saldos y totales.");
    const auto comoSeVe = [&] {
        QStringList r;
        for (int i = 0; i < f_->ListView1->model()->rowCount(); ++i) {
            QStringList celdas;
            for (int c = 0; c < 6; ++c)
                celdas << f_->ListView1->model()->index(i, c).data().toString();
            r << celdas.join(QLatin1Char('|'));
        }
        return r;
    };
    const testsupport::ScratchDir temporal;
    const testsupport::EnvScope temp("TEMP", temporal.path());
    const QString log = temporal.file(QStringLiteral("ZKERR.LOG"));

    // At the start, the article and warehouse on the command line.
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(caja, prompt::vbOK, prompt::vbOKOnly + prompt::vbExclamation,
                        QStringLiteral("Error 6 - Aviso al operador!!!"));
        ui::context().lineaComando = [] {
            return QStringLiteral("@Server=(sqlite);@DbName=KELO;@Usuario=ANA;@Password=;@Caja=1;@IdArticulo=7;"
                                  "@IdDeposito=1;");
        };
        f_ = std::make_unique<FrmTarsel>();
        f_->Form_Load();
        ui::resetContext();
        EXPECT_TRUE(sp.verify());
        EXPECT_EQ(comoSeVe(), filas);
    }
    f_->show();
    QApplication::setActiveWindow(f_.get());
    QApplication::processEvents();
    // F9 from a date before them all.
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(caja, prompt::vbOK, prompt::vbOKOnly + prompt::vbExclamation,
                        QStringLiteral("Error 6 - Aviso al operador!!!"));
        corre(ModoFichaStock, QStringLiteral("7"), QStringLiteral("1"), fecha(30));
        EXPECT_TRUE(sp.verify());
        EXPECT_EQ(comoSeVe(), filas);
    }
    QStringList lineas =
        vb::fromWindows1252(testsupport::readFile(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (QString& l : lineas)
        l = l.mid(int(qstrlen("12-31-2025 23:59:59")));
    const QString linea = QStringLiteral(" Rutina: - CmdBuscar_Click Mensaje Ha ocurrido el Siguiente Error (6) ") + caja
                          + QStringLiteral(" Respondio : Aceptar");
    EXPECT_EQ(lineas, QStringList({linea, linea}));
    QFile::remove(log);

    // The workbook: the titles and every row, each such quantity named.
    QStringList abiertos;
    ClsSistema::setProgramasHandler([](const QString&) { return true; });
    ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell& p) {
        abiertos << p.target;
        return true;
    });
    QTest::mouseClick(f_->CmdExpExcel, Qt::LeftButton);
    ClsSistema::setShellHandler(nullptr);
    ClsSistema::setProgramasHandler(nullptr);
    ASSERT_EQ(abiertos.size(), 1);
    const QStringList hoja = hojaDe(abiertos.first());
    QFile::remove(abiertos.first());
    // Dates and numbers as the workbook holds them.
    const auto enLibro = [&](int atras) { return dia(atras).toString(QStringLiteral("yyyy-MM-dd 00:00:00")); };
    const QStringList enHoja = {
        enLibro(20) + "|RM|0000000000001|5||5",
        enLibro(15) + "|AJ|0000000000002|" + desborde + "||5",
        enLibro(14) + "|AJ|0000000000003||" + desborde + "|5",
        enLibro(13) + "|AJ|0000000000004|" + desborde + "||5",
        enLibro(12) + "|AJ|0000000000005|" + desborde + "||5",
        enLibro(10) + "|RM|0000000000006|2||7",
    };
    ASSERT_EQ(hoja.size(), enHoja.size() + 1) << hoja.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < enHoja.size(); ++i)
        EXPECT_EQ(hoja.at(i + 1).section(QLatin1Char('|'), 0, 5), enHoja.at(i)) << i;
}

// Choosing a warehouse leaves the modes where they are (the room of the
// descriptions is the widest the tables need, from the start), at the
// design's size and on a large screen; each description is read whole.
TEST_F(ResultadosTest, TheModesStayWhereTheyAre)
{
    ejecutaKelo({
        ModosTest::deposito("1", "CENTRAL"),
        ModosTest::deposito("3", "SUCURSAL NORTE"),
        ModosTest::deposito("4", "DEPOSITO CENTRAL DE DISTRIBUCION"),
        ModosTest::articulo(Art{"7", "YERBA"}),
    });
    abre();
    nuevaFicha();
    for (const QSize tam : {QSize(1024, 768), QSize(1600, 1000)}) {
        SCOPED_TRACE(tam.width());
        f_->resize(tam);
        QApplication::processEvents();
        QList<QRect> antes;
        for (QRadioButton* o : f_->Option1)
            antes << o->geometry();
        for (const char* codigo : {"3", "1", "4", "3"}) {
            SCOPED_TRACE(codigo);
            escribe(1, QString::fromLatin1(codigo));
            QApplication::processEvents();
            for (int i = 0; i < f_->Option1.size(); ++i)
                EXPECT_EQ(f_->Option1[i]->geometry(), antes.at(i)) << i;
            EXPECT_GE(f_->lblDep->width(), f_->lblDep->fontMetrics().horizontalAdvance(f_->lblDep->text()));
        }
    }
}

// "Ver Detalle" stays beside the panel's current row when the window grows
// (maximised) or shrinks again: it follows the panel where the layout takes it.
TEST_F(ResultadosTest, VerDetalleFollowsThePanelsCurrentRow)
{
    cargaMovimientos();
    abre();
    nuevaFicha();
    f_->resize(1024, 700);
    corre(ModoFichaStock, QStringLiteral("7"));
    FlexGrid* g = f_->MSFlexGrid3;
    ASSERT_GE(g->Rows(), 2);
    for (int fila : {1, 0}) {
        SCOPED_TRACE(fila);
        const QModelIndex i = g->model()->index(fila, 2);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->visualRect(i).center());
        ASSERT_EQ(g->currentIndex().row(), fila);
        ASSERT_FALSE(f_->cmdVerReserva->isHidden());
        for (const QSize tam : {QSize(1600, 1000), QSize(1024, 700)}) {
            SCOPED_TRACE(tam.width());
            f_->resize(tam);
            QApplication::processEvents();
            const QRect celda = g->visualRect(g->currentIndex());
            const int arribaFila = g->y() + g->viewport()->y() + celda.top();
            EXPECT_EQ(f_->cmdVerReserva->y(), arribaFila);
            EXPECT_EQ(f_->cmdVerReserva->height(), celda.height());
            EXPECT_GT(f_->cmdVerReserva->x(), g->x());
        }
    }
}
