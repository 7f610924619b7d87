// The sign-in on a shop another program holds, on a file that is no shop,
// and on what the embedded engine cannot read as a database at all: each is
// told for what it is, in its own words, never with the advice about the
// user, the password and the server of a login that failed; and the login
// form, when it is shown for an embedded shop, shows its platform and server
// as they were given.
#include "InicioFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "data/DB_Dll.h"
#include "data/frmAcceso.h"
#include "startup/FormularioAcceso.h"
#include "startup/VerificaConexion.h"
#include "support/Fifo.h"
#include "support/db/ArchivosSinTienda.h"
#include "support/db/BaseEmbebida.h"
#include "support/db/Bloqueo.h"
#include "support/db/OtroPrograma.h"

namespace {

using TiendaEnUsoTest = InicioTest;

const QString kDemo = QStringLiteral("@Server=(sqlite)\\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;");
const QString kPregunta = QStringLiteral("\r\n\r\n - Desea Intentarlo Nuevamente??? ");

// The shop held by another program (a process of its own) as the program
// starts. Held whole, the connection cannot even read it: the connection's
// box says the data is in use; its Yes tries the same shop again (here once
// the other program let it go), without the login form, and the user signs
// in; its No ends the program. Held for writing, the shop is read and the
// user signs in; the access record, which cannot be written, says the same.
TEST_F(TiendaEnUsoTest, AShopAnotherProgramHoldsIsToldAsHeld)
{
    const testsupport::EsperaDeBloqueo espera(300);
    const QString enUso = QString::fromUtf8(testsupport::kDatosEnUso);
    struct Caso {
        const char* nombre;
        testsupport::BloqueoAjeno::Tipo tipo;
        int respuesta;        // to the connection's box
        QStringList textos;   // the boxes shown
        QStringList titulos;
        bool entra;           // the user signed in; else the program ended (1)
        QStringList acceso;   // the access record's rows
    } casos[] = {
        {"held whole, tried again once released", testsupport::BloqueoAjeno::Exclusivo, prompt::vbYes,
         {enUso + kPregunta}, {QStringLiteral(" Error de Conexion a Base de Datos")}, true, {QStringLiteral("ANA")}},
        {"held whole, not tried again", testsupport::BloqueoAjeno::Exclusivo, prompt::vbNo, {enUso + kPregunta},
         {QStringLiteral(" Error de Conexion a Base de Datos")}, false, {}},
        {"held for writing", testsupport::BloqueoAjeno::Escritura, prompt::vbOK,
         {QStringLiteral("1222 : ") + enUso + QStringLiteral("\r\n")}, {QStringLiteral("Aviso al Operador!")}, true,
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Reinicia();
        ejecuta(QStringLiteral("DELETE FROM Control_Acceso"));
        frmAcceso::setMostrarModal([](frmAcceso&) { ADD_FAILURE() << "the login form was shown"; });
        testsupport::OtroPrograma otro(data_.file(QStringLiteral("demo/DEMO.db")), c.tipo);
        Anota anota([&](const QString& texto) {
            if (texto.startsWith(enUso) && c.respuesta == prompt::vbYes)
                otro.libera();
            return c.respuesta;
        });
        QString conexion;
        if (c.entra) {
            VerificaConexion(false, kDemo, conexion, 3);
            EXPECT_TRUE(gDB().gOpenFlag);
            EXPECT_TRUE(anota.salidas.isEmpty());
        } else {
            EXPECT_THROW(VerificaConexion(false, kDemo, conexion, 3), prompt::ProgramEnded);
            EXPECT_EQ(anota.salidas, QList<int>({1}));
        }
        EXPECT_EQ(anota.textos, c.textos);
        EXPECT_EQ(anota.titulos, c.titulos);
        otro.libera();
        EXPECT_EQ(filas(QStringLiteral("SELECT Usuario FROM Control_Acceso")), c.acceso);
        if (gDB().gCnn.State() == ado::adStateOpen)
            gDB().gCnn.Close();
    }
}

// The shop's name leads to a file of zero bytes or to another program's
// database: one box, the check's own message naming the file (no advice
// about the login), and the program ends before anybody signs in, the file
// left as it was.
TEST_F(TiendaEnUsoTest, AFileThatIsNoShopIsToldAsSuch)
{
    const QString archivo = data_.file(QStringLiteral("demo/DEMO.db"));
    const QString noEsTienda = QStringLiteral("El archivo ") + QDir::toNativeSeparators(archivo)
                               + QStringLiteral(" no es una base de datos de KELO GESTION: ");
    for (const testsupport::ArchivoSinTienda& a : testsupport::ArchivosSinTienda()) {
        if (!a.seAbre)
            continue;
        SCOPED_TRACE(a.nombre);
        Reinicia();
        testsupport::PonArchivoSinTienda(a, archivo);
        const QByteArray huella = testsupport::HuellaDe(archivo);
        frmAcceso::setMostrarModal([](frmAcceso&) { ADD_FAILURE() << "the login form was shown"; });
        Anota anota;
        QString conexion;
        EXPECT_THROW(VerificaConexion(false, kDemo, conexion, 3), prompt::ProgramEnded);
        EXPECT_EQ(anota.salidas, QList<int>({1}));
        ASSERT_EQ(anota.textos.size(), 1);
        EXPECT_TRUE(anota.textos.first().startsWith(noEsTienda)) << anota.textos.first().toStdString();
        EXPECT_FALSE(anota.textos.first().contains(QStringLiteral("Verifique"))) << anota.textos.first().toStdString();
        EXPECT_EQ(testsupport::HuellaDe(archivo), huella);
    }
}

// The login form's platform as each caller presets it for the server it
// shows: an embedded shop its own platform and no port, any other server the
// list's entry it is given and the port as it was; the same form shown again
// for another server does not keep the embedded look.
TEST_F(TiendaEnUsoTest, TheLoginFormShowsThePlatformOfTheServerItShows)
{
    testsupport::writeFile(app_.file(QStringLiteral("BASES.TXT")), QByteArray());
    const struct {
        const char* servidor;
        int plataforma;
        int indice;
        const char* muestra;   // what the list shows
        const char* puerto;
    } casos[] = {
        {"(sqlite)\\demo", 0, -1, "SQLite", ""},
        {"SRV01\\KELOVAR", 0, 0, "SQL Server", "1433"},
        {"(SQLITE)\\tpv1", 1, -1, "SQLite", ""},
        {"#ORA1", 1, 1, "ORACLE", "1433"},
    };
    frmAcceso& f = frmAcceso::Instancia();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.servidor);
        f.TxtPuerto->setText(QStringLiteral("1433"));
        MuestraPlataforma(f, QString::fromLatin1(c.servidor), c.plataforma);
        EXPECT_EQ(f.CboPlataformaDB->currentIndex(), c.indice);
        EXPECT_EQ(c.indice < 0 ? f.CboPlataformaDB->placeholderText() : f.CboPlataformaDB->currentText(),
                  QString::fromLatin1(c.muestra));
        EXPECT_EQ(f.TxtPuerto->text(), QString::fromLatin1(c.puerto));
        EXPECT_EQ(f.CboPlataformaDB->count(), 2);   // the list itself is the same
    }
}

