// The login form frmAcceso: its controls, loading with and without
// registered connections, cue texts, keyboard, Conectar / Cancelar, the
// registration of a connection and the desktop launcher.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "data/AccesoDirecto.h"
#include "data/ArchivoBases.h"
#include "data/DB_Dll.h"
#include "data/LoginFormHost.h"
#include "data/frmAcceso.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/VbError.h"
#include "support/Fifo.h"
#include "support/TestSupport.h"

namespace {


// Answers every box with one answer and keeps what was shown (for boxes
// whose texts belong to the data-access object).
class Anota : public prompt::Handler {
public:
    // Takes the place of the current handler for as long as the object lives. Two of them must be
    // destroyed in reverse order of creation, or the wrong handler is put back.
    explicit Anota(int respuesta) : respuesta_(respuesta), anterior_(prompt::handler()) { prompt::setHandler(this); }
    ~Anota() override { prompt::setHandler(anterior_); }
    int msgBox(const QString& text, int style, const QString& title) override
    {
        // The three lists grow together, so the same index in each belongs to the same box.
        textos << text;
        titulos << title;
        estilos << style;
        return respuesta_;
    }
    QString inputBox(const QString&, const QString&, const QString&, bool* ok) override
    {
        // Answers as if the operator had cancelled. The pointer is optional and is checked before
        // it is written.
        if (ok)
            *ok = false;
        return {};
    }
    // Must not return to the caller, so it throws, and the test process goes on instead of ending.
    [[noreturn]] void endProgram(int code) override { throw prompt::ProgramEnded(code); }
    QStringList textos;
    QStringList titulos;
    QList<int> estilos;

private:
    int respuesta_;
    // Borrowed: it is put back by the destructor and not deleted here.
    prompt::Handler* anterior_;
};

// Gives each test its own program, data and desktop folders through environment variables, so that
// a BASES.TXT or a launcher written by one test is never found by another or on the real desktop.
class FrmAccesoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appdir_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", app_.path());
        datadir_ = std::make_unique<testsupport::EnvScope>("KELO_DATADIR", data_.path());
        desktop_ = std::make_unique<testsupport::EnvScope>("XDG_DESKTOP_DIR", escritorio_.path());
        // Comes after the variables, so that what is created anew from here on finds the scratch
        // folders.
        Reinicia();
    }
    void TearDown() override
    {
        // Drops the form and the database objects while the variables still point at the scratch
        // folders.
        Reinicia();
        desktop_.reset();
        datadir_.reset();
        appdir_.reset();
    }
    // The form, its two hooks, the login host, the database objects and the connection file state
    // are shared by the whole process. The reset runs before and after each test, so a test
    // neither inherits them nor leaves them behind.
    static void Reinicia()
    {
        frmAcceso::Descarga();
        frmAcceso::setMostrarModal({});
        // A test may set a function that captures its own locals by reference, so it must not stay
        // for the next test.
        frmAcceso::setDestinoSesion({});
        setLoginFormHost(nullptr);
        ReiniciaInstanciasDB();
        ReiniciaArchivoBases();
    }
    QString bases() const { return app_.file(QStringLiteral("BASES.TXT")); }
    // An empty database of the embedded engine: <data>/<carpeta>/<nombre>.db.
    void creaServidor(const QString& carpeta, const QString& nombre)
    {
        QDir().mkpath(data_.file(carpeta));
        // An empty file is a valid database for SQLite, so opening it succeeds. The server
        // (sqlite)\demo with the database DEMO leads to demo/DEMO.db.
        testsupport::writeFile(data_.file(carpeta + QLatin1Char('/') + nombre + QStringLiteral(".db")), QByteArray());
    }
    // Builds one line of BASES.TXT: name, database, login, encrypted password and server. The
    // database name serves as login and as password too. Fields are joined by bare commas without
    // quoting, so an argument with a comma would shift the ones after it.
    static QByteArray registro(const char* nombre, const char* base, const char* servidor)
    {
        const QString clave = gUtiles().Encripta(QString::fromLatin1(base));
        return QByteArray(nombre) + ',' + base + ',' + base + ',' + clave.toLatin1() + ',' + servidor + "\r\n";
    }

    // Declared before the variables below: members are destroyed in reverse order, so the
    // environment is released before the folders it names.
    testsupport::ScratchDir app_;
    testsupport::ScratchDir data_;
    testsupport::ScratchDir escritorio_;
    std::unique_ptr<testsupport::EnvScope> appdir_;
    std::unique_ptr<testsupport::EnvScope> datadir_;
    std::unique_ptr<testsupport::EnvScope> desktop_;
};

