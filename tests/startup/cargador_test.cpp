// The start of the real programs where they cannot open their window before
// any of their code can run, or as it starts: each ends at once with exit
// code 1, saying why in Spanish on the error output (that sentence alone),
// and writes to ZKERR.LOG the line the program's own reporter writes for that
// end (routine "Inicio", " Sin aviso : Abortar"), byte for byte, in the file
// the reporter writes to (TEMP with blanks around, a Windows folder, the
// system's temporary folder where TEMP is empty; the file's name in any case):
//
// - the start program without the shared object that is the program proper
//   beside it, or with one cut short, or with one of the libraries it needs
//   cut short: that the program could not be loaded, the loader's words or
//   the start program's own after it (error 48), also with a stack of 48 KB;
// - a limit of the address space too small to map the program's libraries:
//   the program's sentence for memory that does not reach (error 7); skipped
//   in the address sanitizer's build;
// - no X screen to open, or too little memory to map Qt's screen plugin:
//   the Spanish sentence alone, Qt's own words in ZKERR.LOG before its line.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QMap>
#include <QStandardPaths>
#include <csignal>
#include <cstring>
#include <elf.h>
#include <functional>
#include <link.h>
#include <sys/resource.h>
#include <unistd.h>

#include "app/Cargador.h"
#include "data/RegistroZkErr.h"
#include "data/ReportaError.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/Text1252.h"
#include "support/Fifo.h"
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

// The stack limits a start is tried under: none, and a small one (48 KB)
// where the build allows it (the sanitizer's own start needs more).
QList<rlim_t> pilasDelInicio()
{
    if (testsupport::conSanitizador())
        return {rlim_t(0)};
    return {rlim_t(0), rlim_t(48) << 10};
}

// Runs `programa`; with a limit of its stack of `pila` bytes where given,
// and `mientras` done with it once it started, where given. A program that
// ends by a signal leaves no core.
Fin corre(const QString& programa, const QStringList& argumentos, const QProcessEnvironment& entorno, rlim_t pila = 0,
          const std::function<void(QProcess&)>& mientras = {})
{
    Fin f;
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.setChildProcessModifier([pila] {
        const rlimit sinCore{0, 0};
        setrlimit(RLIMIT_CORE, &sinCore);
        if (pila) {
            const rlimit r{pila, pila};
            setrlimit(RLIMIT_STACK, &r);
        }
    });
    f.desde = QDateTime::currentDateTime().addSecs(-1);
    p.start(programa, argumentos);
    if (mientras)
        mientras(p);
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

// Checks that `log` ends with the reporter's line for error `numero` with
// `texto`, of `rutina` ("Inicio" unless another), no box, at a moment of the
// run. Without `qt` that line is the log's only one; with it, the lines
// before it are each one of Qt's messages (passed over, as the program goes
// on after them), whose words `qt` gets.
void esLaLineaDelReportero(const QByteArray& log, long numero, const QString& texto, const Fin& fin,
                           QStringList* qt = nullptr, const char* rutina = memoria::kRutinaInicio)
{
    ASSERT_TRUE(log.endsWith("\r\n")) << log.toStdString();
    QList<QByteArray> lineas;
    for (qsizetype desde = 0; desde < log.size();) {
        const qsizetype hasta = log.indexOf("\r\n", desde);
        lineas << log.mid(desde, hasta - desde);
        desde = hasta + 2;
    }
    if (!qt)
        ASSERT_EQ(lineas.size(), 1) << log.toStdString();
    const QString deQt = QStringLiteral(" Rutina: - Inicio Mensaje Aviso de Qt: ");
    const QString pasado = QStringLiteral(" Sin aviso : Ignorar");
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        const QByteArray& bytes = lineas[i];
        const QString l = vb::fromWindows1252(bytes);
        ASSERT_FALSE(l.contains(QLatin1Char('\n'))) << log.toStdString();
        const QDateTime momento = QDateTime::fromString(l.left(19), QStringLiteral("MM-dd-yyyy HH:mm:ss"));
        ASSERT_TRUE(momento.isValid()) << log.toStdString();
        EXPECT_GE(momento, fin.desde);
        EXPECT_LE(momento, fin.hasta);
        if (i + 1 < lineas.size()) {
            EXPECT_TRUE(l.mid(19).startsWith(deQt) && l.endsWith(pasado)) << l.toStdString();
            *qt << l.mid(19 + deQt.size()).chopped(pasado.size());
            continue;
        }
        const QString linea =
            zkerr::Linea(momento, zkerr::ParteRutina(QString::fromLatin1(rutina)),
                         zkerr::Mensaje(vb::ErrInfo{numero, texto, QString(), QString(), 0}), QStringLiteral(" Sin aviso : "),
                         zkerr::PalabraRespuesta(prompt::vbAbort, false));
        EXPECT_EQ(bytes + "\r\n", vb::toWindows1252(linea + QStringLiteral("\r\n")));
    }
}

// The end of a start program that could not load its library: code 1, and
// the sentence `texto` alone on the error output and as the one line of the
// log `log`.
void terminoSinCargar(const Fin& fin, const QString& texto, const QString& log)
{
    ASSERT_EQ(fin.estado, QProcess::NormalExit) << fin.errores.toStdString();
    EXPECT_EQ(fin.codigo, 1);
    EXPECT_EQ(QString::fromUtf8(fin.errores), texto + QLatin1Char('\n'));
    esLaLineaDelReportero(testsupport::readFile(log), memoria::kErrorAlCargar, texto, fin);
}

// The article program's start program alone in the folder `carpeta`, made
// where missing. Answers its path.
QString instalaSolo(const QString& carpeta)
{
    EXPECT_TRUE(QDir().mkpath(carpeta));
    const QString programa = carpeta + QStringLiteral("/KeloArticulos");
    EXPECT_TRUE(QFile::copy(QStringLiteral(KELO_ARTICULOS_EXE), programa));
    return programa;
}

// The article program installed in the folder `carpeta`: its start program
// and its shared object, only the first `bytes` bytes of it where given.
// Answers the start program's path.
QString instala(const QString& carpeta, qint64 bytes = -1)
{
    const QString programa = instalaSolo(carpeta);
    QFile origen(QFileInfo(QStringLiteral(KELO_ARTICULOS_EXE)).dir().filePath(QStringLiteral("libKeloArticulos.so")));
    QFile copia(carpeta + QStringLiteral("/libKeloArticulos.so"));
    EXPECT_TRUE(origen.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copia.open(QIODevice::WriteOnly));
    for (qint64 quedan = bytes < 0 ? origen.size() : bytes; quedan > 0;) {
        const QByteArray parte = origen.read(std::min<qint64>(quedan, qint64(1) << 20));
        if (parte.isEmpty())
            break;
        copia.write(parte);
        quedan -= parte.size();
    }
    return programa;
}

// The size of the article program's shared object.
qint64 mideLaBiblioteca()
{
    return QFileInfo(QFileInfo(QStringLiteral(KELO_ARTICULOS_EXE)).dir().filePath(QStringLiteral("libKeloArticulos.so"))).size();
}

