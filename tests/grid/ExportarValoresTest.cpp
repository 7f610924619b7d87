// What the exported workbooks hold, read back from the written files: the
// stock card's lists and grids go out as numbers, dates and texts (codes
// staying codes), every workbook has one sheet, and what a sheet cannot hold
// (long texts, characters XML forbids, rows past the last) is cut, never
// lost without a word nor written into an unreadable file.
#include "GridFixture.h"

#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>
#include <sqlite3.h>

#include "db/sqlite/DbSchema.h"
#include "grid/FlexGrid.h"
#include "grid/export/LibroExcel.h"
#include "grid/export/ModExportarExcel.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "stockcard/ListaResultado.h"
#include "support/db/BaseEmbebida.h"
#include "ui/Dll_Display.h"

namespace {

class ExportarValoresTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        ClsSistema::setProgramasHandler([](const QString&) { return true; });
        ClsSistema::setShellHandler([this](const ClsSistema::PedidoShell& p) {
            abiertos_ << p.target;
            return true;
        });
    }
    void TearDown() override
    {
        ClsSistema::setProgramasHandler(nullptr);
        for (const QString& a : abiertos_)
            QFile::remove(a);
        GridTest::TearDown();
    }
    // The last workbook opened, read back.
    QJsonObject ultimo()
    {
        EXPECT_FALSE(abiertos_.isEmpty());
        return abiertos_.isEmpty() ? QJsonObject() : leeXlsx(abiertos_.last());
    }
    static QJsonObject celda(const QJsonObject& libro, const QString& ref)
    {
        return libro.value("cells").toObject().value(ref).toObject();
    }
    // A cell's text as a spreadsheet reads it: the file format's escaped
    // characters ("_x0001_", "_x005F_" for the underscore) decoded.
    static QString textoLeido(const QJsonObject& libro, const QString& ref)
    {
        const QString crudo = celda(libro, ref).value("v").toString();
        static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
        QString r;
        qsizetype desde = 0;
        for (auto it = escape.globalMatch(crudo); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            r += QStringView(crudo).mid(desde, m.capturedStart() - desde);
            r += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
            desde = m.capturedEnd();
        }
        return r + crudo.mid(desde);
    }

    QStringList abiertos_;
};

struct Esperada {
    const char* ref;
    QJsonValue valor;
    const char* formato;
};

void compara(const QJsonObject& libro, std::initializer_list<Esperada> esperadas)
{
    const QJsonObject celdas = libro.value("cells").toObject();
    for (const Esperada& e : esperadas) {
        const QJsonObject c = celdas.value(QString::fromLatin1(e.ref)).toObject();
        EXPECT_EQ(c.value("v"), e.valor) << e.ref << " " << c.value("v").toVariant().toString().toStdString();
        EXPECT_EQ(c.value("fmt").toString(), QString::fromLatin1(e.formato)) << e.ref;
    }
}

} // namespace