// Finds a control at any depth by object name and class. A missing one is recorded as a failure
// but does not stop the test, so the caller has to check for null before using the result.
template <class W>
W* Control(QWidget* form, const char* nombre)
{
    W* w = form->findChild<W*>(QString::fromLatin1(nombre));
    EXPECT_NE(w, nullptr) << nombre;
    return w;
}

TEST_F(FrmAccesoTest, ControlsCarryTheSuiteNamesCaptionsTooltipsAndSizes)
{
    frmAcceso f;
    EXPECT_EQ(f.objectName(), QStringLiteral("frmAcceso"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Control de Acceso"));
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.size(), QSize(579, 313));

    struct Caso {
        const char* nombre;
        QString texto;
        QString ayuda;
        QRect lugar;   // pixels, relative to the control's container
    };
    // The cue texts are the real content of the boxes, not placeholders, so code that reads text()
    // gets them as if they had been typed. The password box starts empty and has only a tooltip.
    const Caso casos[] = {
        {"Label7", "KELOVAR", "", QRect(0, 24, 585, 49)},
        {"Label2", "Usuario", "", QRect(16, 16, 65, 17)},
        {"Label3", "Contraseña", "", QRect(16, 40, 65, 17)},
        {"Label4", "Base de datos", "", QRect(16, 64, 81, 17)},
        {"Label5", "Servidor", "", QRect(16, 88, 65, 17)},
        {"Label6", "Plataforma", "", QRect(16, 128, 65, 17)},
        {"TxtUserId", "Ingrese el usuario", "Ingrese el nombre de usuario", QRect(96, 16, 209, 19)},
        {"TxtUserPassword", "", "Ingrese la contraseña", QRect(96, 40, 209, 19)},
        {"TxtDbName", "ingrese el nombre de la base de datos", "ingrese el nombre de la base de datos",
         QRect(96, 64, 209, 19)},
        {"TxtServidor", "ingrese el nombre del servidor e instancia", "ingrese el nombre del servidor e instancia",
         QRect(96, 88, 209, 19)},
        {"TxtPuerto", "1433", "Ingrese el Puerto ", QRect(256, 128, 49, 19)},
        {"CmdRegistrar", "Registrar", "", QRect(336, 232, 73, 17)},
        {"CmdLineaComando", "Crear Acceso Directo", "", QRect(424, 232, 130, 17)},
        {"bcAceptar", "Conectar", "", QRect(168, 280, 106, 25)},
        {"bcCancelar", "Cancelar", "", QRect(304, 280, 106, 25)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QWidget* w = Control<QWidget>(&f, c.nombre);
        if (!w)
            continue;
        QString texto;
        // The three classes have no common base that offers text(), so each is tried in turn; a
        // control of another class would compare as empty.
        if (auto* l = qobject_cast<QLabel*>(w))
            texto = l->text();
        else if (auto* t = qobject_cast<QLineEdit*>(w))
            texto = t->text();
        else if (auto* b = qobject_cast<QPushButton*>(w))
            texto = b->text();
        EXPECT_EQ(texto, c.texto);
        EXPECT_EQ(w->toolTip(), c.ayuda);
        EXPECT_EQ(w->geometry(), c.lugar);
    }

    // The three captions of the control array Label1.
    QStringList titulos;
    for (int i = 0; i < 3; ++i) {
        // Fatal, because the next lines use the pointer.
        ASSERT_NE(f.Label1[i], nullptr);
        EXPECT_EQ(f.Label1[i]->objectName(), QStringLiteral("Label1"));
        // The three labels share one object name, as the elements of a control array do, so only
        // the Index property tells them apart.
        EXPECT_EQ(f.Label1[i]->property("Index").toInt(), i);
        titulos << f.Label1[i]->text();
    }
    EXPECT_EQ(titulos, QStringList({"AUTENTICACION", "Conexiones registradas", "Control de Acceso"}));

    // The eleven controls of the frame live inside it.
    for (const char* n : {"Label2", "TxtUserId", "Label3", "TxtUserPassword", "Label4", "TxtDbName", "Label5",
                          "TxtServidor", "Label6", "CboPlataformaDB", "TxtPuerto"})
        EXPECT_EQ(f.findChild<QWidget*>(QString::fromLatin1(n))->parentWidget(), f.framAcceso) << n;
    EXPECT_EQ(f.framAcceso->geometry(), QRect(8, 96, 313, 156));
    EXPECT_EQ(f.lstBases->geometry(), QRect(336, 96, 225, 122));

    EXPECT_EQ(f.CboPlataformaDB->count(), 2);
    EXPECT_EQ(f.CboPlataformaDB->itemText(0), QStringLiteral("SQL Server"));
    EXPECT_EQ(f.CboPlataformaDB->itemText(1), QStringLiteral("ORACLE"));
    EXPECT_FALSE(f.CboPlataformaDB->isEditable());
    EXPECT_EQ(f.TxtUserPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(f.bcAceptar->font().bold());
    EXPECT_TRUE(f.bcCancelar->font().bold());
    EXPECT_FALSE(f.Aceptar);
}

TEST_F(FrmAccesoTest, WithoutRegisteredConnectionsTheListIsEmptyAndThePortStays)
{
    // The form loads its data while it is constructed. It need not be shown, and files or handlers
    // it depends on must be ready before this line.
    frmAcceso f;
    EXPECT_EQ(f.lstBases->count(), 0);
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1433"));
    // The user box shows its cue selected, so the first key replaces it.
    EXPECT_EQ(f.TxtUserId->text(), QStringLiteral("Ingrese el usuario"));
    EXPECT_EQ(f.TxtUserId->selectedText(), QStringLiteral("Ingrese el usuario"));
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("ingrese el nombre de la base de datos"));
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("ingrese el nombre del servidor e instancia"));
    EXPECT_EQ(f.TxtUserPassword->text(), QString());
}

TEST_F(FrmAccesoTest, LoadingListsTheRegisteredConnectionsAndAppliesTheFirst)
{
    // The second record has a name of blanks only, and the fourth repeats the name of the first
    // with another database and server.
    testsupport::writeFile(bases(), registro("DEMO / SRV1", "demo", "srv1:1500") + registro("   ", "x", "y")
                                        + registro("VENTAS / SRV2", "ventas", "srv2")
                                        + registro("DEMO / SRV1", "otra", "srv9"));
    frmAcceso f;
    QStringList lista;
    for (int i = 0; i < f.lstBases->count(); ++i)
        lista << f.lstBases->item(i)->text();
    // File order, duplicates kept, blank names left out.
    EXPECT_EQ(lista, QStringList({"DEMO / SRV1", "VENTAS / SRV2", "DEMO / SRV1"}));
    EXPECT_EQ(f.lstBases->currentRow(), 0);
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("demo"));
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("SRV1"));   // upper-cased, port cut off
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1500"));
    EXPECT_EQ(f.TxtUserId->text(), QStringLiteral("Ingrese el usuario"));
    EXPECT_EQ(f.TxtUserPassword->text(), QString());

    // A connection without a port is shown as stored and keeps the last port.
    f.lstBases->setCurrentRow(1);
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("ventas"));
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("srv2"));
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1500"));
    // The first record of a name wins.
    f.lstBases->setCurrentRow(2);
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("demo"));
}