// The start program alone, in a folder whose name is not plain ASCII: the
// program could not be loaded, with the loader's words naming the shared
// object it looked for there; the same line in the reporter's file under
// every way of naming its folder.
TEST(Cargador, WithoutTheProgramBesideItItEndsInSpanishAndLogsTheReportersLine)
{
    const testsupport::ScratchDir raiz;
    const QString app = raiz.path() + QStringLiteral("/programa ñandú");
    const QString solo = instalaSolo(app);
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

// No X screen where the programs look for one, and limits of the address
// space where the programs' libraries are mapped but Qt's screen plugin may
// not be: the error output carries the program's Spanish sentence alone (the
// screen that could not be opened, or the memory that does not reach), and
// Qt's own words, which come before it, go to ZKERR.LOG as lines before the
// reporter's. Without a limit, Qt's word that its plugin could not be loaded
// is among them; where the plugin was loaded and found no X server, the
// sentence names the screen, under a limit too; where it was found and
// could not be mapped under the limit (some limit of the sweep is too small
// for it), the sentence is the memory's.
TEST(Cargador, WithoutAScreenOrTheMemoryForItTheErrorOutputCarriesTheSpanishSentenceAlone)
{
    const testsupport::ScratchDir temporal;
    int pantalla = 4093;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(pantalla)))
        ++pantalla;
    const QString sinPantalla = QStringLiteral(
        "El programa no puede abrir su ventana: no se pudo iniciar la pantalla gráfica (el complemento \"xcb\" de Qt). "
        "Revise que el programa corra en una sesión gráfica y vuelva a abrirlo.");
    const QString sinMemoria = QString::fromUtf8(memoria::kSinMemoriaParaVentanas);
    const QString sinHilos = QStringLiteral(
        "El sistema no permite al programa crear los hilos de ejecución que necesita para abrir su ventana (no hay "
        "memoria suficiente o se llegó al límite de procesos): el programa se cierra sin haber hecho nada. Cierre otros "
        "programas y vuelva a abrirlo.");
    QList<int> limites{0};
    if (!testsupport::conSanitizador())
        limites << 96 << 100 << 105 << 110 << 115;
    for (const char* programa : {KELO_FICHASTOCK, KELO_ARTICULOS_EXE}) {
        int sinMapear = 0;   // runs where the plugin could not be mapped
        for (const int megas : limites) {
            SCOPED_TRACE(std::string(programa) + " " + std::to_string(megas) + " MB");
            QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
            const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()},
                                                      {"QT_QPA_PLATFORM", "xcb"},
                                                      {"DISPLAY", QStringLiteral(":%1").arg(pantalla)},
                                                      {"WAYLAND_DISPLAY", QString()}});
            const QStringList argumentos{QStringLiteral("@Server=(sqlite)\\demo;")};
            const Fin fin = megas ? corre(QStringLiteral("prlimit"),
                                          QStringList{QStringLiteral("--as=%1").arg(qint64(megas) << 20),
                                                      QString::fromLocal8Bit(programa)}
                                              + argumentos,
                                          e)
                                  : corre(QString::fromLocal8Bit(programa), argumentos, e);
            ASSERT_TRUE(fin.termino);
            EXPECT_EQ(fin.estado, QProcess::NormalExit);
            EXPECT_EQ(fin.codigo, 1);
            // One sentence: the screen's, or under a limit the memory's (for
            // the windows, or for the threads they need).
            const QString errores = QString::fromUtf8(fin.errores);
            const bool porMemoria = errores == sinMemoria + QLatin1Char('\n') || errores == sinHilos + QLatin1Char('\n');
            if (!porMemoria)
                ASSERT_EQ(errores, sinPantalla + QLatin1Char('\n'));
            EXPECT_TRUE(megas || !porMemoria);
            QStringList qt;
            esLaLineaDelReportero(testsupport::readFile(temporal.file(QStringLiteral("ZKERR.LOG"))),
                                  porMemoria ? memoria::kErrorSinMemoria : 51, errores.chopped(1), fin, &qt);
            const QString dichoPorQt = qt.join(QLatin1Char('|'));
            if (!megas)
                EXPECT_TRUE(dichoPorQt.contains(QLatin1String("qt.qpa.plugin: Could not load the Qt platform plugin \"xcb\"")))
                    << dichoPorQt.toStdString();
            // Where Qt's plugin was loaded and found no X server, the screen
            // is what is missing, whatever the limit; where it was found and
            // not loaded under the limit, or its file could not be mapped to
            // be read, the memory.
            if (dichoPorQt.contains(QLatin1String("could not connect to display"))) {
                EXPECT_FALSE(porMemoria) << dichoPorQt.toStdString();
            } else if (megas
                       && (dichoPorQt.contains(QLatin1String("even though it was found"))
                           || dichoPorQt.contains(QLatin1String("failed to map to memory: Cannot allocate memory")))) {
                EXPECT_EQ(errores, sinMemoria + QLatin1Char('\n')) << dichoPorQt.toStdString();
                ++sinMapear;
            }
        }
        if (limites.size() > 1)
            EXPECT_GT(sinMapear, 0) << "no limit of the sweep kept the plugin from being mapped";
    }
}

// A screen plugin Qt does not have, named where the programs look for one
// (a name mistyped in QT_QPA_PLATFORM, an escape sequence in it; wayland,
// where Qt has no plugin for it), with no limit of the address space and
// under limits far above what the programs need (4 GB, 64 TB): the
// sentence names the plugin asked for, never the memory (nothing failed
// for want of it), with its control characters as blanks on the error
// output as in ZKERR.LOG.
TEST(Cargador, AScreenPluginQtDoesNotHaveIsNamedInTheSentenceUnderAnyLimit)
{
    const testsupport::ScratchDir temporal;
    const auto sentencia = [](const QString& nombre) {
        return QStringLiteral("El programa no puede abrir su ventana: no se pudo iniciar la pantalla gráfica (el "
                              "complemento \"%1\" de Qt). Revise que el programa corra en una sesión gráfica y vuelva "
                              "a abrirlo.")
            .arg(nombre);
    };
    const QList<std::pair<QString, QString>> complementos{
        {QStringLiteral("falta\x1b[31mrojo"), QStringLiteral("falta [31mrojo")},
        {QStringLiteral("wayland"), QStringLiteral("wayland")},
    };
    QList<qint64> limites{0};
    if (!testsupport::conSanitizador())
        limites << (qint64(4) << 30) << (qint64(64) << 40);
    for (const char* programa : {KELO_FICHASTOCK, KELO_ARTICULOS_EXE})
        for (const auto& [complemento, visto] : complementos)
            for (const qint64 limite : limites) {
                SCOPED_TRACE(std::string(programa) + " " + visto.toStdString() + " " + std::to_string(limite));
                QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
                const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()}, {"QT_QPA_PLATFORM", complemento}});
                const QStringList argumentos{QStringLiteral("@Server=(sqlite)\\demo;")};
                const Fin fin = limite ? corre(QStringLiteral("prlimit"),
                                               QStringList{QStringLiteral("--as=%1").arg(limite),
                                                           QString::fromLocal8Bit(programa)}
                                                   + argumentos,
                                               e)
                                       : corre(QString::fromLocal8Bit(programa), argumentos, e);
                ASSERT_TRUE(fin.termino);
                EXPECT_EQ(fin.estado, QProcess::NormalExit);
                EXPECT_EQ(fin.codigo, 1);
                EXPECT_EQ(QString::fromUtf8(fin.errores), sentencia(visto) + QLatin1Char('\n'));
                QStringList qt;
                esLaLineaDelReportero(testsupport::readFile(temporal.file(QStringLiteral("ZKERR.LOG"))), 51,
                                      sentencia(visto), fin, &qt);
            }
}

