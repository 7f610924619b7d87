// Qt's harmless words before the program's first window (the runtime folder
// XDG_RUNTIME_DIR that is not set, as under su or ssh, said as Qt starts):
// a program that shows its window leaves none of them in ZKERR.LOG; one that
// ends without a window (its memory ran out as it started) writes them
// there, each a line passed over, before its own line.
#include "InicioFixture.h"

#include <algorithm>

#include "platform/vb/Text1252.h"

namespace {

class MensajesDeQtTest : public InicioTest {};

TEST_F(MensajesDeQtTest, QtsWordsBeforeTheWindowAreLoggedOnlyWhereTheProgramEndsWithoutOne)
{
    if (!hayProgramaGuiado())
        GTEST_SKIP() << "the driven program is not built";
    const auto sinCarpetaDeEjecucion = [](QProcessEnvironment& e) { e.remove(QStringLiteral("XDG_RUNTIME_DIR")); };

    const Corrida conVentana = correPrograma(data_.path(), QStringLiteral("inicio"), sinCarpetaDeEjecucion);
    EXPECT_EQ(conVentana.codigo, 0);
    EXPECT_TRUE(conVentana.registro.contains(QStringLiteral("ficha"))) << conVentana.registro.join('|').toStdString();
    EXPECT_FALSE(conVentana.log.contains("Aviso de Qt")) << conVentana.log.toStdString();

    const Corrida sinVentana = correPrograma(data_.path(), QStringLiteral("sin-ventana"), sinCarpetaDeEjecucion);
    EXPECT_EQ(sinVentana.codigo, 1);
    QStringList lineas = vb::fromWindows1252(sinVentana.log).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lineas.takeLast(), QString()) << sinVentana.log.toStdString();
    ASSERT_GE(lineas.size(), 2) << sinVentana.log.toStdString();
    for (QString& l : lineas)
        l = l.mid(int(qstrlen("12-31-2025 23:59:59")));   // the moment
    EXPECT_TRUE(std::any_of(lineas.cbegin(), lineas.cend(), [](const QString& l) {
        return l.startsWith(QLatin1String(" Rutina: - Inicio Mensaje Aviso de Qt: QStandardPaths: XDG_RUNTIME_DIR not set"))
               && l.endsWith(QLatin1String(" Sin aviso : Ignorar"));
    })) << sinVentana.log.toStdString();
    const QString fin = lineas.takeLast();
    for (const QString& l : lineas)
        EXPECT_TRUE(l.startsWith(QLatin1String(" Rutina: - Inicio Mensaje Aviso de Qt: "))) << l.toStdString();
    EXPECT_EQ(fin, QStringLiteral(" Rutina: - MemoriaAgotada Mensaje Ha ocurrido el Siguiente Error (7) La memoria del "
                                  "programa se agotó y el programa se cierra: lo que estaba haciendo no se terminó y no "
                                  "se grabó nada de ello (la base de datos quedó como estaba). Cierre otros programas o "
                                  "pida menos datos (un período más corto) y vuelva a abrirlo. Respondio : Aceptar"));
}

} // namespace