TEST_F(FrmAccesoTest, AFileEndingInsideARecordIsReportedAtLoad)
{
    // The last record has two of its five fields, so the reading runs past the end of the file
    // while it looks for the third.
    testsupport::writeFile(bases(), registro("DEMO / SRV1", "demo", "srv1") + "CORTO / X,CORTO\r\n");
    // Must exist before the form, because the error box comes up during construction.
    Anota anota(prompt::vbAbort);
    frmAcceso f;
    ASSERT_EQ(anota.textos.size(), 1);
    EXPECT_TRUE(anota.textos[0].contains(QStringLiteral("La entrada sobrepasa el final del archivo")));
    EXPECT_TRUE(anota.titulos[0].contains(QStringLiteral("FormLoad")));
    // Abort leaves the filling: what was read stays listed, nothing is selected.
    EXPECT_EQ(f.lstBases->count(), 1);
}

TEST_F(FrmAccesoTest, CueTextsComeBackWhenABoxIsEmptied)
{
    frmAcceso f;
    // The box is filled first, so that emptying it is a real change of text.
    f.TxtDbName->setText(QStringLiteral("VENTAS"));
    f.TxtDbName->setText(QString());
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("ingrese el nombre de la base de datos"));
    EXPECT_EQ(f.TxtDbName->selectedText(), QStringLiteral("ingrese el nombre de la base de datos"));
    // Blanks alone count as empty: the cue replaces them.
    f.TxtServidor->setText(QStringLiteral("   "));
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("ingrese el nombre del servidor e instancia"));
    // Blanks are removed here too, but no cue follows; in a password box it would show only as
    // dots.
    f.TxtUserPassword->setText(QStringLiteral(" "));
    EXPECT_EQ(f.TxtUserPassword->text(), QString());

    // The user box gets its cue only when it next gets the focus.
    f.show();
    // Focus events reach only the active window, so the form is shown and activated before the
    // focus is moved.
    QApplication::setActiveWindow(&f);
    f.TxtUserId->setText(QString());
    EXPECT_EQ(f.TxtUserId->text(), QString());
    // The focus has to leave the user box first, otherwise setting it there again would be no
    // change and bring no event.
    f.TxtDbName->setFocus();
    f.TxtUserId->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.TxtUserId->text(), QStringLiteral("Ingrese el usuario"));
    f.hide();
}