// A plugin's file Qt cannot map for want of address space (a file of 2 GB
// among the screen plugins, under a limit of 1 GB where the programs open
// their window): where the plugin asked for was found and met no X server,
// the screen is named, not the memory; where no plugin of the name asked for
// was found, the file not read may be it, and the memory is what failed.
TEST(Cargador, APluginFileNotMappedForWantOfMemoryIsBlamedOnlyWhereThePluginWasNotFound)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit a limit of the address space";
    const testsupport::ScratchDir temporal, complementos;
    ASSERT_TRUE(QDir().mkpath(complementos.file(QStringLiteral("platforms"))));
    {
        QFile grande(complementos.file(QStringLiteral("platforms/libqgrande.so")));
        ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
        ASSERT_TRUE(grande.resize(qint64(2) << 30));
    }
    int pantalla = 4093;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(pantalla)))
        ++pantalla;
    const auto sinPantalla = [](const char* nombre) {
        return QStringLiteral("El programa no puede abrir su ventana: no se pudo iniciar la pantalla gráfica (el complemento "
                              "\"%1\" de Qt). Revise que el programa corra en una sesión gráfica y vuelva a abrirlo.")
            .arg(QLatin1String(nombre));
    };
    const QString sinMemoria = QString::fromUtf8(memoria::kSinMemoriaParaVentanas);
    const struct {
        const char* complemento;
        QString sentencia;
        long numero;
    } casos[] = {
        {"xcb", sinPantalla("xcb"), 51},
        {"grande", sinMemoria, memoria::kErrorSinMemoria},
    };
    for (const char* programa : {KELO_FICHASTOCK, KELO_ARTICULOS_EXE})
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(programa) + " " + c.complemento);
            QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
            const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()},
                                                      {"QT_PLUGIN_PATH", complementos.path()},
                                                      {"QT_QPA_PLATFORM", QString::fromLatin1(c.complemento)},
                                                      {"DISPLAY", QStringLiteral(":%1").arg(pantalla)},
                                                      {"WAYLAND_DISPLAY", QString()}});
            const Fin fin = corre(QStringLiteral("prlimit"),
                                  {QStringLiteral("--as=%1").arg(qint64(1) << 30), QString::fromLocal8Bit(programa),
                                   QStringLiteral("@Server=(sqlite)\\demo;")},
                                  e);
            ASSERT_TRUE(fin.termino);
            EXPECT_EQ(fin.estado, QProcess::NormalExit);
            EXPECT_EQ(fin.codigo, 1);
            EXPECT_EQ(QString::fromUtf8(fin.errores), c.sentencia + QLatin1Char('\n'));
            QStringList qt;
            esLaLineaDelReportero(testsupport::readFile(temporal.file(QStringLiteral("ZKERR.LOG"))), c.numero, c.sentencia, fin,
                                  &qt);
            EXPECT_TRUE(qt.join(QLatin1Char('|')).contains(QLatin1String("libqgrande.so: failed to map to memory")))
                << qt.join(QLatin1Char('|')).toStdString();
        }
}

// The article program's shared object cut short, as an interrupted copy or
// update or a full disk leave it, from its first 64 bytes to half the file:
// it is told as a library that cannot be loaded, with the start program's
// own words where the loader would have read past its end (the file's size
// and the size its headers give), and never ends the process with a
// signal; also with a stack of 48 KB.
TEST(Cargador, ALibraryCutShortIsToldBeforeItIsMapped)
{
    const qint64 mide = mideLaBiblioteca();
    ASSERT_GT(mide, qint64(4) << 20);
    const testsupport::ScratchDir raiz;
    const testsupport::ScratchDir temporal;
    const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()}});
    for (const qint64 bytes : {qint64(64), qint64(1024), qint64(4096), qint64(65536), qint64(1) << 20, mide / 2}) {
        const QString app = raiz.path() + QStringLiteral("/cortada en %1").arg(bytes);
        const QString programa = instala(app, bytes);
        const QString biblioteca = app + QStringLiteral("/libKeloArticulos.so");
        for (const rlim_t pila : pilasDelInicio()) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes, stack " + std::to_string(pila));
            QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
            const Fin fin = corre(programa, {QStringLiteral("@Server=(sqlite)\\demo;")}, e, pila);
            ASSERT_TRUE(fin.termino);
            ASSERT_EQ(fin.estado, QProcess::NormalExit) << fin.errores.toStdString();
            EXPECT_EQ(fin.codigo, 1);
            const QString errores = QString::fromUtf8(fin.errores);
            ASSERT_TRUE(errores.startsWith(QString::fromUtf8(memoria::kNoSeCargo) + biblioteca)) << errores.toStdString();
            ASSERT_TRUE(errores.endsWith(QLatin1Char('\n')));
            if (bytes > 64)
                EXPECT_EQ(errores.mid(int(qstrlen(memoria::kNoSeCargo))),
                          biblioteca
                              + QStringLiteral(": la biblioteca está incompleta o dañada: el archivo mide %1 bytes, y sus "
                                               "encabezados dicen que mide al menos %2.\n")
                                    .arg(bytes)
                                    .arg(mide));
            esLaLineaDelReportero(testsupport::readFile(temporal.file(QStringLiteral("ZKERR.LOG"))),
                                  memoria::kErrorAlCargar, errores.chopped(1), fin);
        }
    }
}

// The article program's shared object whole, but with headers that put a
// segment where another one is (its memory running into the next one's, or
// placed after the last) or the part made read-only after the load past the
// last: the loader would map it or make it read-only over what the process
// holds there, the C library the net writes with among it, and the process
// would end with no word. It is told as a damaged library before it is
// mapped, in the start program's own words.
TEST(Cargador, ALibraryWhoseSegmentsOverlapIsToldBeforeItIsMapped)
{
    const testsupport::ScratchDir raiz;
    const testsupport::ScratchDir temporal;
    const QString app = raiz.file(QStringLiteral("programa"));
    const QString programa = instala(app);
    const QString biblioteca = app + QStringLiteral("/libKeloArticulos.so");
    QFile archivo(biblioteca);
    ASSERT_TRUE(archivo.open(QIODevice::ReadWrite));
    ElfW(Ehdr) c;
    ASSERT_EQ(archivo.read(reinterpret_cast<char*>(&c), sizeof c), qint64(sizeof c));
    ASSERT_EQ(c.e_phentsize, sizeof(ElfW(Phdr)));
    // Where each segment to load and the part made read-only after the load
    // are described, and what they say.
    QList<std::pair<qint64, ElfW(Phdr)>> encabezados;
    QList<int> cargas;
    int soloLectura = -1;
    for (int i = 0; i < c.e_phnum; ++i) {
        ElfW(Phdr) p;
        const qint64 en = qint64(c.e_phoff) + i * qint64(sizeof p);
        ASSERT_TRUE(archivo.seek(en));
        ASSERT_EQ(archivo.read(reinterpret_cast<char*>(&p), sizeof p), qint64(sizeof p));
        if (p.p_type == PT_LOAD)
            cargas << int(encabezados.size());
        else if (p.p_type == PT_GNU_RELRO)
            soloLectura = int(encabezados.size());
        else
            continue;
        encabezados << std::pair{en, p};
    }
    ASSERT_GE(cargas.size(), 2);
    ASSERT_GE(soloLectura, 0);
    const ElfW(Phdr)& ultima = encabezados[cargas.last()].second;
    struct Caso {
        const char* nombre;
        int cual;           // the header changed
        ElfW(Phdr) cambio;  // what it says then
    };
    ElfW(Phdr) largo = encabezados[cargas[0]].second;
    largo.p_memsz = ElfW(Xword)(64) << 20;
    ElfW(Phdr) despues = encabezados[cargas[1]].second;
    despues.p_vaddr += (ultima.p_vaddr + ultima.p_memsz - despues.p_vaddr + 0xfffff) & ~ElfW(Addr)(0xfff);
    despues.p_paddr = despues.p_vaddr;
    ElfW(Phdr) relro = encabezados[soloLectura].second;
    relro.p_memsz = ElfW(Xword)(64) << 20;
    const Caso casos[] = {{"a segment's memory running into the next one's", cargas[0], largo},
                          {"a segment placed after the last", cargas[1], despues},
                          {"the part made read-only running past the last segment", soloLectura, relro}};
    const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()}});
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        for (const auto& [en, p] : encabezados) {
            ASSERT_TRUE(archivo.seek(en));
            ASSERT_EQ(archivo.write(reinterpret_cast<const char*>(&p), sizeof p), qint64(sizeof p));
        }
        ASSERT_TRUE(archivo.seek(encabezados[caso.cual].first));
        ASSERT_EQ(archivo.write(reinterpret_cast<const char*>(&caso.cambio), sizeof caso.cambio),
                  qint64(sizeof caso.cambio));
        ASSERT_TRUE(archivo.flush());
        QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
        const Fin fin = corre(programa, {QStringLiteral("@Server=(sqlite)\\demo;")}, e);
        ASSERT_TRUE(fin.termino);
        const QString texto = QString::fromUtf8(memoria::kNoSeCargo) + biblioteca
                              + QStringLiteral(": la biblioteca está dañada: sus encabezados ponen en memoria una parte "
                                               "sobre otra.");
        ASSERT_NO_FATAL_FAILURE(terminoSinCargar(fin, texto, temporal.file(QStringLiteral("ZKERR.LOG"))));
    }
}

