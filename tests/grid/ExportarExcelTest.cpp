// Spreadsheet export: real .xlsx files written and read back with openpyxl.
#include "GridFixture.h"

#include <QDate>
#include <QFileInfo>
#include <QPushButton>

#include "grid/ZkDbGrid.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeWidget>

#include "grid/FlexGrid.h"
#include "grid/export/ModExportarExcel.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "ui/Dll_Display.h"
#include "ui/Lbf_CtrlDisplay.h"

#include "support/CarpetaFat.h"
#include "support/CarpetaLimitada.h"
#include "support/CarpetasDeOtros.h"

#include <QDir>
#include <iostream>
#include <unistd.h>

namespace {

class ExportarExcelTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        ClsSistema::setShellHandler([this](const ClsSistema::PedidoShell& p) {
            abiertos_ << p.target;
            verbos_ << p.verb;
            return true;
        });
        creaBase(QStringLiteral("x"), QStringLiteral("X"), false,
                 {
                     QStringLiteral("CREATE TABLE MOV (ID INT, Codigo VARCHAR(10), Importe DECIMAL(18,2), "
                                    "Cant INT, Fecha DATETIME, Hora DATETIME, Nota VARCHAR(20))"),
                 });
    }
    void llena(int filas)
    {
        QStringList sql;
        for (int i = 1; i <= filas; ++i)
            sql << QStringLiteral("INSERT INTO MOV VALUES (%1, 'C%1', %2, %1, '2024-03-%3 00:00:00', "
                                  "'2024-03-01 10:%4:05', %5)")
                       .arg(i)
                       .arg(i == 2 ? QStringLiteral("0") : QString::number(i * 1.5, 'f', 2))
                       .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                       .arg(i % 60, 2, 10, QLatin1Char('0'))
                       .arg(i == 3 ? QStringLiteral("NULL") : QStringLiteral("'nota %1'").arg(i));
        ado::Connection c;
        c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + dir_.file("x/X.db") + ";");
        for (const QString& s : sql)
            c.Execute(s);
        c.Close();
        abre(QStringLiteral("(sqlite)\\x"), QStringLiteral("X"));
    }
    // The width a column of the given width is stored with (whole pixels).
    static double guardado(double ancho)
    {
        const int pixeles = int(ancho * 7 + 0.5) + 5;
        return int(pixeles / 7.0 * 256) / 256.0;
    }
    static QJsonObject celda(const QJsonObject& libro, const QString& ref)
    {
        return libro.value("cells").toObject().value(ref).toObject();
    }

    QStringList abiertos_;
    QStringList verbos_;
};

} // namespace

TEST_F(ExportarExcelTest, HelpersTable)
{
    const struct {
        long ancho;
        double columna;
    } anchos[] = {{50, 3}, {12000, 80}, {4200, 30}, {420, 3}, {11200, 80}};
    for (const auto& a : anchos)
        EXPECT_DOUBLE_EQ(AnchoColumnaExcel(a.ancho), a.columna) << a.ancho;
    EXPECT_EQ(ColorExcel(long(0x80000008u)), 8);
    const struct {
        int indice;
        const char* letras;
    } letras[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, ""}};
    for (const auto& l : letras)
        EXPECT_EQ(LetraColumnaExcel(l.indice), QString::fromLatin1(l.letras)) << l.indice;
}