TEST_F(FrmAccesoTest, EnterMovesThroughTheBoxesToConectarWithoutPressingItAndEscCancels)
{
    frmAcceso f;
    f.show();
    QApplication::setActiveWindow(&f);
    f.TxtUserId->setFocus();
    QApplication::processEvents();
    // The platform list and the port are not on this path: Enter goes from the server straight to
    // Conectar.
    const QList<QWidget*> camino = {f.TxtUserPassword, f.TxtDbName, f.TxtServidor, f.bcAceptar};
    for (QWidget* siguiente : camino) {
        // The key goes to whatever has the focus now, so each step starts where the one before it
        // ended. The last Enter only reaches the button, and Aceptar stays false.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), siguiente) << siguiente->objectName().toStdString();
    }
    EXPECT_FALSE(f.Aceptar);
    EXPECT_TRUE(f.isVisible());

    // Set by hand, so that the false after Escape shows that cancelling clears the flag and not
    // just that nobody had set it.
    f.Aceptar = true;
    QTest::keyClick(f.TxtDbName, Qt::Key_Escape);
    EXPECT_FALSE(f.Aceptar);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FrmAccesoTest, ConectarHandsOverWhatWasTypedAndHides)
{
    // The file has to exist: without one, Conectar would first try to register the typed
    // connection.
    testsupport::writeFile(bases(), registro("DEMO / SRV1", "demo", "srv1"));
    QString usuario, clave;
    // The form hands user and password to this function, not to a return value. It captures the
    // two strings by reference, so they are filled once the click returns.
    frmAcceso::setDestinoSesion([&](const QString& u, const QString& c) {
        usuario = u;
        clave = c;
    });
    frmAcceso f;
    f.show();
    f.TxtUserPassword->setText(QStringLiteral("secreta"));
    QTest::mouseClick(f.bcAceptar, Qt::LeftButton);
    EXPECT_TRUE(f.Aceptar);
    EXPECT_FALSE(f.isVisible());
    // Nothing is validated: the cue text goes on as the user name.
    EXPECT_EQ(usuario, QStringLiteral("Ingrese el usuario"));
    EXPECT_EQ(clave, QStringLiteral("secreta"));
    // The file existed: no registration.
    EXPECT_EQ(testsupport::readFile(bases()).count("\r\n"), 1);
}