// The article program's shared object whole, with 64 KB of zeros at the
// start of its table of relocations (in its first read-only segment): the
// system's loader finds them nonsense and ends the process itself as it
// loads it, with code 127 and its own words. The start program tells it as
// a damaged library instead: code 1, its sentence alone on the error output
// and the reporter's line; also with a stack of 48 KB.
TEST(Cargador, ALibraryWhoseRelocationsAreZerosIsToldAsDamaged)
{
    const testsupport::ScratchDir raiz;
    const testsupport::ScratchDir temporal;
    const QString app = raiz.file(QStringLiteral("programa"));
    const QString programa = instala(app);
    const QString biblioteca = QFileInfo(app + QStringLiteral("/libKeloArticulos.so")).canonicalFilePath();
    {
        QFile f(biblioteca);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ElfW(Ehdr) c;
        ASSERT_EQ(f.read(reinterpret_cast<char*>(&c), sizeof c), qint64(sizeof c));
        qint64 en = -1, mide = 0;
        for (int i = 0; i < c.e_shnum && en < 0; ++i) {
            ElfW(Shdr) sh;
            ASSERT_TRUE(f.seek(qint64(c.e_shoff) + i * qint64(sizeof sh)));
            ASSERT_EQ(f.read(reinterpret_cast<char*>(&sh), sizeof sh), qint64(sizeof sh));
            if (sh.sh_type == SHT_RELA || sh.sh_type == SHT_REL) {
                en = qint64(sh.sh_offset);
                mide = std::min<qint64>(qint64(sh.sh_size), 65536);
            }
        }
        ASSERT_GE(en, 0) << "no table of relocations";
        ASSERT_TRUE(f.seek(en));
        ASSERT_EQ(f.write(QByteArray(int(mide), '\0')), mide);
    }
    const QString texto = QString::fromUtf8(memoria::kNoSeCargo) + biblioteca
                          + QStringLiteral(": la biblioteca o una de las que necesita está dañada: el sistema no pudo "
                                           "cargarla (sus datos para el cargador no son válidos).");
    const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()}});
    for (const rlim_t pila : pilasDelInicio()) {
        SCOPED_TRACE(pila);
        QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
        const Fin fin = corre(programa, {QStringLiteral("@Server=(sqlite)\\demo;")}, e, pila);
        ASSERT_TRUE(fin.termino);
        ASSERT_NO_FATAL_FAILURE(terminoSinCargar(fin, texto, temporal.file(QStringLiteral("ZKERR.LOG"))));
    }
}

// The path of the library of the test's own process whose file name holds
// `nombre` (Qt's, SQLite's), from its mappings; empty where none is mapped.
QString bibliotecaMapeada(const char* nombre)
{
    QFile mapas(QStringLiteral("/proc/self/maps"));
    if (!mapas.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray& l : mapas.readAll().split('\n'))
        if (l.contains(nombre))
            return QString::fromLocal8Bit(l.mid(l.indexOf('/')));
    return QString();
}

// One of the libraries the program needs cut short (here SQLite's, found
// first where LD_LIBRARY_PATH says): the start program cannot measure it
// before the system loads it, and the system reads past its end. The net
// held during the load tells it as a library that cannot be loaded, in the
// start program's words, and writes the reporter's line; also with a stack
// of 48 KB.
TEST(Cargador, ALibraryItNeedsCutShortIsToldByTheNetHeldDuringTheLoad)
{
    const QString sqlite = bibliotecaMapeada("/libsqlite3.so");
    if (sqlite.isEmpty())
        GTEST_SKIP() << "SQLite is not a shared library here";
    const testsupport::ScratchDir bibliotecas;
    const testsupport::ScratchDir temporal;
    {
        QFile origen(sqlite);
        ASSERT_TRUE(origen.open(QIODevice::ReadOnly));
        ASSERT_TRUE(bibliotecas.write(QStringLiteral("libsqlite3.so.0"), origen.read(origen.size() / 2)).size());
    }
    const QProcessEnvironment e =
        entornoCon({{"TEMP", temporal.path()}, {"LD_LIBRARY_PATH", bibliotecas.path()}});
    const QString biblioteca =
        QFileInfo(QFileInfo(QStringLiteral(KELO_ARTICULOS_EXE)).dir().filePath(QStringLiteral("libKeloArticulos.so")))
            .canonicalFilePath();
    const QString texto = QString::fromUtf8(memoria::kNoSeCargo) + biblioteca
                          + QStringLiteral(": el sistema no pudo leer entera una de las bibliotecas que el programa "
                                           "necesita al cargarla (está incompleta o dañada).");
    for (const rlim_t pila : pilasDelInicio()) {
        SCOPED_TRACE(pila);
        QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
        const Fin fin = corre(QStringLiteral(KELO_ARTICULOS_EXE), {QStringLiteral("@Server=(sqlite)\\demo;")}, e, pila);
        ASSERT_TRUE(fin.termino);
        ASSERT_NO_FATAL_FAILURE(terminoSinCargar(fin, texto, temporal.file(QStringLiteral("ZKERR.LOG"))));
    }
}

// The start program alone in a folder whose name holds control characters
// (an escape sequence that would colour a terminal, a bell, a line break):
// the loader's words that name it reach the error output with those
// characters as blanks, as they reach the log; also with a stack of 48 KB.
TEST(Cargador, TheLoadersWordsReachTheErrorOutputWithoutControlCharacters)
{
    const testsupport::ScratchDir raiz;
    const QString solo = instalaSolo(raiz.path() + QStringLiteral("/programa \x1b[31mrojo\x07\nfalso"));
    const testsupport::ScratchDir temporal;
    const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()}});
    for (const rlim_t pila : pilasDelInicio()) {
        SCOPED_TRACE(pila);
        QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
        const Fin fin = corre(solo, {}, e, pila);
        ASSERT_TRUE(fin.termino);
        ASSERT_EQ(fin.estado, QProcess::NormalExit) << fin.errores.toStdString();
        EXPECT_EQ(fin.codigo, 1);
        const QString errores = QString::fromUtf8(fin.errores);
        ASSERT_TRUE(errores.endsWith(QLatin1Char('\n')));
        const QString texto = errores.chopped(1);
        EXPECT_TRUE(texto.contains(raiz.path() + QStringLiteral("/programa  [31mrojo  falso/libKeloArticulos.so")))
            << texto.toStdString();
        for (const QChar c : texto)
            EXPECT_GE(c.unicode(), 0x20) << texto.toStdString();
        esLaLineaDelReportero(testsupport::readFile(temporal.file(QStringLiteral("ZKERR.LOG"))), memoria::kErrorAlCargar,
                              texto, fin);
    }
}

