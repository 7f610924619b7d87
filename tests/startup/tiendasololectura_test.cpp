// The program started on a shop it cannot write (on a read-only medium, or a
// read-only file): it signs in and shows the card, and the writes of its
// start (the access record; the update of an older shop's schema) fail with
// a Spanish message that names the file, never with SQLite's own English.
#include "InicioFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/DB_Dll.h"
#include "data/frmAcceso.h"
#include "db/TestDb.h"
#include "startup/VerificaConexion.h"
#include "support/CarpetaLimitada.h"

using TiendaSoloLecturaTest = InicioTest;

namespace {

const QString kSoloLectura = QStringLiteral("el archivo es de solo lectura o está en un disco o carpeta donde no se "
                                            "puede escribir");

} // namespace

TEST_F(TiendaSoloLecturaTest, TheProgramStartedOnAShopItCannotWriteSaysSoInSpanish)
{
    if (!hayProgramaGuiado())
        GTEST_SKIP() << "the driven stock card program is not built";
    const QStringList archivos{QStringLiteral("demo/DEMO.db"), QStringLiteral("demo/ZK_PLOMVARUNEBO.db")};
    testsupport::CarpetaChica chica(256 * 1024);
    QString datos = data_.path();
    if (chica.montada()) {
        // A medium nothing can be written to.
        datos = chica.path();
        for (const QString& a : archivos)
            ASSERT_TRUE(QDir().mkpath(QFileInfo(chica.file(a)).path()) && QFile::copy(data_.file(a), chica.file(a)));
        ASSERT_TRUE(chica.soloLectura());
    } else if (!testsupport::escribeSinPermiso()) {
        // Read-only files, where permissions hold.
        for (const QString& a : archivos)
            ASSERT_TRUE(QFile::setPermissions(data_.file(a), QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                                  | QFileDevice::ReadOther));
    } else {
        GTEST_SKIP() << "no read-only place here: " << chica.porque().toStdString();
    }
    const QString archivo = QDir::toNativeSeparators(datos + QStringLiteral("/demo/DEMO.db"));
    const QByteArray antes = testsupport::readFile(archivo);

    const Corrida c = correPrograma(datos);
    EXPECT_EQ(c.registro,
              QStringList({QStringLiteral("caja [Aviso al Operador!] 3906 : No se puede grabar en la base de datos %1: %2. / ")
                               .arg(archivo, kSoloLectura),
                           QStringLiteral("ficha")}));
    EXPECT_EQ(c.codigo, 0);
    EXPECT_EQ(testsupport::readFile(archivo), antes);
    for (const QString& a : archivos)
        QFile::setPermissions(data_.file(a), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A shop of an older schema on a read-only medium: its update cannot be
// written, and that is said in Spanish, naming the file; the user signs in on
// it as it is.
TEST_F(TiendaSoloLecturaTest, AnOlderShopOnAReadOnlyMediumIsToldWhyItWasNotUpdated)
{
    testsupport::CarpetaChica chica(256 * 1024);
    if (!chica.montada())
        GTEST_SKIP() << chica.porque().toStdString();
    {
        Db db(data_.file(QStringLiteral("demo/DEMO.db")));
        comoVersion4(db);
    }
    for (const QString& a : {QStringLiteral("demo/DEMO.db"), QStringLiteral("demo/ZK_PLOMVARUNEBO.db")})
        ASSERT_TRUE(QDir().mkpath(QFileInfo(chica.file(a)).path()) && QFile::copy(data_.file(a), chica.file(a)));
    ASSERT_TRUE(chica.soloLectura());
    const testsupport::EnvScope datos("KELO_DATADIR", chica.path());
    const QString archivo = QDir::toNativeSeparators(chica.file(QStringLiteral("demo/DEMO.db")));

    frmAcceso::setMostrarModal([](frmAcceso&) { ADD_FAILURE() << "the login form was shown"; });
    Anota anota;
    QString conexion;
    VerificaConexion(false, QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;"),
                     conexion, 3);
    EXPECT_EQ(anota.textos,
              QStringList({QStringLiteral("Ha ocurrido el Siguiente Error (-2147467259) No se pudo actualizar la base de "
                                          "datos DEMO a la versión 5 del esquema: %1 (%2). El programa sigue con la "
                                          "versión 4; se intentará de nuevo al iniciarlo.")
                               .arg(kSoloLectura, archivo),
                           QStringLiteral("3906 : No se puede grabar en la base de datos %1: %2.\r\n")
                               .arg(archivo, kSoloLectura)}));
    EXPECT_TRUE(anota.salidas.isEmpty());
    EXPECT_TRUE(gDB().gOpenFlag);
    gDB().gCnn.Close();
}
