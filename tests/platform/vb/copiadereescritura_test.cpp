// The copy a file rewritten in place keeps while it is written goes only
// into a folder of the user's own that was checked: opened once, without
// following a link, and used through that handle, so that a folder swapped
// for a link after the check (a shared cache or temporary folder without
// the sticky bit lets anyone rename it) cannot lead the copy elsewhere.
#include "platform/vb/ArchivoEntero.h"

#include "support/ProcesosHijos.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
namespace {

// The ordinary user the writer runs as.
constexpr uid_t kNadie = 65534;

QByteArray nativo(const QString& ruta)
{
    return QFile::encodeName(ruta);
}

// A folder of `dueno` with mode `modo` (chmod, past the umask).
QString carpetaDe(const QString& ruta, uid_t dueno, mode_t modo)
{
    EXPECT_TRUE(QDir().mkpath(ruta)) << ruta.toStdString();
    EXPECT_EQ(::chown(nativo(ruta).constData(), dueno, dueno), 0) << ruta.toStdString();
    EXPECT_EQ(::chmod(nativo(ruta).constData(), modo), 0) << ruta.toStdString();
    return ruta;
}

// The copies of rewrites under `carpeta`, at any depth (links not followed).
QStringList copiasBajo(const QString& carpeta)
{
    return testsupport::filesUnder(carpeta, QStringLiteral("*.copia"));
}

// "owner mode" of what is at `ruta` (not followed), "-" when nothing is,
// "link" for a link.
std::string dueno(const QString& ruta)
{
    struct stat st {};
    if (::lstat(nativo(ruta).constData(), &st) != 0)
        return "-";
    if (S_ISLNK(st.st_mode))
        return "link";
    return std::to_string(st.st_uid) + " " + QString::number(st.st_mode & 07777, 8).toStdString()
           + (S_ISDIR(st.st_mode) ? " dir" : "");
}

} // namespace