// One rule for the log's folder in both writers, the start program (its
// shared object missing) and the program (no screen to open): where TEMP and
// TMPDIR are unset, each writes its line in the system's /tmp; so it does
// where TMPDIR names a folder that is missing, and where TEMP names a
// drive's root ("C:\\") or the root itself, never in the root. Run where /tmp
// can be a folder of the test's own (a mount namespace of the process's own,
// where the folder is mounted on /tmp: a machine may give the namespace and
// still deny the mount).
TEST(Cargador, WithoutTempBothWritersFollowOneRuleAndNeverLogInTheRoot)
{
    const testsupport::ScratchDir tmp;
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString montaTmp = QStringLiteral("mount --bind \"$0\" /tmp");
    if (unshare.isEmpty()
        || QProcess::execute(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                       QStringLiteral("sh"), QStringLiteral("-c"), montaTmp, tmp.path()})
               != 0)
        GTEST_SKIP() << "no mount namespace of the test's own here, or no mount on /tmp in it";
    const bool habiaEnLaRaiz = !QDir(QStringLiteral("/")).entryList({QStringLiteral("zkerr.log")}, QDir::Files).isEmpty();
    // Both installed in the folder that becomes /tmp: the build's own may be
    // below the system's /tmp, hidden once the test's folder is put there.
    instalaSolo(tmp.file(QStringLiteral("app")));
    instala(tmp.file(QStringLiteral("entero")));
    int pantalla = 4093;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(pantalla)))
        ++pantalla;
    struct Caso {
        const char* nombre;
        QString temp;       // null: unset
        QString tmpdir;     // null: unset
    };
    const QString falta = tmp.file(QStringLiteral("no/existe"));
    const QList<Caso> casos{{"TEMP and TMPDIR unset", QString(), QString()},
                            {"TMPDIR missing", QString(), falta},
                            {"TEMP a drive's root", QStringLiteral("C:\\"), QString()},
                            {"TEMP the root, TMPDIR missing", QStringLiteral("/"), falta}};
    struct Escritor {
        const char* nombre;
        QString programa;   // as seen with the test's folder as /tmp
        long numero;
    };
    const QList<Escritor> escritores{{"the start program", QStringLiteral("/tmp/app/KeloArticulos"), memoria::kErrorAlCargar},
                                     {"the program", QStringLiteral("/tmp/entero/KeloArticulos"), 51}};
    for (const Caso& c : casos)
        for (const Escritor& w : escritores) {
            SCOPED_TRACE(std::string(c.nombre) + ", " + w.nombre);
            QFile::remove(tmp.file(QStringLiteral("ZKERR.LOG")));
            const QProcessEnvironment e = entornoCon({{"TEMP", c.temp},
                                                      {"TMPDIR", c.tmpdir},
                                                      {"QT_QPA_PLATFORM", "xcb"},
                                                      {"DISPLAY", QStringLiteral(":%1").arg(pantalla)},
                                                      {"WAYLAND_DISPLAY", QString()}});
            const Fin fin = corre(unshare,
                                  {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                   QStringLiteral("sh"), QStringLiteral("-c"),
                                   montaTmp + QStringLiteral(" && exec \"$1\" '@Server=(sqlite)\\demo;'"), tmp.path(),
                                   w.programa},
                                  e);
            ASSERT_TRUE(fin.termino);
            EXPECT_EQ(fin.estado, QProcess::NormalExit);
            EXPECT_EQ(fin.codigo, 1) << fin.errores.toStdString();
            const QString texto = QString::fromUtf8(fin.errores).chopped(1);
            EXPECT_TRUE(texto.startsWith(QString::fromUtf8(memoria::kNoSeCargo))
                        || texto.startsWith(QLatin1String("El programa no puede abrir su ventana")))
                << texto.toStdString();
            QStringList qt;
            esLaLineaDelReportero(testsupport::readFile(tmp.file(QStringLiteral("ZKERR.LOG"))), w.numero, texto, fin, &qt);
            if (!habiaEnLaRaiz)
                for (const QString& enLaRaiz : QDir(QStringLiteral("/")).entryList({QStringLiteral("zkerr.log")}, QDir::Files)) {
                    ADD_FAILURE() << "a log written in the root: /" << enLaRaiz.toStdString();
                    QFile::remove(QStringLiteral("/") + enLaRaiz);
                }
        }
}

// Something other than a file where the program's shared object should be:
// a FIFO (an open for reading would wait for a writer for ever), a link to
// one, a folder, a device. The start program looks before it reads and tells
// it at once, in its own words, with code 1 and the reporter's line; also
// with a stack of 48 KB. The run is given 30 s (a hang is a failure).
TEST(Cargador, WhatIsNotAFileAtTheLibrarysNameIsToldWithoutWaiting)
{
    const testsupport::ScratchDir raiz;
    const testsupport::ScratchDir temporal;
    const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()}});
    struct Caso {
        const char* nombre;
        std::function<bool(const QString& lugar)> pon;
        const char* que;
    };
    const QString fifo = raiz.file(QStringLiteral("tuberia"));
    ASSERT_TRUE(testsupport::creaFifo(fifo));
    const QList<Caso> casos{
        {"a FIFO", [](const QString& l) { return testsupport::creaFifo(l); }, "una tubería con nombre (FIFO)"},
        {"a link to a FIFO", [&](const QString& l) { return QFile::link(fifo, l); }, "una tubería con nombre (FIFO)"},
        {"a folder", [](const QString& l) { return QDir().mkpath(l); }, "una carpeta"},
        {"a device", [](const QString& l) { return QFile::link(QStringLiteral("/dev/zero"), l); }, "un dispositivo"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        const QString app = raiz.file(QStringLiteral("programa %1").arg(++n));
        const QString programa = instalaSolo(app);
        const QString biblioteca = app + QStringLiteral("/libKeloArticulos.so");
        ASSERT_TRUE(c.pon(biblioteca)) << c.nombre;
        const QString texto = QString::fromUtf8(memoria::kNoSeCargo) + biblioteca
                              + QStringLiteral(": en lugar de la biblioteca hay %1.").arg(QString::fromUtf8(c.que));
        for (const rlim_t pila : pilasDelInicio()) {
            SCOPED_TRACE(std::string(c.nombre) + ", stack " + std::to_string(pila));
            QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
            const Fin fin = corre(programa, {QStringLiteral("@Server=(sqlite)\\demo;")}, e, pila);
            ASSERT_TRUE(fin.termino) << "the start program waited";
            ASSERT_NO_FATAL_FAILURE(terminoSinCargar(fin, texto, temporal.file(QStringLiteral("ZKERR.LOG"))));
        }
    }
}

#ifdef KELO_ABANDONA_AL_CARGAR

// A library that ends the process from its constructor as the start program
// loads it, after its own words in English (GLib's, where the memory it asks
// for is refused): with room to spare, the program could not be loaded,
// saying a library ended it; where no block of addresses can be had any
// more, the memory did not reach. Either way code 1, the Spanish sentence
// alone on the error output, and the reporter's line; by an abort or by a
// breakpoint's trap, also with a stack of 48 KB.
TEST(Cargador, ALibraryThatEndsTheProcessAsItLoadsIsToldInSpanishWithTheRealCause)
{
    const testsupport::ScratchDir raiz;
    const testsupport::ScratchDir temporal;
    const QString app = raiz.file(QStringLiteral("programa"));
    const QString programa = instalaSolo(app);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELO_ABANDONA_AL_CARGAR), app + QStringLiteral("/libKeloArticulos.so")));
    const QString biblioteca = QFileInfo(app + QStringLiteral("/libKeloArticulos.so")).canonicalFilePath();
    const QString abandono = QString::fromUtf8(memoria::kNoSeCargo) + biblioteca
                             + QStringLiteral(": una de las bibliotecas que el programa necesita terminó el programa "
                                              "mientras se cargaba.");
    const QString sinMemoria = QString::fromUtf8(memoria::kSinMemoriaParaVentanas);
    for (const bool memoriaAgotada : {false, true})
        for (const char* senal : {"abort", "trap"})
            for (const rlim_t pila : pilasDelInicio()) {
                SCOPED_TRACE(std::string(memoriaAgotada ? "no memory left, " : "room to spare, ") + senal + ", stack "
                             + std::to_string(pila));
                if (memoriaAgotada && testsupport::conSanitizador())
                    continue;   // its shadow memory does not start under a limit of the address space
                QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
                const QProcessEnvironment e =
                    entornoCon({{"TEMP", temporal.path()},
                                {"KELO_PRUEBA_SENAL", QString::fromLatin1(senal)},
                                {"KELO_PRUEBA_SIN_MEMORIA", memoriaAgotada ? QStringLiteral("1") : QString()}});
                const Fin fin = corre(programa, {QStringLiteral("@Server=(sqlite)\\demo;")}, e, pila);
                ASSERT_TRUE(fin.termino);
                ASSERT_EQ(fin.estado, QProcess::NormalExit) << fin.errores.toStdString();
                EXPECT_EQ(fin.codigo, 1);
                const QString texto = memoriaAgotada ? sinMemoria : abandono;
                EXPECT_EQ(QString::fromUtf8(fin.errores), texto + QLatin1Char('\n'));
                esLaLineaDelReportero(testsupport::readFile(temporal.file(QStringLiteral("ZKERR.LOG"))),
                                      memoriaAgotada ? memoria::kErrorSinMemoria : memoria::kErrorAlCargar, texto, fin);
            }
}