// What is at the shop's name and the embedded engine cannot read as a
// database (nothing, a text file, a wrong header, a FIFO, a folder, a link
// to nowhere, a damaged file), or a shop whose users' table SQLite cannot
// read (its pages overwritten: the opening's first read of the user's row
// fails): the server answered, the file is no database. The connection's box
// gives the engine's own sentence naming the file (or what is there) and the
// question, without the advice about the user, the password and the server;
// no other box (no wrong password, nothing about the read). No ends the
// program before anybody signs in; Yes shows the login form with the shop as
// it was given (the embedded platform), and the user signs in on the shop
// chosen there. What lies at the name is left as it was: nothing is written
// there (no failed sign-in is recorded).
TEST_F(TiendaEnUsoTest, WhatTheEngineCannotReadAsADatabaseIsToldInItsOwnWords)
{
    const QString archivo = data_.file(QStringLiteral("demo/DEMO.db"));
    const QString nombre = QDir::toNativeSeparators(archivo);
    const QString carpeta = QDir::toNativeSeparators(data_.file(QStringLiteral("demo")));
    const QString sinArchivo =
        QStringLiteral("No se puede abrir la base de datos \"DEMO\": no está su archivo en la carpeta ") + carpeta + QLatin1Char('.');
    const QString noEsArchivo = QStringLiteral("No se puede abrir la base de datos \"DEMO\": lo que hay en la carpeta ") + carpeta
                                + QStringLiteral(" con el nombre DEMO.db no es un archivo.");
    const QString sinFormato = QStringLiteral("El archivo ") + nombre
                               + QStringLiteral(" no es una base de datos válida (el archivo no tiene el formato de una "
                                                "base de datos).");
    const QString danado =
        QStringLiteral("El archivo ") + nombre + QStringLiteral(" no es una base de datos válida (el archivo está dañado).");
    // The second shop the login form chooses.
    QDir().mkpath(data_.file(QStringLiteral("otro")));
    ASSERT_TRUE(QFile::copy(archivo, data_.file(QStringLiteral("otro/TIENDA.db"))));
    const QByteArray demo = testsupport::readFile(archivo);
    // Where the users' table begins in the file.
    const qsizetype pagina = testsupport::valorDe(archivo, QStringLiteral("PRAGMA page_size")).toInt();
    const qsizetype usuarios =
        testsupport::valorDe(archivo, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'TA_USUARIOS'")).toInt();
    ASSERT_GT(usuarios, 1);
    // What lies at the name, a FIFO told without opening it.
    const auto huellaDe = [](const QString& f) {
        struct stat st;
        if (::lstat(QFile::encodeName(f).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
            return QByteArray("fifo");
        return testsupport::HuellaDe(f);
    };
    const auto sinTienda = [](testsupport::ArchivoSinTienda::Tipo tipo) {
        return [tipo](const QString& f) {
            for (const testsupport::ArchivoSinTienda& a : testsupport::ArchivosSinTienda())
                if (a.tipo == tipo)
                    testsupport::PonArchivoSinTienda(a, f);
        };
    };
    // The demo shop with `n` bytes from `desde` overwritten.
    const auto estropeada = [&demo](qsizetype desde, qsizetype n) {
        return [&demo, desde, n](const QString& f) {
            QByteArray b = demo;
            b.replace(desde, n, QByteArray(n, '\x5A'));
            testsupport::writeFile(f, b);
        };
    };
    const struct {
        const char* nombre;
        std::function<void(const QString&)> pon;   // what is put at the shop's name
        QString dice;
    } casos[] = {
        {"no file", sinTienda(testsupport::ArchivoSinTienda::Ninguno), sinArchivo},
        {"a text file", sinTienda(testsupport::ArchivoSinTienda::Texto), sinFormato},
        {"a wrong header", estropeada(0, 16), sinFormato},
        {"a FIFO", [](const QString& f) { testsupport::creaFifo(f); }, noEsArchivo},
        {"a folder", sinTienda(testsupport::ArchivoSinTienda::Carpeta), noEsArchivo},
        {"a link to nowhere", sinTienda(testsupport::ArchivoSinTienda::EnlaceANada), sinArchivo},
        {"a damaged catalog", estropeada(100, 400), danado},
        {"a damaged users' table", estropeada((usuarios - 1) * pagina, pagina), danado},
    };
    for (const auto& c : casos) {
        for (const int respuesta : {int(prompt::vbNo), int(prompt::vbYes)}) {
            SCOPED_TRACE(std::string(c.nombre) + (respuesta == prompt::vbYes ? ", Yes" : ", No"));
            Reinicia();
            testsupport::QuitaLoQueHay(archivo);
            c.pon(archivo);
            const QByteArray huella = huellaDe(archivo);
            testsupport::ejecutaEn(data_.file(QStringLiteral("otro/TIENDA.db")), QStringLiteral("DELETE FROM Control_Acceso"));
            int formularios = 0;
            frmAcceso::setMostrarModal([&](frmAcceso& f) {
                ++formularios;
                EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("(sqlite)\\demo"));
                EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("DEMO"));
                EXPECT_EQ(f.CboPlataformaDB->placeholderText(), QStringLiteral("SQLite"));
                EXPECT_EQ(f.CboPlataformaDB->currentIndex(), -1);
                f.TxtServidor->setText(QStringLiteral("(sqlite)\\otro"));
                f.TxtDbName->setText(QStringLiteral("TIENDA"));
                f.bcAceptar_Click();
            });
            Anota anota(respuesta);
            QString conexion;
            if (respuesta == prompt::vbYes) {
                testsupport::sinEsperarAqui(archivo, [&] { VerificaConexion(false, kDemo, conexion, 3); });
                EXPECT_TRUE(anota.salidas.isEmpty());
                EXPECT_EQ(formularios, 1);
                EXPECT_TRUE(gDB().gOpenFlag);
                EXPECT_EQ(gDB().gDBName, QStringLiteral("TIENDA"));
                EXPECT_EQ(testsupport::filasDe(data_.file(QStringLiteral("otro/TIENDA.db")),
                                               QStringLiteral("SELECT Usuario FROM Control_Acceso")),
                          QStringList{QStringLiteral("ANA")});
            } else {
                testsupport::sinEsperarAqui(archivo, [&] {
                    EXPECT_THROW(VerificaConexion(false, kDemo, conexion, 3), prompt::ProgramEnded);
                });
                EXPECT_EQ(anota.salidas, QList<int>({1}));
                EXPECT_EQ(formularios, 0);
                EXPECT_FALSE(gDB().gOpenFlag);
            }
            EXPECT_EQ(anota.textos, QStringList{c.dice + kPregunta});
            EXPECT_EQ(anota.titulos, QStringList{QStringLiteral(" Error de Conexion a Base de Datos")});
            EXPECT_EQ(anota.estilos, QList<int>{prompt::vbYesNo + prompt::vbCritical});
            EXPECT_EQ(huellaDe(archivo), huella);
            if (gDB().gCnn.State() == ado::adStateOpen)
                gDB().gCnn.Close();
        }
    }
    testsupport::QuitaLoQueHay(archivo);
}

} // namespace