// A result list of the stock card as its modes fill it: codes padded with
// blanks, quantities shown with the configured decimals (the cell keeping the
// exact value), amounts, dates with and without their time, voucher and
// account numbers, lots.
TEST_F(ExportarValoresTest, StockCardListGoesOutAsNumbersDatesAndTexts)
{
    ListaResultado lista;
    lista.setDecimalesCantidad(2);
    using D = ListaResultado::Dato;
    lista.AgregaColumna(QStringLiteral("Codigo"), 15);
    lista.AgregaColumna(QStringLiteral("Cantidad"), 12, Qt::AlignLeft, D::Cantidad);
    lista.AgregaColumna(QStringLiteral("Bl/Pq"), 12, Qt::AlignLeft, D::Cantidad);
    lista.AgregaColumna(QStringLiteral("Dep."), 6);
    lista.AgregaColumna(QStringLiteral("Costo"), 12, Qt::AlignRight, D::Importe);
    lista.AgregaColumna(QStringLiteral("Fecha"), 12);
    lista.AgregaColumna(QStringLiteral("Número"), 14);
    lista.AgregaColumna(QStringLiteral("Cuenta"), 15);
    lista.AgregaColumna(QStringLiteral("Nro.Lote"), 15);
    const QStringList filas[] = {
        {QStringLiteral("1234").rightJustified(25), "1", "3,41666666666667", "   1", "5113,28", "30/01/2026 09:58:22",
         "0001-00001234", "000123", "2024001"},
        {"ART-7", "-2,5", "0", "  12", "1.234,5", "30/01/2026", "00010000001A", "C1", ""},
    };
    for (int r = 0; r < 2; ++r) {
        ListaResultado::Fila& f = lista.AgregaFila(QString::number(r), filas[r].first());
        for (int c = 1; c < filas[r].size(); ++c)
            ListaResultado::SubItem(f, c, filas[r].at(c));
    }
    ListaResultado::Fila& total = lista.AgregaFila(QStringLiteral("T"), QString());
    ListaResultado::SubItem(total, 4, QStringLiteral("6347,78"));
    ListaResultado::Negrita(total, 4);
    lista.Vuelca();
    QTreeView vista;
    vista.setModel(&lista);

    ExportarExcelListView(&vista, 0, false, QString());
    const QJsonObject x = ultimo();
    EXPECT_EQ(x.value("sheets").toInt(), 1);
    compara(x, {
                   // Text columns: codes trimmed, never numbers; dates are dates.
                   {"A2", "1234", "General"},
                   {"D2", "1", "General"},
                   {"F2", "2026-01-30T09:58:22", "dd/mm/yyyy hh:mm:ss"},
                   {"G2", "0001-00001234", "General"},
                   {"H2", "000123", "General"},
                   {"I2", "2024001", "General"},
                   {"A3", "ART-7", "General"},
                   {"D3", "12", "General"},
                   {"F3", "2026-01-30T00:00:00", "dd/mm/yyyy"},
                   {"G3", "00010000001A", "General"},
                   // Number columns: the value, with the decimals the list
                   // shows (amounts always with their thousands grouped).
                   {"B2", 1, "0.00"},
                   {"C2", 3.41666666666667, "0.00"},
                   {"E2", 5113.28, "#,##0.00"},
                   {"B3", -2.5, "0.00"},
                   {"C3", 0, "0.00"},
                   {"E3", 1234.5, "#,##0.00"},
                   {"E4", 6347.78, "#,##0.00"},
               });
    EXPECT_TRUE(celda(x, "E4").value("b").toBool());
    EXPECT_FALSE(x.value("cells").toObject().contains("I3"));
}

// Where a view does not say how it shows a cell, its text decides, as the
// spreadsheet read typed texts, except for what reads as a code.
TEST_F(ExportarValoresTest, CellsOfAViewWithoutAlignmentAreReadByTheirText)
{
    const struct {
        const char* texto;
        QJsonValue valor;
        const char* formato;
    } casos[] = {
        {"12", 12, "0"},
        {"-5", -5, "0"},
        {"0", 0, "0"},
        {"0,5", 0.5, "0.0"},
        {"12,50", 12.5, "0.00"},
        {"1.234.567,891", 1234567.891, "#,##0.000"},
        {"0001", "0001", "General"},                       // a leading zero: a code
        {"   12", "12", "General"},                        // padded: a code
        {"7790001234567890", "7790001234567890", "General"},   // more digits than a number keeps
        {"12.50", "12.50", "General"},                     // not the regional form
        {"1.23", "1.23", "General"},
        {"1/2", "1/2", "General"},
        {"5/03/2024", "2024-03-05T00:00:00", "dd/mm/yyyy"},
        {"30/01/2026 9:58", "2026-01-30T09:58:00", "dd/mm/yyyy hh:mm"},
        {"31/02/2024", "31/02/2024", "General"},           // no such day
        {"30/01/26", "30/01/26", "General"},
        {"  Tornillo  ", "Tornillo", "General"},
    };
    QTreeWidget lista;
    QStringList titulos, textos;
    for (const auto& c : casos) {
        titulos << QString::fromUtf8(c.texto);
        textos << QString::fromUtf8(c.texto);
    }
    lista.setHeaderLabels(titulos);
    new QTreeWidgetItem(&lista, textos);
    ExportarExcelListView(&lista, 0, false, QString());
    const QJsonObject x = ultimo();
    for (int k = 0; k < int(std::size(casos)); ++k) {
        const QString ref = LetrasColumna(k + 1) + QStringLiteral("2");
        const QJsonObject c = celda(x, ref);
        EXPECT_EQ(c.value("v"), casos[k].valor) << casos[k].texto;
        EXPECT_EQ(c.value("fmt").toString(), QString::fromLatin1(casos[k].formato)) << casos[k].texto;
    }
}

