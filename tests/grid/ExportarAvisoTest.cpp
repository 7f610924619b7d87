// An exported workbook that nothing on the machine opens: the user is told
// where it was saved, and no program is asked to open it.
#include "GridFixture.h"

#include <QDir>
#include <QFile>

#include "grid/FlexGrid.h"
#include "grid/ResultActions.h"
#include "grid/export/ModExportarExcel.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsSistema.h"

TEST_F(GridTest, AWorkbookNothingOpensIsNamedToTheUser)
{
    FlexGrid grilla;
    grilla.setCols(2);
    grilla.setRows(2);
    grilla.setTextMatrix(0, 1, QStringLiteral("Stock"));
    grilla.setTextMatrix(1, 1, QStringLiteral("5"));
    int pedidos = 0;
    QString tipoPreguntado;
    ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell&) {
        ++pedidos;
        return true;
    });
    ClsSistema::setProgramasHandler([&](const QString& tipo) {
        tipoPreguntado = tipo;
        return false;
    });
    // The workbook's name is made up at each export: the message is read as shown.
    QStringList textos;
    {
        AvisosGrabados aviso;
        ExportaResultado(2, nullptr, nullptr, &grilla);
        textos = aviso.textos;
        EXPECT_EQ(aviso.estilos, QList<int>{prompt::vbInformation + prompt::vbOKOnly});
        EXPECT_EQ(aviso.titulos, QStringList{QStringLiteral("Exportar a Excel")});
    }
    const QString ruta = exportexcel::ultimoArchivo();
    ASSERT_EQ(textos.size(), 1);
    EXPECT_EQ(textos.first(), QStringLiteral("No hay un programa para abrir planillas en este equipo.\r\nEl libro se guardó en ")
                                        + QDir::toNativeSeparators(ruta));
    EXPECT_EQ(tipoPreguntado, QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    EXPECT_EQ(pedidos, 0);
    EXPECT_TRUE(QFile::exists(ruta));
    QFile::remove(ruta);
    ClsSistema::setProgramasHandler(nullptr);
    ClsSistema::setShellHandler(nullptr);
}