#endif

#ifdef KELO_FALLA_AL_CORRER

std::pair<qint64, qint64> codigoDe(const QString& ruta, const char* nombre);

// Writes `bytes` over the code of kelo_prueba_funcion in the copy of the
// failing library at `ruta`, whole.
void danaLaFuncion(const QString& ruta, char bytes)
{
    const auto [en, mide] = codigoDe(ruta, "kelo_prueba_funcion");
    ASSERT_GE(en, 0);
    ASSERT_GE(mide, 2);
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(en));
    ASSERT_EQ(f.write(QByteArray(int(mide), bytes)), mide);
}

// The causes that end a running program, as the net held for its life tells
// them, judged by the instruction that faulted and the address it reached:
// - a grave fault of the program: its own abort (a check of the heap, Qt's
//   fatal word), a write through a null pointer or into the read-only data
//   or code of a library (Qt's, the C library's, its own), the compiler's
//   trap, and any fault in its own library, which was checked and sealed
//   before it was loaded (a block of zeros or bytes that are no instruction
//   in its code, a jump into its data);
// - a damaged library or file (reinstall), only where code of another
//   library is no code (zeros, bytes that are no instruction), where code
//   jumped into another library's data, or on a bus error inside a file cut
//   short under its mapping (a library's, a data file's);
// - an exception nothing caught: the program's own sentence with the
//   exception's words (masked, controls as blanks), never the C++ library's
//   words in English before it;
// each with its line (error 51, routine "FallaGrave"), and then the end the
// signal has (a core where the system keeps them; an exception's abort
// told once). A signal sent by another process is no fault of the program:
// it ends the program as it would, with no word and no line.
TEST(Cargador, TheNetTellsTheCauseItSawAndLeavesASignalSentByAnotherProcessAlone)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << "the sanitizer's runtime takes faults itself and ends the program in its own words";
    const testsupport::ScratchDir raiz;
    const testsupport::ScratchDir temporal;
    const QString app = raiz.file(QStringLiteral("programa"));
    const QString programa = instalaSolo(app);
    const QString propia = app + QStringLiteral("/libKeloArticulos.so");
    const QString ajena = raiz.file(QStringLiteral("libajena.so"));
    const QString delPrograma = QString::fromUtf8(memoria::kFallaDelPrograma);
    const QString deBiblioteca = QString::fromUtf8(memoria::kFallaGrave);
    const QString abortado = QStringLiteral("el programa se detuvo ante un error que no pudo atender (SIGABRT)");
    const QString segv = QStringLiteral("un acceso a memoria no válido (SIGSEGV)");
    const QString sigill = QStringLiteral("una instrucción no válida (SIGILL)");
    const QString sigbus = QStringLiteral("la memoria de un archivo que ya no está entero (SIGBUS)");
    // What a case damages in the code of kelo_prueba_funcion: nothing (0),
    // a block of zeros or bytes that are no instruction; in the program's
    // own library or in the other library it loads.
    constexpr char kSano = 1, kCeros = 0, kIlegal = char(0xff);
    struct Caso {
        const char* falla;
        QString texto;   // empty: no word and no line
        int senal;
        char danoPropio = kSano;
        char danoAjeno = kSano;
        bool conPalabrasAntes = false;   // a library's own words come before the sentence
    };
    const Caso casos[] = {
        {"abort", delPrograma + abortado, SIGABRT},
        {"liberacion", delPrograma + abortado, SIGABRT, kSano, kSano, true},
        {"qfatal", delPrograma + abortado, SIGABRT, kSano, kSano, true},
        {"excepcion", delPrograma + QStringLiteral("nada la atiende"), SIGABRT},
        {"excepcion_secreta", delPrograma + QStringLiteral("no se abre Server=srv;Pwd=****; [2J fin"), SIGABRT},
        {"excepcion_muda", delPrograma + QStringLiteral("una excepción que el programa no atendió"), SIGABRT},
        {"nulo", delPrograma + segv, SIGSEGV},
        {"codigo_ajeno", delPrograma + segv, SIGSEGV},
        {"datos_de_qt", delPrograma + segv, SIGSEGV},
        {"datos_propios", delPrograma + segv, SIGSEGV},
#if defined(__x86_64__) || defined(__i386__)
        {"trampa", delPrograma + sigill, SIGILL},
#endif
#if defined(__x86_64__)
        {"funcion_propia", delPrograma + segv, SIGSEGV, kCeros},
        {"funcion_propia", delPrograma + sigill, SIGILL, kIlegal},
        {"datos_propios_saltados", delPrograma + segv, SIGSEGV},
        {"funcion_ajena", deBiblioteca + segv, SIGSEGV, kSano, kCeros},
        {"funcion_ajena", deBiblioteca + sigill, SIGILL, kSano, kIlegal},
        {"datos_ajenos", deBiblioteca + segv, SIGSEGV},
        {"biblioteca_cortada", deBiblioteca + sigbus, SIGBUS},
#endif
        {"archivo", deBiblioteca + sigbus, SIGBUS},
        {"espera", QString(), SIGSEGV},
        {"espera", QString(), SIGBUS},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.falla) + ", signal " + std::to_string(c.senal) + ", damage "
                     + std::to_string(int(c.danoPropio)) + "/" + std::to_string(int(c.danoAjeno)));
        for (const QString& copia : {propia, ajena}) {
            QFile::remove(copia);
            ASSERT_TRUE(QFile::copy(QStringLiteral(KELO_FALLA_AL_CORRER), copia));
            ASSERT_TRUE(QFile(copia).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner));
        }
        if (c.danoPropio != kSano)
            ASSERT_NO_FATAL_FAILURE(danaLaFuncion(propia, c.danoPropio));
        if (c.danoAjeno != kSano)
            ASSERT_NO_FATAL_FAILURE(danaLaFuncion(ajena, c.danoAjeno));
        const QString log = temporal.file(QStringLiteral("ZKERR.LOG"));
        QFile::remove(log);
        const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()},
                                                  {"KELO_PRUEBA_FALLA", QString::fromLatin1(c.falla)},
                                                  {"KELO_PRUEBA_CARPETA", raiz.path()},
                                                  {"KELO_PRUEBA_BIBLIOTECA", ajena}});
        // kill -SEGV from another process once the program runs.
        const auto mata = [&c](QProcess& p) {
            if (!c.texto.isEmpty())
                return;
            while (!p.readAllStandardOutput().contains("listo") && p.waitForReadyRead(30000 * testsupport::lentitud()))
                ;
            ::kill(pid_t(p.processId()), c.senal);
        };
        const Fin fin = corre(programa, {}, e, 0, mata);
        ASSERT_TRUE(fin.termino);
        EXPECT_EQ(fin.estado, QProcess::CrashExit) << fin.errores.toStdString() << " (code " << fin.codigo << ")";
        EXPECT_EQ(fin.codigo, c.senal);
        if (c.texto.isEmpty()) {
            EXPECT_EQ(fin.errores, QByteArray());
            EXPECT_FALSE(QFileInfo::exists(log));
            continue;
        }
        // The C library's words for a bad free, and Qt's fatal word where
        // no handler of the program's takes it, come before the sentence;
        // nothing else does.
        const QString errores = QString::fromUtf8(fin.errores);
        if (c.conPalabrasAntes)
            EXPECT_TRUE(errores.endsWith(QLatin1Char('\n') + c.texto + QLatin1Char('\n'))) << errores.toStdString();
        else
            EXPECT_EQ(errores, c.texto + QLatin1Char('\n'));
        esLaLineaDelReportero(testsupport::readFile(log), memoria::kErrorInterno, c.texto, fin, nullptr,
                              memoria::kRutinaFallaGrave);
    }
}