TEST_F(ExportarExcelTest, QueryExportWithTitleFormatsShadingAndTotals)
{
    llena(10);
    QString sql = QStringLiteral("SELECT ID, Codigo, Importe, Cant, Fecha, Hora, Nota FROM MOV ORDER BY ID");
    ExportarExcelPorRS(sql, true, QStringLiteral("Movimientos"), QString(), QString(), nullptr, 0,
                       QStringLiteral("Importe,Saldo, Cant"));
    ASSERT_EQ(abiertos_.size(), 1);
    EXPECT_EQ(verbos_.first(), QStringLiteral("open"));
    const QJsonObject x = leeXlsx(abiertos_.first());
    EXPECT_EQ(x.value("sheets").toInt(), 1);
    // Title row 1 (title in B, date in the last column), header row 2, data from row 3.
    EXPECT_EQ(celda(x, "B1").value("v").toString(), QStringLiteral("Movimientos"));
    EXPECT_EQ(celda(x, "B1").value("color").toString(), QStringLiteral("FFFF0000"));
    EXPECT_EQ(celda(x, "B1").value("size").toDouble(), 16);
    EXPECT_TRUE(celda(x, "F1").value("v").toString().contains('/'));
    // ID is left out: Codigo is column A.
    const QStringList cabeza{"Codigo", "Importe", "Cant", "Fecha", "Hora", "Nota"};
    for (int k = 0; k < cabeza.size(); ++k) {
        const QJsonObject h = celda(x, QString(QChar('A' + k)) + "2");
        EXPECT_EQ(h.value("v").toString(), cabeza[k]);
        EXPECT_TRUE(h.value("b").toBool());
        EXPECT_EQ(h.value("fill").toString(), QStringLiteral("FF0000FF"));
        EXPECT_EQ(h.value("color").toString(), QStringLiteral("FFFFFFFF"));
        EXPECT_EQ(h.value("border").toString(), QStringLiteral("thin"));
    }
    EXPECT_EQ(celda(x, "A3").value("v").toString(), QStringLiteral("C1"));
    EXPECT_EQ(celda(x, "A3").value("fmt").toString(), QStringLiteral("General"));   // a text holding no amount
    EXPECT_EQ(celda(x, "A3").value("fill").toString(), QStringLiteral("FFC0C0C0"));   // odd row shaded
    EXPECT_TRUE(celda(x, "A4").value("fill").isNull());
    EXPECT_DOUBLE_EQ(celda(x, "B3").value("v").toDouble(), 1.5);
    EXPECT_EQ(celda(x, "B3").value("fmt").toString(), QStringLiteral("#,##0.00"));
    EXPECT_DOUBLE_EQ(celda(x, "B4").value("v").toDouble(), 0);   // an amount of 0: no amount format
    EXPECT_EQ(celda(x, "B4").value("fmt").toString(), QStringLiteral("General"));
    EXPECT_EQ(celda(x, "C3").value("fmt").toString(), QStringLiteral("General"));
    EXPECT_EQ(celda(x, "D3").value("v").toString(), QStringLiteral("2024-03-02T00:00:00"));
    EXPECT_EQ(celda(x, "D3").value("fmt").toString(), QStringLiteral("dd/mm/yyyy"));
    // A time part: the date and its time.
    EXPECT_EQ(celda(x, "E3").value("v").toString(), QStringLiteral("2024-03-01T10:01:05"));
    EXPECT_EQ(celda(x, "E3").value("fmt").toString(), QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    EXPECT_TRUE(celda(x, "F5").value("v").isNull());   // Null: empty, with its type's format
    EXPECT_EQ(celda(x, "F5").value("fmt").toString(), QStringLiteral("@"));
    // Totals below the last data row (12): Importe only; " Cant" never matches Cant.
    EXPECT_EQ(celda(x, "B13").value("v").toString(), QStringLiteral("=SUM(B3:B12)"));
    EXPECT_TRUE(celda(x, "B13").value("b").toBool());
    EXPECT_FALSE(x.value("cells").toObject().contains("C13"));
}

TEST_F(ExportarExcelTest, QueryExportWithoutTitleSavesUnderTheNameAndSumsFromTheFirstDataRow)
{
    llena(4);
    const QString nombre = dir_.file("salida.xlsx");
    testsupport::writeFile(nombre, "viejo");
    QString sql = QStringLiteral("SELECT Codigo, Importe FROM MOV");
    ExportarExcelPorRS(sql, false, QString(), QString(), nombre, nullptr, 0, QStringLiteral("Importe"));
    EXPECT_TRUE(abiertos_.isEmpty());
    const QJsonObject x = leeXlsx(nombre);
    EXPECT_EQ(celda(x, "A1").value("v").toString(), QStringLiteral("Codigo"));
    EXPECT_EQ(celda(x, "A2").value("v").toString(), QStringLiteral("C1"));
    EXPECT_TRUE(celda(x, "A2").value("fill").isNull());   // row 2 even: no fill
    EXPECT_EQ(celda(x, "A3").value("fill").toString(), QStringLiteral("FFC0C0C0"));
    EXPECT_EQ(celda(x, "B6").value("v").toString(), QStringLiteral("=SUM(B2:B5)"));
    // Widths from the defined sizes (at least 500 / 90).
    EXPECT_DOUBLE_EQ(x.value("widths").toObject().value("A").toDouble(), guardado(500.0 / 90.0));
}

TEST_F(ExportarExcelTest, QueryWithoutRowsProducesNothing)
{
    llena(0);
    QString sql = QStringLiteral("SELECT Codigo FROM MOV");
    ExportarExcelPorRS(sql, true);
    EXPECT_TRUE(abiertos_.isEmpty());
    EXPECT_TRUE(exportexcel::ultimoArchivo().isEmpty());
}

TEST_F(ExportarExcelTest, CancelKeepsTheRowsWrittenAndWritesNoTotals)
{
    llena(30);
    QTimer reloj;
    reloj.setInterval(0);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        if (Lbf_CtrlDisplay* v = gCartel().ventana()) {
            v->CmdDisplayCancelar_Click();
            reloj.stop();
        }
    });
    reloj.start();
    QString sql = QStringLiteral("SELECT Codigo, Importe FROM MOV ORDER BY ID");
    ExportarExcelPorRS(sql, true, QString(), QString(), QString(), nullptr, 0, QStringLiteral("Importe"));
    ASSERT_EQ(abiertos_.size(), 1);
    const QJsonObject x = leeXlsx(abiertos_.first());
    const QJsonObject celdas = x.value("cells").toObject();
    EXPECT_EQ(celda(x, "A1").value("v").toString(), QStringLiteral("Codigo"));
    EXPECT_FALSE(celdas.contains("A31"));
    for (auto it = celdas.begin(); it != celdas.end(); ++it)
        EXPECT_FALSE(it.value().toObject().value("v").toString().startsWith("=SUM")) << it.key().toStdString();
    EXPECT_EQ(gCartel().ventana(), nullptr);
}

