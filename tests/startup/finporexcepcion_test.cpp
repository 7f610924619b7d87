// An exception nothing catches in the running stock card program, out of an
// event's handler or out of a thread of its own: the program's own sentence
// for a grave fault of its own, with the exception's words as the detail
// (the password they quote masked), alone on the error output (never the
// C++ library's words in English before it), its one line in ZKERR.LOG
// (error 51, routine "FallaGrave", no box), and then the abort's end
// (SIGABRT).
#include "InicioFixture.h"

#include <QDateTime>
#include <csignal>

#include "app/Cargador.h"
#include "platform/vb/Text1252.h"

namespace {

class FinPorExcepcionTest : public InicioTest {};

TEST_F(FinPorExcepcionTest, AnExceptionNothingCatchesIsToldInSpanishWithItsWordsAndTheProgramAborts)
{
    if (!hayProgramaGuiado())
        GTEST_SKIP() << "the driven program is not built";
    const QString texto =
        QString::fromUtf8(memoria::kFallaDelPrograma) + QStringLiteral("la tarea falló en Server=srv;Pwd=****;");
    for (const char* guion : {"excepcion", "excepcion-hilo"}) {
        SCOPED_TRACE(guion);
        const QDateTime desde = QDateTime::currentDateTime().addSecs(-1);
        const Corrida c = correPrograma(data_.path(), QString::fromLatin1(guion), {}, true);
        const QDateTime hasta = QDateTime::currentDateTime().addSecs(1);
        EXPECT_EQ(c.codigo, -1);
        EXPECT_EQ(c.senal, SIGABRT);
        EXPECT_EQ(c.errores, texto + QLatin1Char('\n'));
        const QString log = vb::fromWindows1252(c.log);
        ASSERT_EQ(log.count(QStringLiteral("\r\n")), 1) << log.toStdString();
        const QDateTime momento = QDateTime::fromString(log.left(19), QStringLiteral("MM-dd-yyyy HH:mm:ss"));
        EXPECT_GE(momento, desde);
        EXPECT_LE(momento, hasta);
        EXPECT_EQ(log.mid(19), QStringLiteral(" Rutina: - FallaGrave Mensaje Ha ocurrido el Siguiente Error (51) ") + texto
                                   + QStringLiteral(" Sin aviso : Abortar\r\n"));
    }
}

} // namespace