#endif

#ifdef KELO_CAMBIA_AL_CARGAR

// The program's shared object replaced by another file (renamed over it, as
// an update does, or written over in place, as cp does) after the start
// program checked it, as the start program loads it. The loader maps the
// bytes that were checked (a sealed copy of them): here the program
// proper runs (and ends naming the screen plugin it was given, one Qt does
// not have), where the file now at the name, cut short, would have been
// mapped and read past its end. Without /proc (a mount namespace where it is
// hidden; the loader can then be given the file only by its name) the load
// of a file other than the one checked is refused before its entry runs.
TEST(Cargador, ALibraryReplacedAsItIsLoadedIsNeverMappedUnchecked)
{
    const qint64 mide = mideLaBiblioteca();
    const testsupport::ScratchDir raiz;
    const testsupport::ScratchDir temporal;
    const auto entorno = [&](const QString& nueva, const QString& lugar) {
        QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()},
                                            {"QT_QPA_PLATFORM", QStringLiteral("falta")},
                                            {"KELO_PRUEBA_NUEVA", nueva},
                                            {"KELO_PRUEBA_LUGAR", lugar}});
        if (testsupport::conSanitizador())   // its runtime first among the libraries
            e.insert(QStringLiteral("ASAN_OPTIONS"),
                     e.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        return e;
    };
    for (const bool encima : {false, true}) {
        SCOPED_TRACE(encima ? "with /proc, written over in place" : "with /proc, renamed over");
        const QString app = raiz.file(QStringLiteral("con proc %1").arg(encima));
        const QString programa = instala(app);
        const QString biblioteca = app + QStringLiteral("/libKeloArticulos.so");
        // Renamed over: a copy cut short. Written over in place: a copy whole
        // but for a block of zeros where the program's entry is (what the
        // file holds while cp writes it over differs from what was checked
        // in the bytes the loader maps).
        const qint64 nuevaMide = encima ? mide : mide / 2;
        instala(raiz.file(QStringLiteral("cortada %1").arg(encima)), nuevaMide);
        const QString cortada = raiz.file(QStringLiteral("cortada %1/libKeloArticulos.so").arg(encima));
        if (encima) {
            const auto [en, largo] = codigoDe(cortada, memoria::kEntradaDelPrograma);
            ASSERT_GE(en, 0);
            QFile f(cortada);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(en));
            ASSERT_EQ(f.write(QByteArray(int(largo), '\0')), largo);
        }
        QProcessEnvironment e = entorno(cortada, biblioteca);
        e.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KELO_CAMBIA_AL_CARGAR));
        if (encima)
            e.insert(QStringLiteral("KELO_PRUEBA_ENCIMA"), QStringLiteral("1"));
        QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
        const Fin fin = corre(programa, {QStringLiteral("@Server=(sqlite)\\demo;")}, e);
        ASSERT_TRUE(fin.termino);
        EXPECT_FALSE(QFileInfo::exists(cortada)) << "the file was not put in the library's place";
        EXPECT_EQ(QFileInfo(biblioteca).size(), nuevaMide);
        ASSERT_EQ(fin.estado, QProcess::NormalExit) << fin.errores.toStdString();
        EXPECT_EQ(fin.codigo, 1);
        const QString texto = QStringLiteral(
            "El programa no puede abrir su ventana: no se pudo iniciar la pantalla gráfica (el complemento \"falta\" de "
            "Qt). Revise que el programa corra en una sesión gráfica y vuelva a abrirlo.");
        EXPECT_EQ(QString::fromUtf8(fin.errores), texto + QLatin1Char('\n'));
        QStringList qt;
        esLaLineaDelReportero(testsupport::readFile(temporal.file(QStringLiteral("ZKERR.LOG"))), 51, texto, fin, &qt);
    }

    {
        SCOPED_TRACE("without /proc");
        if (testsupport::conSanitizador())
            GTEST_SKIP() << "the sanitizer's runtime reads /proc as the program starts";
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        const QString ocultaProc = QStringLiteral("mount -t tmpfs ninguno /proc");
        if (unshare.isEmpty()
            || QProcess::execute(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                           QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                                           ocultaProc + QStringLiteral(" && ! test -e /proc/self")})
                   != 0)
            GTEST_SKIP() << "no mount namespace of the test's own here, or /proc cannot be hidden in it";
        const QString app = raiz.file(QStringLiteral("sin proc"));
        const QString programa = instala(app);
        const QString biblioteca = app + QStringLiteral("/libKeloArticulos.so");
        const QString copia = raiz.file(QStringLiteral("copia.so"));
        ASSERT_TRUE(QFile::copy(biblioteca, copia));
        QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
        const Fin fin = corre(unshare,
                              {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                               QStringLiteral("sh"), QStringLiteral("-c"),
                               ocultaProc + QStringLiteral(" && export LD_PRELOAD=\"$0\" && exec \"$1\""),
                               QStringLiteral(KELO_CAMBIA_AL_CARGAR), programa},
                              entorno(copia, biblioteca));
        ASSERT_TRUE(fin.termino);
        EXPECT_FALSE(QFileInfo::exists(copia)) << "the file was not put in the library's place";
        const QString texto = QString::fromUtf8(memoria::kNoSeCargo) + biblioteca
                              + QStringLiteral(": la biblioteca se reemplazó mientras el programa se cargaba (una copia "
                                               "o una actualización en curso).");
        ASSERT_NO_FATAL_FAILURE(terminoSinCargar(fin, texto, temporal.file(QStringLiteral("ZKERR.LOG"))));
    }
}

#endif

// Where the code of the function `nombre`, which the library at `ruta` gives
// out, lies in its file: its offset and its size (-1 and 0 where it is not
// found), read from the library's dynamic symbols and its segments.
std::pair<qint64, qint64> codigoDe(const QString& ruta, const char* nombre)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {-1, 0};
    const uchar* b = f.map(0, f.size());
    if (!b)
        return {-1, 0};
    const auto* c = reinterpret_cast<const ElfW(Ehdr)*>(b);
    const auto* secciones = reinterpret_cast<const ElfW(Shdr)*>(b + c->e_shoff);
    for (int i = 0; i < c->e_shnum; ++i) {
        if (secciones[i].sh_type != SHT_DYNSYM)
            continue;
        const char* nombres = reinterpret_cast<const char*>(b + secciones[secciones[i].sh_link].sh_offset);
        const auto* simbolos = reinterpret_cast<const ElfW(Sym)*>(b + secciones[i].sh_offset);
        for (size_t j = 0; j < secciones[i].sh_size / sizeof(ElfW(Sym)); ++j) {
            if (std::strcmp(nombres + simbolos[j].st_name, nombre) != 0 || !simbolos[j].st_value)
                continue;
            const auto* segmentos = reinterpret_cast<const ElfW(Phdr)*>(b + c->e_phoff);
            for (int k = 0; k < c->e_phnum; ++k) {
                const ElfW(Phdr)& p = segmentos[k];
                if (p.p_type == PT_LOAD && simbolos[j].st_value >= p.p_vaddr
                    && simbolos[j].st_value + simbolos[j].st_size <= p.p_vaddr + p.p_filesz)
                    return {qint64(simbolos[j].st_value - p.p_vaddr + p.p_offset), qint64(simbolos[j].st_size)};
            }
        }
    }
    return {-1, 0};
}