// The size grid: its quantity cells are right-aligned, its codes centred or
// general; one sheet.
TEST_F(ExportarValoresTest, GridCellsByHowTheGridShowsThem)
{
    FlexGrid g;
    g.setCols(5);
    g.setRows(3);
    const QStringList titulos{"", "Codigo", "Stock", "Deposito", "Fecha"};
    const QStringList fila1{"", "1234", "3,42", "   1", "15/03/2024"};
    const QStringList fila2{"", "0001", "1.250,00", "00", "15/03/2024 10:20:30"};
    for (int c = 0; c < 5; ++c) {
        g.setTextMatrix(0, c, titulos[c]);
        g.setTextMatrix(1, c, fila1[c]);
        g.setTextMatrix(2, c, fila2[c]);
        g.setColWidth(c, c == 0 ? 0 : 1200);
    }
    g.modelo()->alineaColumna(1, 4);   // centred
    g.modelo()->alineaColumna(2, 7);   // the quantities, right-aligned
    g.modelo()->celda(2, 3).alineacion = 1;   // left: a text
    ExportaExcelHFlexGrid(&g, true, QString(), QString(), -1, -1, -1);
    const QJsonObject x = ultimo();
    EXPECT_EQ(x.value("sheets").toInt(), 1);
    compara(x, {
                   {"A2", 1234, "0"},
                   {"A3", "0001", "General"},
                   {"B2", 3.42, "0.00"},
                   {"B3", 1250, "#,##0.00"},
                   {"C2", "1", "General"},
                   {"C3", "00", "General"},
                   {"D2", "2024-03-15T00:00:00", "dd/mm/yyyy"},
                   {"D3", "2024-03-15T10:20:30", "dd/mm/yyyy hh:mm:ss"},
               });
}

// The query export keeps the date of a date and time (the last-cost date
// stays a date), shows a time of day alone as a time, and writes one sheet.
TEST_F(ExportarValoresTest, QueryExportKeepsTheDateOfADateAndTime)
{
    creaBase(QStringLiteral("q"), QStringLiteral("Q"), false,
             {QStringLiteral("CREATE TABLE R (Fecha DATETIME, FhUltimoCosto DATETIME, Texto VARCHAR(30))"),
              QStringLiteral("INSERT INTO R VALUES ('2026-11-27 11:00:00', '2026-11-27 11:00:00', "
                             "'10/04/2026 17:20:20')"),
              QStringLiteral("INSERT INTO R VALUES ('2026-11-28 00:00:00', '2026-11-28 00:00:00', '17:20:20')")});
    abre(QStringLiteral("(sqlite)\\q"), QStringLiteral("Q"));
    QString sql = QStringLiteral("SELECT Fecha, FhUltimoCosto, Texto FROM R ORDER BY Fecha");
    ExportarExcelPorRS(sql, true);
    const QJsonObject x = ultimo();
    EXPECT_EQ(x.value("sheets").toInt(), 1);
    compara(x, {
                   {"A2", "2026-11-27T11:00:00", "dd/mm/yyyy hh:mm:ss"},
                   {"A3", "2026-11-28T00:00:00", "dd/mm/yyyy"},
                   {"B2", "2026-11-27T00:00:00", "dd/mm/yyyy"},
                   {"C2", "2026-04-10T17:20:20", "dd/mm/yyyy hh:mm:ss"},
                   {"C3", "17:20:20", "hh:mm:ss"},
               });
}

