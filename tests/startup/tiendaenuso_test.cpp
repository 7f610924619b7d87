// The sign-in on a shop another program holds, and on a file that is no
// shop: each is told for what it is, in its own words, never with the advice
// about the user, the password and the server of a login that failed; and
// the login form, when it is shown for an embedded shop, shows its platform
// and server as they were given.
#include "InicioFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include "data/DB_Dll.h"
#include "data/frmAcceso.h"
#include "startup/FormularioAcceso.h"
#include "startup/VerificaConexion.h"
#include "support/db/ArchivosSinTienda.h"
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

} // namespace
