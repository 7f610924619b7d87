// A shop's file that is no shop (empty, or without the tables every program
// reads at its start) is told once, by its name, and nobody signs in on it.
#include "InicioFixture.h"

#include <QDir>
#include <QFileInfo>

#include "data/DB_Dll.h"
#include "data/frmAcceso.h"
#include "startup/ArchivoTienda.h"
#include "startup/VerificaConexion.h"
#include "ui/Dll_Display.h"

using ArchivoTiendaTest = InicioTest;

TEST_F(ArchivoTiendaTest, AFileThatIsNoShopIsToldOnceAndTheProgramEnds)
{
    const QString archivo = data_.file(QStringLiteral("demo/DEMO.db"));
    const QString nombre = QDir::toNativeSeparators(archivo);
    const struct {
        const char* caso;
        QStringList sql;   // made of the demo shop before the start (nothing: an empty file)
        QString porque;
    } casos[] = {
        {"an empty file", {}, QStringLiteral("está vacío")},
        {"no settings", {QStringLiteral("DROP TABLE TA_CONFIGURACION")}, QStringLiteral("le falta la tabla TA_CONFIGURACION")},
        {"no settings, users nor access record",
         {QStringLiteral("DROP TABLE TA_CONFIGURACION"), QStringLiteral("DROP TABLE TA_USUARIOS"),
          QStringLiteral("DROP TABLE Control_Acceso")},
         QStringLiteral("le faltan las tablas TA_CONFIGURACION, TA_USUARIOS y Control_Acceso")},
    };
    const QByteArray demo = testsupport::readFile(archivo);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_TRUE(testsupport::writeFile(archivo, c.sql.isEmpty() ? QByteArray() : demo));
        for (const QString& sql : c.sql)
            ejecuta(sql);
        Reinicia();
        formulario([](frmAcceso&) { ADD_FAILURE() << "the login form was shown"; });
        Anota anota;
        QString conexion;
        EXPECT_THROW(VerificaConexion(false,
                                      QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;"),
                                      conexion, 3),
                     prompt::ProgramEnded);
        EXPECT_EQ(anota.textos, QStringList{QStringLiteral("El archivo %1 no es una base de datos de KELO GESTION: %2.")
                                                .arg(nombre, c.porque)});
        EXPECT_EQ(anota.estilos, QList<int>{prompt::vbCritical + prompt::vbOKOnly});
        EXPECT_EQ(anota.salidas, QList<int>{1});
        EXPECT_EQ(vecesFormulario(), 0);
        EXPECT_EQ(gCartel().ventana(), nullptr);
        // Nothing was written into it.
        if (c.sql.isEmpty())
            EXPECT_EQ(QFileInfo(archivo).size(), 0);
        else
            EXPECT_TRUE(filas(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'SCHEMA_VERSION'")).size() == 1);
    }
}