// Code that cannot run as the article program starts: a block of zeros where
// the entry of its own shared object is (a power cut in the middle of an
// update), or bytes that are no instruction where the first function of
// Qt's it calls is (in a copy of Qt's core library found first where
// LD_LIBRARY_PATH says). Both are loaded, and their code cannot run. The net
// held for the program's life tells it by whose code it is: the program's
// own library was checked and sealed before it was loaded, and a fault in it
// is a grave fault of the program; Qt's code that is no code, a damaged
// library (reinstall). Each with its line (error 51, routine "FallaGrave"),
// and the program ends as the signal ends it (no exit code of its own); also
// with a stack of 48 KB. In the sanitizer's build its runtime reports the
// fault after the sentence and ends the program.
TEST(Cargador, CodeThatCannotRunIsToldByWhoseCodeItIsAndTheProgramEndsAsTheSignalWould)
{
    const QString qt = bibliotecaMapeada("/libQt6Core.so");
    ASSERT_FALSE(qt.isEmpty());
    const testsupport::ScratchDir raiz;
    const testsupport::ScratchDir temporal;
    const testsupport::ScratchDir bibliotecas;
    const QString app = raiz.file(QStringLiteral("programa"));
    const QString programa = instala(app);
    const QString propia = app + QStringLiteral("/libKeloArticulos.so");
    const QString qtDanado = bibliotecas.file(QStringLiteral("libQt6Core.so.6"));
    ASSERT_TRUE(QFile::copy(qt, qtDanado));
    ASSERT_TRUE(QFile(qtDanado).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Writes `bytes` over the code of the function `nombre` of the library
    // at `ruta`, its size kept.
    const auto dana = [](const QString& ruta, const char* nombre, char bytes) {
        const qint64 antes = QFileInfo(ruta).size();
        const auto [en, mide] = codigoDe(ruta, nombre);
        ASSERT_GE(en, 0) << nombre;
        ASSERT_GT(mide, 0);
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(en));
        ASSERT_EQ(f.write(QByteArray(int(mide), bytes)), mide);
        f.close();
        ASSERT_EQ(QFileInfo(ruta).size(), antes);
    };
    ASSERT_NO_FATAL_FAILURE(dana(propia, memoria::kEntradaDelPrograma, '\0'));
    ASSERT_NO_FATAL_FAILURE(
        dana(qtDanado, "_Z22qInstallMessageHandlerPFv9QtMsgTypeRK18QMessageLogContextRK7QStringE", char(0xff)));
    const QMap<int, QString> deBiblioteca{
        {SIGSEGV, QStringLiteral("un acceso a memoria no válido (SIGSEGV)")},
        {SIGILL, QStringLiteral("una instrucción no válida (SIGILL)")},
        {SIGBUS, QStringLiteral("la memoria de un archivo que ya no está entero (SIGBUS)")}};
    QMap<int, QString> delPrograma = deBiblioteca;
    delPrograma[SIGBUS] = QStringLiteral("un acceso a memoria no válido (SIGBUS)");
    struct Caso {
        const char* que;
        QString instalado;         // the start program of the case
        QString lugarDeBibliotecas;   // LD_LIBRARY_PATH, where given
        QString falla;             // the sentence's first part
        QMap<int, QString> porSenal;
    };
    const Caso casos[] = {
        {"its own library", programa, QString(), QString::fromUtf8(memoria::kFallaDelPrograma), delPrograma},
        {"Qt's", QStringLiteral(KELO_ARTICULOS_EXE), bibliotecas.path(), QString::fromUtf8(memoria::kFallaGrave),
         deBiblioteca},
    };
    for (const Caso& c : casos) {
        QList<std::pair<QString, QString>> cambios{{"TEMP", temporal.path()}};
        if (!c.lugarDeBibliotecas.isEmpty())
            cambios.append({"LD_LIBRARY_PATH", c.lugarDeBibliotecas});
        const QProcessEnvironment e = entornoCon(cambios);
        for (const rlim_t pila : pilasDelInicio()) {
            SCOPED_TRACE(std::string(c.que) + ", stack " + std::to_string(pila));
            QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
            const Fin fin = corre(c.instalado, {QStringLiteral("@Server=(sqlite)\\demo;")}, e, pila);
            ASSERT_TRUE(fin.termino);
            const QString errores = QString::fromUtf8(fin.errores);
            QString texto;
            for (const QString& que : c.porSenal)
                if (errores.startsWith(c.falla + que + QLatin1Char('\n')))
                    texto = c.falla + que;
            ASSERT_FALSE(texto.isEmpty()) << errores.toStdString() << " (" << fin.estado << ", " << fin.codigo << ")";
            if (testsupport::conSanitizador()) {
                EXPECT_NE(fin.estado == QProcess::NormalExit ? fin.codigo : 1, 0);
            } else {
                EXPECT_EQ(errores, texto + QLatin1Char('\n'));
                EXPECT_EQ(fin.estado, QProcess::CrashExit);
                EXPECT_EQ(c.porSenal.value(fin.codigo), texto.mid(c.falla.size())) << "ended by signal " << fin.codigo;
            }
            esLaLineaDelReportero(testsupport::readFile(temporal.file(QStringLiteral("ZKERR.LOG"))),
                                  memoria::kErrorInterno, texto, fin, nullptr, memoria::kRutinaFallaGrave);
        }
    }
}

// A stack (ulimit -s) too small for the program proper to start, though
// enough for its start program: the program's own code runs it out. The net
// tells it as the stack that did not reach (error 28, "Out of stack space"),
// never as a damaged library nor with no word: as the program runs (routine
// "FallaGrave", ending as the signal does), or, where it ran out in the load
// already, as the start's end (routine "Inicio", code 1).
TEST(Cargador, AStackTooSmallForTheProgramIsToldAsTheStack)
{
    if (testsupport::conSanitizador())
        GTEST_SKIP() << "the sanitizer's runtime needs more stack than the limit of this test to start";
    const testsupport::ScratchDir temporal;
    const QString texto = QString::fromUtf8(memoria::kSinPila);
    const QProcessEnvironment e = entornoCon({{"TEMP", temporal.path()}, {"QT_QPA_PLATFORM", "offscreen"}});
    for (const char* programa : {KELO_FICHASTOCK, KELO_ARTICULOS_EXE}) {
        SCOPED_TRACE(programa);
        QFile::remove(temporal.file(QStringLiteral("ZKERR.LOG")));
        const Fin fin = corre(QString::fromLocal8Bit(programa), {QStringLiteral("@Server=(sqlite)\\demo;")}, e,
                              rlim_t(32) << 10);
        ASSERT_TRUE(fin.termino);
        EXPECT_EQ(QString::fromUtf8(fin.errores), texto + QLatin1Char('\n'));
        const bool alCargar = fin.estado == QProcess::NormalExit;
        if (alCargar)
            EXPECT_EQ(fin.codigo, 1);
        else
            EXPECT_EQ(fin.codigo, SIGSEGV);
        esLaLineaDelReportero(testsupport::readFile(temporal.file(QStringLiteral("ZKERR.LOG"))), memoria::kErrorSinPila,
                              texto, fin, nullptr, alCargar ? memoria::kRutinaInicio : memoria::kRutinaFallaGrave);
    }
}

#endif

} // namespace
