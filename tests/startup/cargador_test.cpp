// The start of the real programs where they cannot open their window before
// any of their code can run, or as it starts: each ends at once with exit
// code 1, saying why in Spanish on the error output, and writes to ZKERR.LOG
// the line the program's own reporter writes for that end (routine "Inicio",
// " Sin aviso : Abortar"), byte for byte, in the file the reporter writes to
// (TEMP with blanks around, a Windows folder, the system's temporary folder
// where TEMP is empty; the file's name in any case):
//
// - the start program without the shared object that is the program proper
//   beside it: that the program could not be loaded, the loader's words after
//   it (error 48);
// - a limit of the address space too small to map the program's libraries:
//   the program's sentence for memory that does not reach (error 7); skipped
//   in the address sanitizer's build;
// - no X screen to open: Qt's English words of its screen plugin, and the
//   Spanish sentence after them.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "app/Cargador.h"
#include "data/RegistroZkErr.h"
#include "data/ReportaError.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/Text1252.h"
#include "support/TestSupport.h"

namespace {

#if defined(KELO_FICHASTOCK) && defined(KELO_ARTICULOS_EXE)

// How one run ended.
struct Fin {
    bool termino = false;
    QProcess::ExitStatus estado = QProcess::CrashExit;
    int codigo = -1;
    QByteArray errores;   // its error output
    QDateTime desde;      // when it was started
    QDateTime hasta;      // when it ended
};

Fin corre(const QString& programa, const QStringList& argumentos, const QProcessEnvironment& entorno)
{
    Fin f;
    QProcess p;
    p.setProcessEnvironment(entorno);
    f.desde = QDateTime::currentDateTime().addSecs(-1);
    p.start(programa, argumentos);
    f.termino = p.waitForFinished(30000 * testsupport::lentitud());
    if (!f.termino) {
        p.kill();
        p.waitForFinished();
    }
    f.hasta = QDateTime::currentDateTime().addSecs(1);
    f.estado = p.exitStatus();
    f.codigo = p.exitCode();
    f.errores = p.readAllStandardError();
    return f;
}

// The environment of a run: the system's, with `cambios` (a null value
// removes the variable).
QProcessEnvironment entornoCon(const QList<std::pair<QString, QString>>& cambios)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [nombre, valor] : cambios) {
        if (valor.isNull())
            e.remove(nombre);
        else
            e.insert(nombre, valor);
    }
    return e;
}

// The file of the program's reporter under the variables TEMP and TMPDIR of
// `e`, as the program finds it.
QString logDelReportero(const QProcessEnvironment& e)
{
    const testsupport::EnvScope temp("TEMP", e.contains(QStringLiteral("TEMP")) ? e.value(QStringLiteral("TEMP")) : QString());
    const testsupport::EnvScope tmpdir("TMPDIR",
                                       e.contains(QStringLiteral("TMPDIR")) ? e.value(QStringLiteral("TMPDIR")) : QString());
    return RutaLogReportaError();
}

// Checks that `log` holds one line, the reporter's for error `numero` with
// `texto`, routine "Inicio", no box, at a moment of the run.
void esLaLineaDelReportero(const QByteArray& log, long numero, const QString& texto, const Fin& fin)
{
    ASSERT_TRUE(log.endsWith("\r\n")) << log.toStdString();
    ASSERT_EQ(log.count("\r\n"), 1) << log.toStdString();
    const QDateTime momento = QDateTime::fromString(QString::fromLatin1(log.left(19)), QStringLiteral("MM-dd-yyyy HH:mm:ss"));
    ASSERT_TRUE(momento.isValid()) << log.toStdString();
    EXPECT_GE(momento, fin.desde);
    EXPECT_LE(momento, fin.hasta);
    const QString linea =
        zkerr::Linea(momento, zkerr::ParteRutina(QString::fromLatin1(memoria::kRutinaInicio)),
                     zkerr::Mensaje(vb::ErrInfo{numero, texto, QString(), QString(), 0}), QStringLiteral(" Sin aviso : "),
                     zkerr::PalabraRespuesta(prompt::vbAbort, false));
    EXPECT_EQ(log, vb::toWindows1252(linea + QStringLiteral("\r\n")));
}

