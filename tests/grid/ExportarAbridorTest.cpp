// An exported workbook is saved in the user's documents folder and opened
// the way the desktop opens files: xdg-mime is asked which program opens
// spreadsheets, and xdg-open opens it. Recording scripts put first on PATH
// stand for the desktop's tools (no handler replaces the shell here); when
// nothing can open the workbook the user is told where it was saved.
#include "GridFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QThread>
#include <QTreeWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QUrl>

#include "grid/FlexGrid.h"
#include "grid/ResultActions.h"
#include "grid/export/ModExportarExcel.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsSistema.h"

namespace {

const char* const kTipoPlanilla = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

class AbridorTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        path_ = qgetenv("PATH");
        bin_ = dir_.file("bin");
        QDir().mkpath(bin_);
    }
    void TearDown() override
    {
        qputenv("PATH", path_);
        GridTest::TearDown();
    }
    // A tool of the desktop: records its arguments, then runs `resto`.
    void herramienta(const QString& nombre, const QString& resto)
    {
        QFile f(QDir(bin_).filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("#!/bin/sh\necho \"$@\" >> '" + registro(nombre) + "'\n" + resto + "\n").toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    QString registro(const QString& nombre) const { return dir_.file(nombre + QStringLiteral(".log")); }
    // The calls a tool received; waits a little for a tool started apart.
    QStringList llamadas(const QString& nombre, bool esperar = false) const
    {
        QElapsedTimer t;
        t.start();
        while (esperar && !QFile::exists(registro(nombre)) && t.elapsed() < 5000)
            QThread::msleep(20);
        QFile f(registro(nombre));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QByteArray path_;
    QString bin_;
};

} // namespace

TEST_F(AbridorTest, TheWorkbookIsSavedInTheDocumentsAndOpenedByTheDesktop)
{
    QTreeWidget lista;
    lista.setHeaderLabels({"Codigo", "Costo"});
    new QTreeWidgetItem(&lista, {"1", "10,5"});
    FlexGrid grilla;
    grilla.setCols(2);
    grilla.setRows(2);
    grilla.setTextMatrix(0, 1, QStringLiteral("Stock"));
    grilla.setTextMatrix(1, 1, QStringLiteral("5"));
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(documentos.startsWith(QDir::homePath()));

    enum Escritorio { ConPrograma, SinProgramaParaPlanillas, SinHerramientas, SinAbridor };
    for (Escritorio escritorio : {ConPrograma, SinProgramaParaPlanillas, SinHerramientas, SinAbridor}) {
        for (int pestana : {1, 2}) {
            SCOPED_TRACE(std::to_string(escritorio) + " tab " + std::to_string(pestana));
            QDir(bin_).removeRecursively();
            QDir().mkpath(bin_);
            QFile::remove(registro("xdg-mime"));
            QFile::remove(registro("xdg-open"));
            if (escritorio != SinHerramientas)
                herramienta("xdg-mime", escritorio == SinProgramaParaPlanillas
                                            ? QString()
                                            : QStringLiteral("[ \"$1\" = query ] && echo libreoffice-calc.desktop"));
            if (escritorio == ConPrograma || escritorio == SinProgramaParaPlanillas)
                herramienta("xdg-open", QString());
            // Only these tools: no other program of the machine answers for them.
            qputenv("PATH", QFile::encodeName(bin_));

            QStringList avisos;
            {
                AvisosGrabados grabados;
                ExportaResultado(pestana, nullptr, &lista, &grilla);
                avisos = grabados.textos;
                for (int i = 0; i < avisos.size(); ++i) {
                    EXPECT_EQ(grabados.estilos.at(i), prompt::vbInformation + prompt::vbOKOnly);
                    EXPECT_EQ(grabados.titulos.at(i), QStringLiteral("Exportar a Excel"));
                    EXPECT_FALSE(grabados.conCartel.at(i));   // "Exportando ..." is gone by then
                }
            }
            qputenv("PATH", path_);

            const QString ruta = exportexcel::ultimoArchivo();
            ASSERT_FALSE(ruta.isEmpty());
            EXPECT_EQ(QFileInfo(ruta).absolutePath(), QDir(documentos).absolutePath());
            EXPECT_TRUE(QFileInfo(ruta).fileName().startsWith(QStringLiteral("Planilla "))) << ruta.toStdString();
            EXPECT_TRUE(ruta.endsWith(QStringLiteral(".xlsx")));
            // The workbook was written whole: its header row reads back.
            const QJsonObject celdas = leeXlsx(ruta).value("cells").toObject();
            EXPECT_EQ(celdas.value("B1").toObject().value("v").toString(), pestana == 1 ? "Costo" : "Stock");

            if (escritorio == SinHerramientas)
                EXPECT_TRUE(llamadas("xdg-mime").isEmpty());
            else
                EXPECT_EQ(llamadas("xdg-mime"), QStringList{QStringLiteral("query default ") + kTipoPlanilla});
            if (escritorio == ConPrograma) {
                EXPECT_TRUE(avisos.isEmpty());
                const QStringList abiertos = llamadas("xdg-open", true);
                ASSERT_EQ(abiertos.size(), 1);
                const QUrl url(abiertos.first());
                EXPECT_EQ(url.isLocalFile() ? url.toLocalFile() : abiertos.first(), ruta);
            } else {
                EXPECT_EQ(avisos,
                          QStringList{QStringLiteral("No hay un programa para abrir planillas en este equipo.\r\n"
                                                     "El libro se guardó en ")
                                      + QDir::toNativeSeparators(ruta)});
                EXPECT_TRUE(llamadas("xdg-open").isEmpty());
            }
            QFile::remove(ruta);
        }
    }
}

// Two exports in the same second get names of their own.
TEST_F(AbridorTest, EveryExportHasAWorkbookOfItsOwn)
{
    ClsSistema::setProgramasHandler([](const QString&) { return true; });
    ClsSistema::setShellHandler([](const ClsSistema::PedidoShell&) { return true; });
    QTreeWidget lista;
    lista.setHeaderLabels({"A"});
    new QTreeWidgetItem(&lista, {"1"});
    QStringList rutas;
    for (int i = 0; i < 3; ++i) {
        ExportarExcelListView(&lista, 0, false, QString());
        rutas << exportexcel::ultimoArchivo();
    }
    ClsSistema::setProgramasHandler(nullptr);
    EXPECT_EQ(QSet<QString>(rutas.begin(), rutas.end()).size(), 3);
    for (const QString& r : rutas) {
        EXPECT_EQ(leeXlsx(r).value("cells").toObject().value("A2").toObject().value("v"), QJsonValue(1));
        QFile::remove(r);
    }
}

// A list's export leaves out the columns the list hides from its user (the
// amounts he may not see) and keeps the ones only narrowed to nothing; a
// number the list shows rounded goes out with its exact value, shown with
// the list's decimals.
TEST_F(AbridorTest, ListExportLeavesOutHiddenColumnsAndKeepsExactValues)
{
    ClsSistema::setProgramasHandler([](const QString&) { return true; });
    ClsSistema::setShellHandler([](const ClsSistema::PedidoShell&) { return true; });
    // Shows column 1 rounded, as the stock card's lists show their numbers.
    struct Redondeada : QStandardItemModel {
        QVariant data(const QModelIndex& i, int rol) const override
        {
            if (rol == Qt::DisplayRole && i.column() == 1)
                return QStringLiteral("0,17");
            return QStandardItemModel::data(i, rol);
        }
    } modelo;
    modelo.setHorizontalHeaderLabels({"Codigo", "Bl/Pq", "Costo", "Rubro", "Costo Total"});
    modelo.appendRow({new QStandardItem("1"), new QStandardItem("0,166666666666667"), new QStandardItem("1814,89"),
                      new QStandardItem("ALMACEN"), new QStandardItem("3629,78")});
    QTreeView lista;
    lista.setModel(&modelo);
    lista.setColumnHidden(2, true);
    lista.setColumnHidden(4, true);
    lista.setColumnWidth(3, 0);   // narrowed to nothing ("Reporte básico"), not hidden
    ExportarExcelListView(&lista, 0, false, QString());
    ClsSistema::setProgramasHandler(nullptr);
    const QString ruta = exportexcel::ultimoArchivo();
    const QJsonObject celdas = leeXlsx(ruta).value("cells").toObject();
    QStringList encabezados;
    QJsonArray fila;
    for (const char* c : {"A", "B", "C", "D", "E"}) {
        encabezados << celdas.value(QString::fromLatin1(c) + "1").toObject().value("v").toString();
        fila << celdas.value(QString::fromLatin1(c) + "2").toObject().value("v");
    }
    EXPECT_EQ(encabezados, (QStringList{"Codigo", "Bl/Pq", "Rubro", "", ""}));
    EXPECT_EQ(fila, (QJsonArray{1, 0.166666666666667, "ALMACEN", QJsonValue(), QJsonValue()}));
    EXPECT_EQ(celdas.value("B2").toObject().value("fmt").toString(), QStringLiteral("0.00"));
    QFile::remove(ruta);
}