TEST_F(FrmAccesoTest, DoubleClickOnAConnectionAppliesItAndConnects)
{
    testsupport::writeFile(bases(), registro("DEMO / SRV1", "demo", "srv1") + registro("VENTAS / SRV2", "ventas", "srv2"));
    frmAcceso f;
    f.show();
    // The row's rectangle is used for the mouse position, so the window must be laid out and on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QRect r = f.lstBases->visualItemRect(f.lstBases->item(1));
    // A real double click begins with a single one, which selects the row; the two events are sent
    // in that order.
    QTest::mouseClick(f.lstBases->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(f.lstBases->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("ventas"));
    EXPECT_TRUE(f.Aceptar);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FrmAccesoTest, RegistrarWritesTheRecordAndLeavesTheMainConnectionAlone)
{
    creaServidor(QStringLiteral("demo"), QStringLiteral("DEMO"));
    testsupport::writeFile(bases(), registro("OTRA / SRV1", "otra", "srv1"));
    DB_Dll& db = gDB();
    // Given values but not opened: registering uses a connection of its own data, and these must
    // be the same afterwards.
    db.gServidor = QStringLiteral("PRINCIPAL");
    db.gDBName = QStringLiteral("VENTAS");
    db.gUsuario = QStringLiteral("VENTAS");

    frmAcceso f;
    // The blanks around the three typed values must not reach the file.
    f.TxtDbName->setText(QStringLiteral("  demo "));
    f.TxtServidor->setText(QStringLiteral(" (sqlite)\\demo"));
    f.TxtUserId->setText(QStringLiteral(" ana "));
    f.TxtUserPassword->setText(QStringLiteral("clave"));
    f.CmdRegistrar_Click();

    const QByteArray escrito = testsupport::readFile(bases());
    const QList<QByteArray> lineas = escrito.split('\n');
    // Two records that each end in a line break give three parts, the last one empty. The new
    // record was appended, so it is part 1.
    ASSERT_EQ(lineas.size(), 3);
    const QList<QByteArray> campos = lineas[1].split(',');
    ASSERT_EQ(campos.size(), 5);
    // Only the name is put in capitals; the database and the server keep the case in which they
    // were typed.
    EXPECT_EQ(campos[0], QByteArray("DEMO / (SQLITE)\\DEMO"));
    EXPECT_EQ(campos[1], QByteArray("demo"));
    EXPECT_EQ(campos[2], QByteArray("demo"));   // the database name as login, never the typed user
    EXPECT_EQ(gUtiles().Desencripta(QString::fromLatin1(campos[3])), QStringLiteral("demo"));
    // The split was made at the line feed, so the carriage return stays on the last field.
    EXPECT_EQ(campos[4], QByteArray("(sqlite)\\demo\r"));
    // gDB keeps its connection data, closed.
    EXPECT_EQ(db.gServidor, QStringLiteral("PRINCIPAL"));
    EXPECT_EQ(db.gDBName, QStringLiteral("VENTAS"));
    EXPECT_NE(db.gCnn.State(), ado::adStateOpen);
    // The list was refilled and shows its first entry applied.
    ASSERT_EQ(f.lstBases->count(), 2);
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("otra"));
}