// The start program alone, in a folder whose name is not plain ASCII: the
// program could not be loaded, with the loader's words naming the shared
// object it looked for there; the same line in the reporter's file under
// every way of naming its folder.
TEST(Cargador, WithoutTheProgramBesideItItEndsInSpanishAndLogsTheReportersLine)
{
    const testsupport::ScratchDir raiz;
    const QString app = raiz.path() + QStringLiteral("/programa ñandú");
    ASSERT_TRUE(QDir().mkpath(app));
    const QString solo = app + QStringLiteral("/KeloArticulos");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELO_ARTICULOS_EXE), solo));
    const QString temporal = raiz.path() + QStringLiteral("/temporal");
    ASSERT_TRUE(QDir().mkpath(temporal));

    struct Caso {
        const char* nombre;
        QList<std::pair<QString, QString>> entorno;
        const char* existente;   // a log there already, by this name
    };
    const QList<Caso> casos{
        {"TEMP with blanks around", {{"TEMP", "  " + temporal + "  "}}, nullptr},
        {"TEMP as a Windows folder", {{"TEMP", "C:" + QString(temporal).replace('/', '\\') + "\\"}}, nullptr},
        {"TEMP empty: the system's folder, its log named otherwise", {{"TEMP", ""}, {"TMPDIR", temporal}}, "zkErr.Log"},
        {"no TEMP", {{"TEMP", QString()}, {"TMPDIR", temporal + "/"}}, "ZKERR.log"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (const QString& viejo : QDir(temporal).entryList(QDir::Files))
            QFile::remove(temporal + QLatin1Char('/') + viejo);
        if (c.existente)
            ASSERT_TRUE(testsupport::writeFile(temporal + QLatin1Char('/') + QLatin1String(c.existente), QByteArray()));
        const QProcessEnvironment e = entornoCon(c.entorno);
        const QString log = logDelReportero(e);
        ASSERT_TRUE(log.startsWith(temporal)) << log.toStdString();

        const Fin fin = corre(solo, {QStringLiteral("@Server=(sqlite)\\demo;")}, e);
        ASSERT_TRUE(fin.termino);
        EXPECT_EQ(fin.estado, QProcess::NormalExit);
        EXPECT_EQ(fin.codigo, 1);
        const QString errores = QString::fromUtf8(fin.errores);
        ASSERT_TRUE(errores.startsWith(QString::fromUtf8(memoria::kNoSeCargo))) << errores.toStdString();
        ASSERT_TRUE(errores.endsWith(QLatin1Char('\n')));
        const QString texto = errores.chopped(1);
        EXPECT_TRUE(texto.contains(app + QStringLiteral("/libKeloArticulos.so"))) << texto.toStdString();
        EXPECT_EQ(QDir(temporal).entryList(QDir::Files), QStringList{QFileInfo(log).fileName()});
        esLaLineaDelReportero(testsupport::readFile(log), memoria::kErrorAlCargar, texto, fin);
    }
}

// Under limits of the address space too small to map the programs'
// libraries (far below, and just below, where the C library alone fits):
// the memory that does not reach, in the program's own sentence.
TEST(Cargador, WhereTheLibrariesCannotBeMappedItSaysTheMemoryDoesNotReach)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << "the address sanitizer reserves terabytes of address space for its shadow memory: no "
                        "program of its build starts under a limit of the address space";
    const testsupport::ScratchDir temporal;
    for (const char* programa : {KELO_FICHASTOCK, KELO_ARTICULOS_EXE})
        for (const int megas : {16, 64}) {
            SCOPED_TRACE(std::string(programa) + " " + std::to_string(megas) + " MB");
            QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
            const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()}});
            const Fin fin = corre(QStringLiteral("prlimit"),
                                  {QStringLiteral("--as=%1").arg(qint64(megas) << 20), QString::fromLocal8Bit(programa),
                                   QStringLiteral("@Server=(sqlite)\\demo;")},
                                  e);
            ASSERT_TRUE(fin.termino);
            EXPECT_EQ(fin.estado, QProcess::NormalExit);
            EXPECT_EQ(fin.codigo, 1);
            EXPECT_EQ(fin.errores, QByteArray(memoria::kSinMemoriaParaVentanas) + '\n');
            esLaLineaDelReportero(testsupport::readFile(temporal.file(QStringLiteral("ZKERR.LOG"))),
                                  memoria::kErrorSinMemoria, QString::fromUtf8(memoria::kSinMemoriaParaVentanas), fin);
        }
}

// No X screen where the programs look for one: Qt says in English that its
// screen plugin could not be loaded, and the program's Spanish sentence
// follows, last; the reporter's line names the plugin too.
TEST(Cargador, WithoutAScreenTheSpanishSentenceFollowsQtsWords)
{
    const testsupport::ScratchDir temporal;
    int pantalla = 4093;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(pantalla)))
        ++pantalla;
    const QString texto = QStringLiteral(
        "El programa no puede abrir su ventana: no se pudo iniciar la pantalla gráfica (el complemento \"xcb\" de Qt). "
        "Revise que el programa corra en una sesión gráfica y vuelva a abrirlo.");
    for (const char* programa : {KELO_FICHASTOCK, KELO_ARTICULOS_EXE}) {
        SCOPED_TRACE(programa);
        QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
        const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()},
                                                  {"QT_QPA_PLATFORM", "xcb"},
                                                  {"DISPLAY", QStringLiteral(":%1").arg(pantalla)},
                                                  {"WAYLAND_DISPLAY", QString()}});
        const Fin fin = corre(QString::fromLocal8Bit(programa), {QStringLiteral("@Server=(sqlite)\\demo;")}, e);
        ASSERT_TRUE(fin.termino);
        EXPECT_EQ(fin.estado, QProcess::NormalExit);
        EXPECT_EQ(fin.codigo, 1);
        const QString errores = QString::fromUtf8(fin.errores);
        const qsizetype ingles = errores.indexOf(QLatin1String("Could not load the Qt platform plugin \"xcb\""));
        EXPECT_GE(ingles, 0) << errores.toStdString();
        EXPECT_TRUE(errores.endsWith(texto + QLatin1Char('\n'))) << errores.toStdString();
        EXPECT_GT(errores.lastIndexOf(texto), ingles);
        esLaLineaDelReportero(testsupport::readFile(temporal.file(QStringLiteral("ZKERR.LOG"))), 51, texto, fin);
    }
}

#endif

} // namespace