TEST_F(ExportarExcelTest, ListViewExportLeavesOutAColumnAndFilters)
{
    QTreeWidget lista;
    lista.setHeaderLabels({"Fecha", "Cpte.", "Número", "Cantidad"});
    lista.header()->resizeSection(0, 100);
    for (int i = 0; i < 3; ++i) {
        auto* it = new QTreeWidgetItem(&lista, {QStringLiteral("0%1/03/2024").arg(i + 1), "FC",
                                                QStringLiteral("00010000000%1A").arg(i), QString::number(i * 10)});
        if (i == 1) {
            QFont f = it->font(3);
            f.setBold(true);
            it->setFont(3, f);
            it->setForeground(0, QColor(255, 0, 0));
        }
    }
    ExportarExcelListView(&lista, 2, true, QString());
    ASSERT_EQ(abiertos_.size(), 1);
    const QJsonObject x = leeXlsx(abiertos_.first());
    EXPECT_EQ(x.value("autofilter").toString(), QStringLiteral("A1:C1"));
    EXPECT_EQ(celda(x, "B1").value("v").toString(), QStringLiteral("Número"));   // "Cpte." left out
    EXPECT_EQ(celda(x, "A1").value("fill").toString(), QStringLiteral("FF0000FF"));
    EXPECT_EQ(celda(x, "B3").value("v").toString(), QStringLiteral("00010000000" "1A"));
    EXPECT_TRUE(celda(x, "C3").value("b").toBool());
    EXPECT_DOUBLE_EQ(celda(x, "C3").value("v").toDouble(), 10);
    EXPECT_FALSE(celda(x, "C2").value("b").toBool());
    EXPECT_EQ(celda(x, "A2").value("v").toString(), QStringLiteral("2024-03-01T00:00:00"));
    EXPECT_EQ(celda(x, "A3").value("color").toString(), QStringLiteral("FFFF0000"));   // row colour copied
    EXPECT_GT(x.value("widths").toObject().value("B").toDouble(), 10);   // fitted to its texts
    EXPECT_EQ(gCartel().ventana(), nullptr);

    // A list without items: the header row alone, filtered, shown.
    QTreeWidget vacia;
    vacia.setHeaderLabels({"A", "B"});
    ExportarExcelListView(&vacia, 0, false, dir_.file("vacia.xlsx"));
    EXPECT_EQ(abiertos_.last(), dir_.file("vacia.xlsx"));
    EXPECT_EQ(leeXlsx(dir_.file("vacia.xlsx")).value("autofilter").toString(), QStringLiteral("A1:B1"));
}