TEST_F(FrmAccesoTest, ADuplicateIsRefusedWhateverTheCaseAndPortAndTheFileStays)
{
    testsupport::writeFile(bases(), registro("DEMO / SRV1", "DEMO", "SRV1"));
    const QByteArray antes = testsupport::readFile(bases());
    frmAcceso f;
    f.TxtDbName->setText(QStringLiteral("demo"));
    // Before the comparison the case is levelled and the port cut off: demo with srv1:1433 becomes
    // DEMO / SRV1, the name already in the file.
    f.TxtServidor->setText(QStringLiteral("srv1:1433"));
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("La conexion que intenta registrar ya existe "), prompt::vbOK,
                    prompt::vbInformation, QStringLiteral("Atencion"));
    f.CmdRegistrar_Click();
    // Without this check a registration that failed silently would pass as well, since the file
    // would also be unchanged.
    EXPECT_TRUE(sp.verify());
    EXPECT_EQ(testsupport::readFile(bases()), antes);
}

TEST_F(FrmAccesoTest, AConnectionThatDoesNotOpenIsNotRegistered)
{
    testsupport::writeFile(bases(), QByteArray());
    frmAcceso f;
    f.TxtDbName->setText(QStringLiteral("NADA"));
    f.TxtServidor->setText(QStringLiteral("(sqlite)\\ninguno"));
    // Gives the same answer to each box. The database object may show boxes of its own first, so
    // only the last one is compared.
    Anota anota(prompt::vbNo);
    f.CmdRegistrar_Click();
    ASSERT_FALSE(anota.textos.isEmpty());
    EXPECT_EQ(anota.textos.last(), QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR (sqlite)\\ninguno VERIFIQUE EL "
                                                  "NOMBRE DE USUARIO Y PASSWORD INGRESADO"));
    EXPECT_EQ(anota.titulos.last(), QStringLiteral("AVISO AL OPERADOR"));
    EXPECT_EQ(anota.estilos.last(), int(prompt::vbInformation));
    EXPECT_EQ(testsupport::readFile(bases()), QByteArray());
    // The typed values were tried through the data-access object.
    EXPECT_EQ(gDB().gDBName, QStringLiteral("NADA"));
}

TEST_F(FrmAccesoTest, ConectarRegistersTheTypedConnectionWhenNoFileExists)
{
    // Only the database is created. BASES.TXT is left out on purpose, because its absence is what
    // makes Conectar register.
    creaServidor(QStringLiteral("demo"), QStringLiteral("DEMO"));
    frmAcceso f;
    f.TxtDbName->setText(QStringLiteral("DEMO"));
    f.TxtServidor->setText(QStringLiteral("(sqlite)\\demo"));
    f.bcAceptar_Click();
    EXPECT_TRUE(f.Aceptar);
    // Read back with the program's own reader: one record, and then the end of the file.
    LectorBases lector(testsupport::readFile(bases()));
    ASSERT_FALSE(lector.Fin());
    EXPECT_EQ(lector.Lee().Nombre, QStringLiteral("DEMO / (SQLITE)\\DEMO"));
    EXPECT_TRUE(lector.Fin());
}

TEST_F(FrmAccesoTest, RegistrationStartsTheExternalRegistrationProgramWhenPresent)
{
    creaServidor(QStringLiteral("demo"), QStringLiteral("DEMO"));
    testsupport::writeFile(bases(), QByteArray());
    const QString salida = app_.file(QStringLiteral("odbc-args.txt"));
    // A small shell script in the place of the external program: it writes its first argument to a
    // file that the test can read.
    const QString programa = app_.write(QStringLiteral("ODBC"), QByteArray("#!/bin/sh\nprintf '%s' \"$1\" > \"")
                                                                    + salida.toUtf8() + "\"\n");
    // A script is started only with the execute permission, so it is added to those the file has.
    QFile::setPermissions(programa, QFile::permissions(programa) | QFileDevice::ExeOwner);
    gDB().gDBName = QStringLiteral("ENUSO");
    frmAcceso f;
    f.TxtDbName->setText(QStringLiteral("DEMO"));
    f.TxtServidor->setText(QStringLiteral("(sqlite)\\demo"));
    f.CmdRegistrar_Click();
    QElapsedTimer t;
    t.start();
    // The form does not wait for the program, so the test polls for up to five seconds. It looks
    // at the content and not at the existence of the file, because the shell creates it empty
    // before printf writes.
    while (testsupport::readFile(salida).isEmpty() && t.elapsed() < 5000)
        QTest::qWait(20);
    // The database is the one in use before the registration.
    EXPECT_EQ(testsupport::readFile(salida), QByteArray("Server=(sqlite)\\demo;DB=ENUSO;"));
}