// An INI file the user may write in a folder he may not is rewritten in
// place, its copy kept meanwhile; the cache or temporary folder named by
// XDG_CACHE_HOME or TMPDIR is shared, mode 0777 without the sticky bit.
// The copy lands in the copies' folder made there for the user alone (0700,
// his, with each missing folder above it made 0700 too), and nowhere else.
// When another user renames that folder away right after it was checked and
// puts a link to a folder of his in its place, the copy still goes into the
// folder that was checked (now under the other name): the link's target
// stays empty. Each time the file ends with its new content and no copy is
// left anywhere.
TEST(CopiaDeReescritura, GoesOnlyIntoTheFolderThatWasChecked)
{
    if (testsupport::NumeroDeHijo() >= 0) {
        ASSERT_NE(::geteuid(), 0u);
        const QString nulo;
        const auto var = [](const char* n) { return qEnvironmentVariable(n); };
        const testsupport::EnvScope home("HOME", var("KELO_PRUEBA_HOME"));
        const testsupport::EnvScope cache("XDG_CACHE_HOME",
                                          qEnvironmentVariableIsSet("KELO_PRUEBA_CACHE") ? var("KELO_PRUEBA_CACHE") : nulo);
        const testsupport::EnvScope temporal("TMPDIR", var("KELO_PRUEBA_TEMPORAL"));
        const QString ajena = var("KELO_PRUEBA_AJENA");
        const QString base = var("KELO_PRUEBA_BASE");
        int cambios = 0;
        vb::pruebas::gCarpetaDeCopia = [&](const QString& carpeta) {
            ++cambios;
            if (ajena.isEmpty())
                return;
            // The other user's doing, between the check and the copy.
            ASSERT_EQ(::rename(nativo(carpeta).constData(), nativo(carpeta + QStringLiteral(".apartada")).constData()), 0);
            ASSERT_EQ(::symlink(nativo(ajena).constData(), nativo(carpeta).constData()), 0);
        };
        int etapas = 0;
        vb::pruebas::gEntreEscrituras = [&](int etapa) {
            if (etapa != 0)
                return;
            ++etapas;
            // While the rewrite lasts: its copy, in the folder checked alone.
            const QString copias = var("KELO_PRUEBA_COPIAS");
            const QStringList halladas = copiasBajo(base);
            ASSERT_EQ(halladas.size(), 1) << halladas.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(QFileInfo(halladas[0]).absolutePath(), copias);
            EXPECT_EQ(dueno(copias), std::to_string(::geteuid()) + " 700 dir");
            EXPECT_EQ(dueno(halladas[0]), std::to_string(::geteuid()) + " 600");
        };
        vb::ArchivoEntero a(var("KELO_PRUEBA_INI"));
        QByteArray contenido;
        const bool abierto = a.AbreParaCambiar(contenido, 1 << 20);
        if (abierto) {
            a.archivo().write(contenido + "Y=2\r\n");
            EXPECT_TRUE(a.Termina()) << a.mensaje().toStdString();
        }
        vb::pruebas::gCarpetaDeCopia = nullptr;
        vb::pruebas::gEntreEscrituras = nullptr;
        ASSERT_TRUE(abierto) << a.mensaje().toStdString();
        EXPECT_EQ(cambios, 1);
        EXPECT_EQ(etapas, 1);
        return;
    }
    if (!testsupport::PuedeCorrerComoOtroUsuario())
        GTEST_SKIP() << "runs a program as an ordinary user: needs root and setpriv";
    enum class Donde { Cache, Temporal };
    const struct {
        const char* que;
        Donde donde;
        bool cambiada;   // swapped for a link right after the check
    } casos[] = {
        {"a shared cache folder", Donde::Cache, false},
        {"a shared cache folder, the copies' folder swapped for a link", Donde::Cache, true},
        {"a shared temporary folder", Donde::Temporal, false},
        {"a shared temporary folder, the copies' folder swapped for a link", Donde::Temporal, true},
    };
    const QByteArray antes = "[A]\r\nX=1\r\n";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        testsupport::CarpetaParaOtroUsuario otro;
        ASSERT_TRUE(otro.valida());
        // The program's folder as root installed it, with the user's INI file.
        const QString programa = carpetaDe(otro.file(QStringLiteral("programa")), 0, 0755);
        const QString ini = programa + QStringLiteral("/HQ742vt.INI");
        ASSERT_TRUE(testsupport::writeFile(ini, antes));
        ASSERT_EQ(::chown(nativo(ini).constData(), kNadie, kNadie), 0);
        // Open to all, without the sticky bit. The cache folder named there
        // and the folder above it are not there yet.
        const QString compartida = carpetaDe(otro.file(QStringLiteral("compartida")), 0, 0777);
        const QString ajena = carpetaDe(otro.file(QStringLiteral("ajena")), 0, 0777);
        const QString cache = compartida + QStringLiteral("/nueva/cache");
        const QStringList padres = c.donde == Donde::Cache ? QStringList{compartida + QStringLiteral("/nueva"), cache}
                                                           : QStringList{};
        const QString usada = c.donde == Donde::Cache ? cache + QStringLiteral("/kelo-reescrituras")
                                                      : compartida + QStringLiteral("/kelo-reescrituras-%1").arg(kNadie);
        const QString revisada = usada + (c.cambiada ? QStringLiteral(".apartada") : QString());
        QList<QPair<QString, QString>> entorno{
            {QStringLiteral("KELO_PRUEBA_INI"), ini},
            {QStringLiteral("KELO_PRUEBA_BASE"), otro.path()},
            {QStringLiteral("KELO_PRUEBA_COPIAS"), revisada},
            {QStringLiteral("KELO_PRUEBA_TEMPORAL"), c.donde == Donde::Temporal ? compartida : otro.path()},
            // No home folder: no cache folder but the one named.
            {QStringLiteral("KELO_PRUEBA_HOME"), otro.file(QStringLiteral("no-esta"))}};
        if (c.donde == Donde::Cache)
            entorno.append({QStringLiteral("KELO_PRUEBA_CACHE"), cache});
        if (c.cambiada)
            entorno.append({QStringLiteral("KELO_PRUEBA_AJENA"), ajena});
        const testsupport::Usuario nadie{kNadie, kNadie};
        testsupport::CorreEnHijos(1, entorno, &nadie, otro.path());
        EXPECT_EQ(testsupport::readFile(ini), antes + "Y=2\r\n");
        EXPECT_EQ(copiasBajo(otro.path()), QStringList{});
        EXPECT_TRUE(QDir(ajena).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        for (const QString& p : padres + QStringList{revisada})
            EXPECT_EQ(dueno(p), std::to_string(kNadie) + " 700 dir") << p.toStdString();
        EXPECT_EQ(dueno(usada), c.cambiada ? "link" : std::to_string(kNadie) + " 700 dir");
        EXPECT_EQ(dueno(compartida), "0 777 dir");
    }
}
#endif