TEST_F(ExportarExcelTest, GridExportVisibleColumnsNumbersAndDates)
{
    FlexGrid g;
    g.setCols(5);
    g.setRows(3);
    const QStringList titulos{"", "Oculta", "Angosta", "Texto", "Importe"};
    for (int c = 0; c < 5; ++c)
        g.setTextMatrix(0, c, titulos[c]);
    g.setColWidth(0, -1);
    g.setColWidth(1, 0);
    g.setColWidth(2, 50);
    g.setColWidth(3, 1500);
    g.setColWidth(4, 900);
    const QStringList fila1{"1", "x", "y", "5/03/2024", "12,50"};
    const QStringList fila2{"2", "x", "y", "15/03/2024", "-5"};
    for (int c = 0; c < 5; ++c) {
        g.setTextMatrix(1, c, fila1[c]);
        g.setTextMatrix(2, c, fila2[c]);
    }
    ExportaExcelHFlexGrid(&g, true, QStringLiteral("Talles"), QStringLiteral("Sub"), -1, -1, -1);
    ASSERT_EQ(abiertos_.size(), 1);
    const QJsonObject x = leeXlsx(abiertos_.first());
    // Title 1, subtitle 2, header 3, first data row 4; columns 0, 3 and 4 exported.
    EXPECT_EQ(celda(x, "A2").value("v").toString(), QStringLiteral("Sub"));
    EXPECT_EQ(celda(x, "B3").value("v").toString(), QStringLiteral("Texto"));
    EXPECT_EQ(celda(x, "C3").value("v").toString(), QStringLiteral("Importe"));
    EXPECT_DOUBLE_EQ(x.value("widths").toObject().value("B").toDouble(), guardado(1500.0 / 90.0));
    // Numbers and dates as the spreadsheet read the texts typed into it.
    EXPECT_DOUBLE_EQ(celda(x, "C4").value("v").toDouble(), 12.5);
    EXPECT_EQ(celda(x, "C4").value("fmt").toString(), QStringLiteral("0.00"));
    EXPECT_DOUBLE_EQ(celda(x, "C5").value("v").toDouble(), -5);
    EXPECT_EQ(celda(x, "B4").value("v").toString(), QStringLiteral("2024-03-05T00:00:00"));
    EXPECT_EQ(celda(x, "B5").value("v").toString(), QStringLiteral("2024-03-15T00:00:00"));
    EXPECT_EQ(celda(x, "B5").value("fmt").toString(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_DOUBLE_EQ(celda(x, "A4").value("v").toDouble(), 1);
    // Print preview: opened on the desktop, its sheet in page layout view.
    EXPECT_EQ(verbos_.first(), QStringLiteral("open"));
    EXPECT_EQ(x.value("view").toString(), QStringLiteral("pageLayout"));

    // A plain QTableView: its header is row 0.
    QStandardItemModel m(1, 2);
    m.setHorizontalHeaderLabels({"A", "B"});
    m.setItem(0, 0, new QStandardItem("uno"));
    QTableView v;
    v.setModel(&m);
    ExportaExcelHFlexGrid(&v, false, QString(), QString(), 2, -1, -1);
    const QJsonObject y = leeXlsx(abiertos_.last());
    EXPECT_EQ(celda(y, "A1").value("v").toString(), QStringLiteral("A"));
    EXPECT_EQ(celda(y, "A2").value("v").toString(), QStringLiteral("uno"));
    EXPECT_EQ(y.value("view").toString(), QStringLiteral("normal"));
}

// An export that cannot make, save or show its workbook tells the user through
// the common error reporter, closes the notice window and leaves no workbook.
TEST_F(ExportarExcelTest, WorkbookFailuresAreReportedAndEndTheExport)
{
    llena(2);
    QTreeWidget lista;
    lista.setHeaderLabels({"A", "B"});
    new QTreeWidgetItem(&lista, {"1", "2"});
    FlexGrid grilla;
    grilla.setCols(2);
    grilla.setRows(2);
    grilla.setTextMatrix(0, 1, QStringLiteral("B"));
    grilla.setTextMatrix(1, 1, QStringLiteral("x"));
    const std::function<void()> exportaciones[] = {
        [&] { ExportarExcelListView(&lista, 0, false, QString()); },
        [&] { ExportaExcelHFlexGrid(&grilla, true, QString(), QString(), -1, -1, -1); },
        [&] {
            QString sql = QStringLiteral("SELECT Codigo, Cant FROM MOV");
            ExportarExcelPorRS(sql, true);
        },
    };
    const QString temporal = qEnvironmentVariable("TMPDIR");
    const QString casa = qEnvironmentVariable("HOME");
    // The workbook cannot be written: the home (and so the documents folder)
    // and the temporary folder are files.
    QFile tapon(dir_.file("no-es-carpeta"));
    ASSERT_TRUE(tapon.open(QIODevice::WriteOnly));
    tapon.close();
    // The workbook's name holds the time it was made: the message is read as shown.
    // The reporter's log in the test's folder (with no temporary folder to
    // fall to, it would go to the system's /tmp).
    const testsupport::EnvScope log("TEMP", dir_.path());
    for (const auto& exporta : exportaciones) {
        qputenv("TMPDIR", QFile::encodeName(tapon.fileName()));
        qputenv("HOME", QFile::encodeName(tapon.fileName()));
        QStringList avisos;
        {
            AvisosGrabados grabados(prompt::vbAbort);
            exporta();
            avisos = grabados.textos;
        }
        qputenv("TMPDIR", QFile::encodeName(temporal));
        qputenv("HOME", QFile::encodeName(casa));
        ASSERT_EQ(avisos.size(), 1);
        EXPECT_TRUE(avisos.first().startsWith(
            QStringLiteral("Ha ocurrido el Siguiente Error (75) Error de acceso a la ruta o el archivo: "
                           "no se pudo grabar el libro ")
            + QDir::toNativeSeparators(tapon.fileName() + QStringLiteral("/Planilla "))))
            << avisos.first().toStdString();
        EXPECT_TRUE(abiertos_.isEmpty());
        EXPECT_EQ(gCartel().ventana(), nullptr);
        EXPECT_EQ(exportexcel::ultimoArchivo(), QString());
    }

    // The desktop cannot open the workbook: it stays where it was saved, and
    // the user is told where (no error).
    for (const auto& exporta : exportaciones) {
        prompt::ScriptedPrompt sp;
        int pedidos = 0;
        ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell& p) {
            ++pedidos;
            sp.expectMsgBox(QStringLiteral("No hay un programa para abrir planillas en este equipo.\r\nEl libro se guardó en ")
                                + QDir::toNativeSeparators(p.target),
                            prompt::vbOK);
            return false;
        });
        exporta();
        EXPECT_EQ(pedidos, 1);
        EXPECT_EQ(gCartel().ventana(), nullptr);
        EXPECT_TRUE(QFileInfo::exists(exportexcel::ultimoArchivo()));
    }

    // The workbook cannot be saved under the name asked for.
    const QString nombre = dir_.file("no-existe/libro.xlsx");
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (75) Error de acceso a la ruta o el archivo: "
                                       "no se pudo guardar el libro como ")
                            + nombre + QStringLiteral(": la carpeta no existe."),
                        prompt::vbAbort);
        ExportarExcelListView(&lista, 0, false, nombre);
    }
    EXPECT_FALSE(QFileInfo::exists(nombre));
    EXPECT_EQ(gCartel().ventana(), nullptr);
    EXPECT_EQ(exportexcel::ultimoArchivo(), QString());
}