TEST_F(FrmAccesoTest, DesktopLauncherCarriesTheBoxesAndIsNotMadeTwice)
{
    // The title gives the launcher its file name as well as its Name entry.
    vb::App::setTitle(QStringLiteral("Ficha de Stock"));
    frmAcceso f;
    f.TxtServidor->setText(QStringLiteral("(sqlite)\\demo"));
    f.TxtDbName->setText(QStringLiteral("DEMO"));
    // TxtUserId still shows its cue: it goes in as it is.
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Acceso directo creado correctamente en el escritorio."), prompt::vbOK,
                    prompt::vbInformation, QStringLiteral("Acceso Directo"));
    f.CmdLineaComando_Click();
    EXPECT_TRUE(sp.verify());

    const QString archivo = escritorio_.file(QStringLiteral("Ficha de Stock.desktop"));
    const QString destino = gUtiles().AgregaBarra(vb::App::Path()) + vb::App::EXEName();
    // The backslash of (sqlite)\demo is escaped twice, once for the quoted argument and once for
    // the value of the key, so one becomes two and then four in the file. The C++ source doubles
    // them again to eight.
    const QString esperado =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Ficha de Stock\nExec=\"") + destino
        + QStringLiteral("\" \" ; @server=(sqlite)\\\\\\\\demo; @dbname=DEMO; @usuario=Ingrese el usuario; "
                         "@Password=; @ParametroAdicional=; kelo@ ; @UsuarioLogeado = ; @Caja=;\"\nIcon=")
        + destino + QStringLiteral("\nTerminal=false\n");
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(archivo)), esperado);
    EXPECT_TRUE(QFileInfo(archivo).isExecutable());

    sp.expectMsgBox(QStringLiteral("El acceso directo ya existe."), prompt::vbOK, prompt::vbInformation,
                    QStringLiteral("Acceso Directo"));
    // A different database is typed before the second attempt, so an overwritten launcher would
    // differ from esperado.
    f.TxtDbName->setText(QStringLiteral("OTRA"));
    f.CmdLineaComando_Click();
    EXPECT_TRUE(sp.verify());
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(archivo)), esperado);
    // The title belongs to the whole process and is not part of Reinicia, so the test clears it
    // itself.
    vb::App::setTitle(QString());
}

TEST_F(FrmAccesoTest, LauncherArgumentsSurviveTheLauncherQuoting)
{
    // What the desktop hands to the program after undoing the quoting.
    auto desarma = [](const QString& exec) {
        // Undoes ArgumentoExec in the opposite order. A backslash yields the character after it,
        // and %% yields a single percent sign.
        QString valor;   // the key's value escapes first
        for (qsizetype i = 0; i < exec.size(); ++i) {
            if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size())
                valor += exec[++i];
            else if (exec[i] == QLatin1Char('%') && i + 1 < exec.size() && exec[i + 1] == QLatin1Char('%'))
                valor += exec[i++];
            else
                valor += exec[i];
        }
        QString arg;   // then the quoted argument
        // Starts after the opening quote and stops before the closing one, so the empty argument,
        // which is just two quotes, gives an empty text.
        for (qsizetype i = 1; i + 1 < valor.size(); ++i) {
            if (valor[i] == QLatin1Char('\\'))
                ++i;
            arg += valor[i];
        }
        return arg;
    };
    // Covers the characters with a meaning in a quoted argument or a field code, then the empty
    // text, then backslashes only, where a missing escape would swallow the closing quote.
    for (const QString& s : {QStringLiteral("SRV\\SQL; @x=\"a b\" $HOME `id` 50%"), QStringLiteral(""),
                             QStringLiteral("\\\\")})
        EXPECT_EQ(desarma(ArgumentoExec(s)), s);
}