// Texts a sheet cannot hold as they are, through each exporter: what fits
// is kept, the user is told once what was cut, and the workbook reads.
TEST_F(ExportarValoresTest, HostileTextsAreKeptAsFarAsTheyFitAndTheCutIsTold)
{
    const QChar nul(char16_t(0));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The lone surrogate half is not in the query's table: SQLite joins it to
    // the character after it when it stores the text.
    constexpr int kSurrogado = 4;
    const struct {
        QString texto;
        QString leido;
    } casos[] = {
        {QString(40000, QLatin1Char('x')), QString(32767, QLatin1Char('x'))},
        {QStringLiteral("a") + QChar(char16_t(0xFFFE)) + QStringLiteral("b"), QStringLiteral("ab")},
        {QStringLiteral("a") + nul + QStringLiteral("b"), QStringLiteral("ab")},
        {QStringLiteral("a") + QChar(char16_t(0xFFFF)) + QStringLiteral("b"), QStringLiteral("ab")},
        {QStringLiteral("a") + QChar(char16_t(0xD800)) + QStringLiteral("b"), QStringLiteral("ab")},
        {QStringLiteral("_x0041_"), QStringLiteral("_x0041_")},
        {QStringLiteral("a_x005F_b_X0041_"), QStringLiteral("a_x005F_b_X0041_")},
        {QStringLiteral("a") + QChar(char16_t(1)) + QStringLiteral("b"), QStringLiteral("a") + QChar(char16_t(1)) + QStringLiteral("b")},
        {QStringLiteral("a") + emoji + QStringLiteral("b"), QStringLiteral("a") + emoji + QStringLiteral("b")},
    };
    const QString aviso = QStringLiteral(
        "No todo lo exportado entró en la planilla:\r\n"
        "- 1 celda tenía más de 32.767 caracteres: se guardaron los primeros 32.767.\r\n"
        "- %1 celdas tenían caracteres que una planilla no admite: se quitaron.");

    // The query's rows, stored as they are (the NUL inside the text).
    creaBase(QStringLiteral("h"), QStringLiteral("H"), false, {QStringLiteral("CREATE TABLE T (N INT, Texto VARCHAR(40000))")});
    {
        sqlite3* db = dbschema::openDatabase(dir_.file("h/H.db"), false);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> cierre(db, sqlite3_close);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?, ?)", -1, &st, nullptr), SQLITE_OK);
        for (int i = 0; i < int(std::size(casos)); ++i) {
            if (i == kSurrogado)
                continue;
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text16(st, 2, casos[i].texto.utf16(), int(casos[i].texto.size() * 2), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    abre(QStringLiteral("(sqlite)\\h"), QStringLiteral("H"));

    QTreeWidget lista;
    lista.setHeaderLabels({"Texto"});
    FlexGrid grilla;
    grilla.setCols(2);
    grilla.setRows(int(std::size(casos)) + 1);
    grilla.setTextMatrix(0, 1, QStringLiteral("Texto"));
    for (int i = 0; i < int(std::size(casos)); ++i) {
        new QTreeWidgetItem(&lista, {casos[i].texto});
        grilla.setTextMatrix(i + 1, 1, casos[i].texto);
    }
    const struct {
        const char* nombre;
        std::function<void()> exporta;
        const char* columna;
        bool conSurrogado;
    } exportaciones[] = {
        {"list", [&] { ExportarExcelListView(&lista, 0, false, QString()); }, "A", true},
        {"grid", [&] { ExportaExcelHFlexGrid(&grilla, false, QString(), QString(), -1, -1, -1); }, "B", true},
        {"query",
         [&] {
             QString sql = QStringLiteral("SELECT Texto FROM T ORDER BY N");
             ExportarExcelPorRS(sql, true);
         },
         "A", false},
    };
    for (const auto& e : exportaciones) {
        SCOPED_TRACE(e.nombre);
        AvisosGrabados avisos;
        e.exporta();
        EXPECT_EQ(avisos.textos, QStringList{aviso.arg(e.conSurrogado ? 4 : 3)});
        EXPECT_EQ(avisos.estilos, QList<int>{prompt::vbExclamation + prompt::vbOKOnly});
        EXPECT_EQ(avisos.titulos, QStringList{QStringLiteral("Exportar a Excel")});
        EXPECT_EQ(avisos.conCartel, QList<bool>{false});
        const QJsonObject x = ultimo();   // a workbook that reads
        int fila = 2;
        for (int i = 0; i < int(std::size(casos)); ++i) {
            if (i == kSurrogado && !e.conSurrogado)
                continue;
            EXPECT_EQ(textoLeido(x, QString::fromLatin1(e.columna) + QString::number(fila++)), casos[i].leido) << i;
        }
    }
}

// Rows past the sheet's last are left out, through each exporter, and told
// (the sheet's last row lowered to 6 here: the header and five rows fit).
TEST_F(ExportarValoresTest, RowsPastTheLastRowOfASheetAreLeftOutAndTold)
{
    creaBase(QStringLiteral("f"), QStringLiteral("F"), false, {QStringLiteral("CREATE TABLE T (N INT, Importe DECIMAL(18,2))")});
    QStringList filas;
    for (int i = 1; i <= 10; ++i)
        filas << QStringLiteral("INSERT INTO T VALUES (%1, %1)").arg(i);
    testsupport::ejecutaSqlite(dir_.file("f/F.db"), filas);
    abre(QStringLiteral("(sqlite)\\f"), QStringLiteral("F"));
    QTreeWidget lista;
    lista.setHeaderLabels({"N"});
    FlexGrid grilla;
    grilla.setCols(2);
    grilla.setRows(11);
    grilla.setTextMatrix(0, 1, QStringLiteral("N"));
    for (int i = 1; i <= 10; ++i) {
        new QTreeWidgetItem(&lista, {QString::number(i)});
        grilla.setTextMatrix(i, 1, QString::number(i));
    }
    const struct {
        const char* nombre;
        std::function<void()> exporta;
        const char* columna;
        int fuera;
    } exportaciones[] = {
        {"list", [&] { ExportarExcelListView(&lista, 0, false, QString()); }, "A", 5},
        {"grid", [&] { ExportaExcelHFlexGrid(&grilla, false, QString(), QString(), -1, -1, -1); }, "B", 5},
        // The totals row below the last record does not fit either.
        {"query",
         [&] {
             QString sql = QStringLiteral("SELECT N FROM T ORDER BY N");
             ExportarExcelPorRS(sql, true, QString(), QString(), QString(), nullptr, 0, QStringLiteral("N"));
         },
         "A", 6},
    };
    for (const auto& e : exportaciones) {
        SCOPED_TRACE(e.nombre);
        LibroExcel::setFilasHojaParaPruebas(6);
        AvisosGrabados avisos;
        e.exporta();
        EXPECT_EQ(avisos.textos, QStringList{QStringLiteral("No todo lo exportado entró en la planilla:\r\n"
                                                            "- %1 filas quedaron fuera: una hoja admite 6 filas.")
                                                 .arg(e.fuera)});
        const QJsonObject x = ultimo();
        const QString col = QString::fromLatin1(e.columna);
        EXPECT_DOUBLE_EQ(celda(x, col + "6").value("v").toDouble(), 5);
        EXPECT_FALSE(x.value("cells").toObject().contains(col + "7"));
    }

    // A sheet's own last row: 1,048,576 is written, what comes after is counted.
    LibroExcel::setFilasHojaParaPruebas(0);
    const QString ruta = dir_.file("ultima.xlsx");
    {
        LibroExcel libro(ruta, 1);
        libro.texto(1, 1, QStringLiteral("primera"));
        libro.texto(1048576, 1, QStringLiteral("última"));
        libro.texto(1048577, 1, QStringLiteral("fuera"));
        libro.numero(1048577, 2, 1);
        libro.formula(1048578, 1, QStringLiteral("=SUM(A1:A2)"), 0);
        EXPECT_EQ(libro.recortes().filas, 2);
        EXPECT_TRUE(libro.cierra());
    }
    // The sheet read as the file holds it (a million empty rows are slow to walk).
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import re, sys, zipfile\n"
                            "x = zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode()\n"
                            "print(' '.join(re.findall(r'<c r=\"([A-Z]+[0-9]+)\"', x)))"),
             ruta});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("A1 A1048576"));
    QFile::remove(ruta);
}