// A workbook that does not fit where it goes (a full file system; the
// process's file-size limit) is told, naming the file and why, and nothing of
// it is left: not under its name, not beside it; a file of the name asked for
// stays as it was.
TEST_F(ExportarExcelTest, AWorkbookThatDoesNotFitIsToldAndNothingOfItIsLeft)
{
    QTreeWidget lista;
    lista.setHeaderLabels({"Codigo", "Texto"});
    for (int i = 0; i < 3000; ++i)
        new QTreeWidgetItem(&lista, {QString::number(i * 7919), QStringLiteral("fila %1 %2").arg(i).arg(i * 104729 % 9973)});
    const QString prefijo = QStringLiteral("Ha ocurrido el Siguiente Error (75) Error de acceso a la ruta o el archivo: ");
    const auto exporta = [&](const QString& nombre) {
        AvisosGrabados avisos(prompt::vbAbort);
        ExportarExcelListView(&lista, 0, false, nombre);
        EXPECT_TRUE(abiertos_.isEmpty());
        EXPECT_EQ(gCartel().ventana(), nullptr);
        EXPECT_EQ(exportexcel::ultimoArchivo(), QString());
        return avisos.textos;
    };
    const QString casa = qEnvironmentVariable("HOME");
    {
        testsupport::CarpetaChica chica(64);
        if (!chica.montada()) {
            std::cout << "[ SKIPPED  ] full folder: " << chica.porque().toStdString() << std::endl;
        } else {
            // The documents folder on the small file system, 8 KB left.
            qputenv("HOME", QFile::encodeName(chica.path()));
            ASSERT_TRUE(QDir(chica.path()).mkpath(QStringLiteral("Documents")));
            const QString nombre = chica.file(QStringLiteral("Documents/ficha.xlsx"));
            ASSERT_TRUE(testsupport::writeFile(nombre, "libro anterior"));
            chica.llena(8 * 1024);
            const QStringList nuevo = exporta(QString());
            const QStringList nombrado = exporta(nombre);
            qputenv("HOME", QFile::encodeName(casa));
            ASSERT_EQ(nuevo.size(), 1);
            EXPECT_TRUE(nuevo[0].startsWith(prefijo + QStringLiteral("no se pudo grabar el libro ")
                                            + QDir::toNativeSeparators(chica.file(QStringLiteral("Documents/Planilla ")))))
                << nuevo[0].toStdString();
            EXPECT_TRUE(nuevo[0].endsWith(QStringLiteral(".xlsx: no queda lugar en el disco."))) << nuevo[0].toStdString();
            EXPECT_EQ(nombrado, QStringList{prefijo + QStringLiteral("no se pudo guardar el libro como ")
                                            + QDir::toNativeSeparators(nombre)
                                            + QStringLiteral(": no queda lugar en el disco.")});
            EXPECT_EQ(testsupport::readFile(nombre), QByteArray("libro anterior"));
            EXPECT_EQ(QDir(chica.file(QStringLiteral("Documents"))).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("ficha.xlsx")});
        }
    }
    // Without privileges: a file-size limit of 16 KB.
    const QString documentos = casa + QStringLiteral("/Documents");
    const QStringList antes = QDir(documentos).entryList(QDir::Files | QDir::Hidden);
    QStringList avisos;
    {
        testsupport::LimiteDeTamano limite(16 * 1024);
        ASSERT_TRUE(limite.activo());
        avisos = exporta(QString());
    }
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].startsWith(prefijo + QStringLiteral("no se pudo grabar el libro "))) << avisos[0].toStdString();
    // The library's own part files stopped at the limit: told as such, not as a full disk.
    EXPECT_TRUE(avisos[0].endsWith(QStringLiteral(".xlsx: el archivo supera el tamaño que el sistema admite.")))
        << avisos[0].toStdString();
    EXPECT_EQ(QDir(documentos).entryList(QDir::Files | QDir::Hidden), antes);
}