// The launcher is written by its name on the desktop: a regular file is
// written, a FIFO there (whose open waits for a reader) is the access error
// at once.
TEST(AccesoDirecto, OnlyARegularFileIsWritten)
{
    testsupport::ScratchDir dir;
    const QString archivo = dir.file(QStringLiteral("Kelo.desktop"));
    GrabaAccesoDirecto(archivo, QStringLiteral("[Desktop Entry]\n"));
    EXPECT_EQ(testsupport::readFile(archivo), QByteArray("[Desktop Entry]\n"));
#ifdef Q_OS_UNIX
    const QString tubo = dir.file(QStringLiteral("Tubo.desktop"));
    ASSERT_TRUE(testsupport::creaFifo(tubo));
    // The function gives back the error number, or 0 if the writing went through. Both returns
    // must be long, hence 0L, since a lambda takes a single return type.
    const long error = testsupport::sinEsperarA(tubo, [&] {
        try {
            GrabaAccesoDirecto(tubo, QStringLiteral("[Desktop Entry]\n"));
        } catch (const vb::VbError& e) {
            return e.number();
        }
        return 0L;
    });
    EXPECT_EQ(error, 75);
#endif
}

TEST_F(FrmAccesoTest, TheWebAddressOpensWithTheDesktop)
{
    QList<ClsSistema::PedidoShell> pedidos;
    // Notes the request instead of starting a browser, and answers true as if it had been opened.
    ClsSistema::setShellHandler([&](const ClsSistema::PedidoShell& p) {
        pedidos << p;
        return true;
    });
    frmAcceso f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::mouseClick(f.Label8, Qt::LeftButton);
    // Removed before the ASSERT, which can leave the test early: the function refers to the local
    // list and must not outlive it.
    ClsSistema::setShellHandler({});
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].target, frmAcceso::DireccionWeb());
    EXPECT_EQ(pedidos[0].windowMode, 6);   // minimised
}

TEST_F(FrmAccesoTest, EjecutarCmdRegDBWaitsForTheCommand)
{
    frmAcceso f;
    const QString marca = app_.file(QStringLiteral("hecho"));
    // The file is made only after a pause of 0.2 seconds, so it exists on the next line only if
    // the call waited for the command to end.
    EXPECT_TRUE(f.EjecutarCmdRegDB(QStringLiteral("sh -c \"sleep 0.2; touch '") + marca + QStringLiteral("'\"")));
    EXPECT_TRUE(QFile::exists(marca));
    try {
        f.EjecutarCmdRegDB(QStringLiteral("/no/such/program"));
        // Reached only if nothing was thrown; without it a missing error would pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError& e) {
        // The "file not found" number of Visual Basic.
        EXPECT_EQ(e.number(), 53);
    }
}

// Shows the window with a few registered connections: KELO_SHOW=1 with a
// real display (for a look at it).
TEST_F(FrmAccesoTest, Show)
{
    // Skipped unless asked for, because exec() waits until somebody closes the window and would
    // hold up an unattended run.
    if (qEnvironmentVariableIsEmpty("KELO_SHOW"))
        GTEST_SKIP() << "set KELO_SHOW to show the window";
    testsupport::writeFile(bases(), registro("DEMO / (SQLITE)\\DEMO", "DEMO", "(sqlite)\\demo")
                                        + registro("VENTAS / SRV01", "VENTAS", "srv01:1433"));
    frmAcceso f;
    f.exec();
}

} // namespace