// A workbook that a folder refuses is told with the reason it was refused,
// naming the workbook, and nothing of it is left there. A FAT file system
// mounted through FUSE refuses to go on writing a file after the writer went
// back in it (the zip's packing does, to complete each part's header): that
// is what is said, not a want of permission. In a folder a group shares
// (2770), another account of the group may put a link at the name: it is
// never gone through, and the user's private file it leads to stays as it
// was (a link in a folder of the user's own is followed, below).
TEST_F(ExportarExcelTest, AWorkbookAFolderRefusesIsToldWithTheRealReason)
{
    QTreeWidget lista;
    lista.setHeaderLabels({"Codigo", "Texto"});
    for (int i = 0; i < 200; ++i)
        new QTreeWidgetItem(&lista, {QString::number(i), QStringLiteral("fila %1").arg(i)});
    testsupport::CarpetaFat fat;
    testsupport::CarpetaChica chica(64);
    struct Caso {
        const char* que;
        QString carpeta;   // empty: not here (why: porque)
        QString porque;
        QString nombre;
        QString razon;
    };
    const QString tapon = dir_.write(QStringLiteral("tapon"), "no es carpeta");
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("conCarpeta/libro.xlsx")));
    const QString propio = dir_.write(QStringLiteral("privado/libro.xlsx"), "libro propio");
    QString grupo;
#ifdef Q_OS_LINUX
    if (::geteuid() == 0) {
        grupo = dir_.file(QStringLiteral("grupo"));
        ASSERT_TRUE(testsupport::CarpetaConModo(grupo, 02770, ::geteuid(), testsupport::kOtroGrupo));
        const QString enlace = grupo + QStringLiteral("/libro.xlsx");
        ASSERT_TRUE(QFile::link(propio, enlace));
        ASSERT_EQ(::lchown(QFile::encodeName(enlace).constData(), testsupport::kOtraCuenta, testsupport::kOtroGrupo), 0);
    }
#endif
    const Caso casos[] = {
        {"FAT", fat.montada() ? fat.path() : QString(), fat.porque(), QStringLiteral("libro.xlsx"),
         QStringLiteral("el sistema de archivos de la carpeta no deja seguir escribiendo un archivo después de volver "
                        "atrás en él")},
        {"full disk", chica.montada() ? chica.path() : QString(), chica.porque(), QStringLiteral("libro.xlsx"),
         QStringLiteral("no queda lugar en el disco")},
        {"a folder at the name", dir_.file(QStringLiteral("conCarpeta")), QString(), QStringLiteral("libro.xlsx"),
         QStringLiteral("hay una carpeta con ese nombre")},
        {"a link another account put in a group's folder", grupo,
         QStringLiteral("only a privileged test can give a folder to a group"), QStringLiteral("libro.xlsx"),
         QStringLiteral("lo que hay con ese nombre es un enlace, y no se graba a través de él")},
        {"a file in place of the folder", tapon, QString(), QStringLiteral("libro.xlsx"),
         QStringLiteral("la carpeta no existe")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        if (c.carpeta.isEmpty()) {
            std::cout << "[ SKIPPED  ] " << c.que << ": " << c.porque.toStdString() << std::endl;
            continue;
        }
        if (QString::fromLatin1(c.que) == QLatin1String("full disk"))
            chica.llena(4 * 1024);
        const QStringList antes = QDir(c.carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString nombre = c.carpeta + QLatin1Char('/') + c.nombre;
        QStringList avisos;
        {
            AvisosGrabados grabados(prompt::vbAbort);
            ExportarExcelListView(&lista, 0, false, nombre);
            avisos = grabados.textos;
        }
        EXPECT_EQ(avisos, QStringList{QStringLiteral("Ha ocurrido el Siguiente Error (75) Error de acceso a la ruta o el "
                                                     "archivo: no se pudo guardar el libro como ")
                                      + QDir::toNativeSeparators(nombre) + QStringLiteral(": ") + c.razon
                                      + QLatin1Char('.')});
        EXPECT_EQ(QDir(c.carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), antes);
        EXPECT_TRUE(abiertos_.isEmpty());
        EXPECT_EQ(exportexcel::ultimoArchivo(), QString());
    }
    EXPECT_EQ(testsupport::readFile(propio), QByteArray("libro propio"));
    EXPECT_EQ(QDir(QFileInfo(propio).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("libro.xlsx")});
    if (!grupo.isEmpty())
        EXPECT_EQ(QFileInfo(grupo + QStringLiteral("/libro.xlsx")).symLinkTarget(), propio);
}

#ifdef Q_OS_UNIX
// A workbook saved under a name that is a link goes into the file the link
// leads to (in another folder, and on another file system where there is
// one): the link stays a link, and nothing is left beside either.
TEST_F(ExportarExcelTest, AWorkbookSavedOverALinkGoesWhereItLeads)
{
    QTreeWidget lista;
    lista.setHeaderLabels({"Codigo", "Texto"});
    new QTreeWidgetItem(&lista, {QStringLiteral("C1"), QStringLiteral("uno")});
    QStringList carpetas{dir_.file("lejos")};
    ASSERT_TRUE(QDir().mkpath(carpetas.first()));
    std::unique_ptr<QTemporaryDir> otroSistema;
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir() && QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        otroSistema = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kelo-libro-XXXXXX"));
        if (otroSistema->isValid())
            carpetas << otroSistema->path();
    }
    for (int i = 0; i < carpetas.size(); ++i) {
        SCOPED_TRACE(carpetas[i].toStdString());
        const QString real = carpetas[i] + QStringLiteral("/ficha.xlsx");
        ASSERT_TRUE(testsupport::writeFile(real, "libro anterior"));
        const QString enlace = dir_.file(QStringLiteral("enlace-%1.xlsx").arg(i));
        ASSERT_TRUE(QFile::link(real, enlace));
        ExportarExcelListView(&lista, 0, false, enlace);
        EXPECT_EQ(QFileInfo(enlace).symLinkTarget(), real);
        EXPECT_EQ(celda(leeXlsx(real), "A2").value("v").toString(), QStringLiteral("C1"));
        EXPECT_EQ(QDir(carpetas[i]).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"ficha.xlsx"});
        EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral(".*.parcial")}, QDir::Files | QDir::Hidden), QStringList());
    }
}
#endif

// The grid's own export: names compared ignoring case ("id" left out, the
// totals list in any case), the title and subtitle above the header, the
// workstation's date, and the grid's cancel button.
TEST_F(ExportarExcelTest, GridExportComparesNamesIgnoringCaseAndHonoursItsCancelButton)
{
    llena(6);
    ZkDbGrid g;
    const QString nombre = dir_.file("grilla.xlsx");
    g.ExportarExcelPorRsOSCX(QStringLiteral("SELECT ID AS id, Codigo, Importe, Nota FROM MOV ORDER BY ID"), false,
                             QStringLiteral("Grilla"), QStringLiteral("Sub"), nombre, nullptr, 0, QStringLiteral("importe"));
    EXPECT_TRUE(abiertos_.isEmpty());
    const QJsonObject x = leeXlsx(nombre);
    // Title row 1, subtitle row 2, header row 3, data rows 4 to 9, sums in row 10.
    EXPECT_EQ(celda(x, "B1").value("v").toString(), QStringLiteral("Grilla"));
    EXPECT_EQ(celda(x, "C1").value("v").toString(), QDate::currentDate().toString(QStringLiteral("dd/MM")));
    EXPECT_EQ(celda(x, "A2").value("v").toString(), QStringLiteral("Sub"));
    EXPECT_EQ(celda(x, "A3").value("v").toString(), QStringLiteral("Codigo"));
    EXPECT_EQ(celda(x, "B3").value("v").toString(), QStringLiteral("Importe"));
    EXPECT_EQ(celda(x, "A4").value("v").toString(), QStringLiteral("C1"));
    EXPECT_EQ(celda(x, "B10").value("v").toString(), QStringLiteral("=SUM(B4:B9)"));
    EXPECT_TRUE(g.CmdCancel->isHidden());

    // Cancelled before the first cell: the header only, no totals.
    const QString otro = dir_.file("cancelada.xlsx");
    g.CmdCancel_Click();
    g.ExportarExcelPorRsOSCX(QStringLiteral("SELECT Codigo, Importe FROM MOV"), false, QString(), QString(), otro,
                             nullptr, 0, QStringLiteral("Importe"));
    const QJsonObject y = leeXlsx(otro);
    EXPECT_EQ(celda(y, "A1").value("v").toString(), QStringLiteral("Codigo"));
    EXPECT_FALSE(y.value("cells").toObject().contains("A2"));
    EXPECT_FALSE(y.value("cells").toObject().contains("B8"));

    // A query without rows writes nothing.
    const QString vacia = dir_.file("vacia.xlsx");
    g.ExportarExcelPorRsOSCX(QStringLiteral("SELECT Codigo FROM MOV WHERE 1 = 0"), false, QString(), QString(), vacia);
    EXPECT_FALSE(QFileInfo::exists(vacia));
}

// A text that reads as a date goes into the workbook as a date (dd/mm/yyyy),
// one with a time as the date and time (dd/mm/yyyy hh:mm:ss); other texts
// stay texts. Read back from the written file.
TEST_F(ExportarExcelTest, GridExportWritesTextsThatReadAsDatesAsDates)
{
    creaBase(QStringLiteral("t"), QStringLiteral("T"), false,
             {QStringLiteral("CREATE TABLE TXT (Codigo VARCHAR(10), Texto VARCHAR(30))"),
              QStringLiteral("INSERT INTO TXT VALUES ('A', '05/03/2024')"),
              QStringLiteral("INSERT INTO TXT VALUES ('B', '05/03/2024 10:20:30')"),
              QStringLiteral("INSERT INTO TXT VALUES ('C', 'sin fecha')")});
    abre(QStringLiteral("(sqlite)\\t"), QStringLiteral("T"));
    ZkDbGrid g;
    const QString nombre = dir_.file("fechas.xlsx");
    g.ExportarExcelPorRsOSCX(QStringLiteral("SELECT Codigo, Texto FROM TXT ORDER BY Codigo"), false, QString(),
                             QString(), nombre);
    const QJsonObject x = leeXlsx(nombre);
    EXPECT_EQ(celda(x, "B2").value("v").toString(), QStringLiteral("2024-03-05T00:00:00"));
    EXPECT_EQ(celda(x, "B2").value("fmt").toString(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(celda(x, "B3").value("v").toString(), QStringLiteral("2024-03-05T10:20:30"));
    EXPECT_EQ(celda(x, "B3").value("fmt").toString(), QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    EXPECT_EQ(celda(x, "B4").value("v").toString(), QStringLiteral("sin fecha"));
}
