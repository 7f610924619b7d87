// The user check and the access record on the demo database.
#include "InicioFixture.h"

#include "data/DB_Dll.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "startup/UsuarioValido.h"
#include "startup/config/ModGlobal.h"
#include "support/db/BarridoFallas.h"

namespace {

using UsuarioValidoTest = InicioTest;

// Each row runs from the same starting state, so a result cannot leak from one row to the next.
// The two strings differ in letter case in the valid rows, which shows that neither the name nor
// the password has to match in case.
TEST_F(UsuarioValidoTest, PasswordsCompareIgnoringCaseAndOnlyTheRightOneGrantsRights)
{
    abreDemo();
    ModGlobal& g = gGlobal();
    struct Caso {
        const char* usuario;
        const char* clave;
        bool valido;
        bool admin;
        // Expected gUsuarioLogeado after the call; "previo" is the value set before it, so that
        // row expects the name to stay untouched.
        const char* logeado;
    };
    const Caso casos[] = {
        {"ANA", "ana", true, true, "ANA"},
        {"ana", "ANA", true, true, "ana"},
        {" ANA ", "ana", true, true, " ANA "},   // looked up trimmed, kept as typed
        {"JUAN", "juan", true, false, "JUAN"},
        // A wrong password: the name is taken, the administrator's rights are not.
        {"ANA", "otra", false, false, "ANA"},
        {"NADIE", "x", false, false, "previo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.usuario) + " / " + c.clave);
        g.gUsuarioLogeado = QStringLiteral("previo");
        g.gUsuarioEsAdmin = false;
        gDB().gEsAdmin = false;
        // For the unknown user both flags start as true. Starting from false, a call that cleared
        // them would look the same as one that left them alone.
        if (QLatin1String(c.usuario) == QLatin1String("NADIE")) {
            g.gUsuarioEsAdmin = true;   // no row: nothing changes
            gDB().gEsAdmin = true;
        }
        EXPECT_EQ(UsuarioValido(QString::fromLatin1(c.usuario), QString::fromLatin1(c.clave)), c.valido);
        EXPECT_EQ(g.gUsuarioLogeado, QString::fromLatin1(c.logeado));
        if (QLatin1String(c.usuario) != QLatin1String("NADIE")) {
            EXPECT_EQ(g.gUsuarioEsAdmin, c.admin);
            EXPECT_EQ(gDB().gEsAdmin, c.admin);
        } else {
            EXPECT_TRUE(g.gUsuarioEsAdmin);
        }
    }
    // The first logged statement belongs to the first row, ANA with "ana". It selects by name and
    // suite only; the password is not in the WHERE, so it is compared after the row is read.
    EXPECT_EQ(log().first(), QStringLiteral("SELECT * FROM TA_USUARIOS WHERE NOMBRE = 'ANA' AND (SISTEMA = 'hq742vt' "
                                            "OR SISTEMA = 'KELO')"));
}

// The name matches the open database, DEMO, in another letter case. The password is an arbitrary
// word because it plays no part on this path.
TEST_F(UsuarioValidoTest, TheDatabaseNameIsAcceptedWithoutReadingAndKeepsTheFlags)
{
    abreDemo();
    ModGlobal& g = gGlobal();
    // Raised beforehand, so that a call which reset the rights would be noticed.
    g.gUsuarioEsAdmin = true;
    gDB().gEsAdmin = true;
    EXPECT_TRUE(UsuarioValido(QStringLiteral("demo"), QStringLiteral("cualquiera")));
    EXPECT_EQ(g.gUsuarioLogeado, QStringLiteral("demo"));
    EXPECT_TRUE(g.gUsuarioEsAdmin);
    EXPECT_TRUE(gDB().gEsAdmin);
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(UsuarioValidoTest, OnlyUsersOfThisSuiteAndQuotesInNamesStayInsideTheLiteral)
{
    abreDemo();
    // LUIS is stored with the right password, encrypted, and as administrator. His SISTEMA value
    // is then the only reason left for the refusal.
    ejecuta(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password, Administrador) VALUES ('LUIS', "
                           "'OTRO', '")
            + gUtiles().Encripta(QStringLiteral("luis")) + QStringLiteral("', 1)"));
    EXPECT_FALSE(UsuarioValido(QStringLiteral("LUIS"), QStringLiteral("luis")));

    // A name built to change the statement finds nobody.
    EXPECT_FALSE(UsuarioValido(QStringLiteral("X' OR '1'='1"), QStringLiteral("ana")));
    // Each apostrophe is doubled: X' OR '1'='1 becomes X'' OR ''1''=''1, which the engine reads as
    // one long name.
    EXPECT_EQ(log().last(), QStringLiteral("SELECT * FROM TA_USUARIOS WHERE NOMBRE = 'X'' OR ''1''=''1' AND (SISTEMA "
                                           "= 'hq742vt' OR SISTEMA = 'KELO')"));
    EXPECT_FALSE(gGlobal().gUsuarioEsAdmin);
}

// The user is given in lower case to tell two columns apart: Usuario is stored in upper case
// (ANA), NombreUsuario as it was given (ana).
TEST_F(UsuarioValidoTest, AccessRowCarriesMachineUserProgramTaskAndTime)
{
    abreDemo();
    ModGlobal& g = gGlobal();
    g.gUsuarioLogeado = QStringLiteral("ana");
    const QDateTime antes = QDateTime::currentDateTime();
    RegistraIngresoTarea(QStringLiteral("fichastock"));
    const QStringList l = log();
    // An assertion that stops the test, since l[0] is indexed next.
    ASSERT_GE(l.size(), 2);
    EXPECT_EQ(l[0], QStringLiteral("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  FROM "
                                   "TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  "
                                   "WHERE (TA_TAREAS.USUARIO = 'ana ') AND (TA_MENU.Proceso LIKE '%fichastock%')"));
    const QString maquina = gSistema().NombreMaquina().trimmed().toUpper();
    // The time as a date literal every server reads the same way (the
    // embedded engine's stored form): it sorts as a date.
    const QString ingreso = antes.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The expected text stops after the minutes, leaving the seconds free. The whole log is joined
    // because the position of the INSERT among the statements does not matter here.
    EXPECT_TRUE(l.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("INSERT INTO Control_Acceso (Maquina,Usuario,Formulario,Tarea,Ingreso,"
                                             "NombreUsuario) VALUES ('")
                              + maquina + QStringLiteral("','ANA','FICHASTOCK','FICHA DE STOCK','") + ingreso))
        << l.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(filas(QStringLiteral("SELECT Maquina, Usuario, Formulario, Tarea, NombreUsuario FROM Control_Acceso")),
              QStringList({maquina + QStringLiteral("|ANA|FICHASTOCK|FICHA DE STOCK|ana")}));
    // The first 16 characters of the stored time are "yyyy-MM-dd HH:mm", the same length as the
    // text built above.
    EXPECT_EQ(filas(QStringLiteral("SELECT count(*) FROM Control_Acceso WHERE substr(Ingreso, 1, 16) = '") + ingreso
                    + QStringLiteral("'")),
              QStringList({QStringLiteral("1")}));
}

// What decides is the connection's login, gDB().gUsuario, and not the signed-in user. With DEMO
// the program name is the task; with OTRO the task stays empty. In the apostrophe test below,
// O'Brien still gets the program name because the login there is DEMO.
TEST_F(UsuarioValidoTest, WithoutATaskTheProgramNameIsTheTaskOnlyForTheTechnicalLogin)
{
    abreDemo();
    ModGlobal& g = gGlobal();
    // An empty user becomes the connection's login (DEMO, the database name).
    RegistraIngresoTarea();
    EXPECT_EQ(g.gUsuarioLogeado, QStringLiteral("DEMO"));
    gDB().gUsuario = QStringLiteral("OTRO");
    g.gUsuarioLogeado = QStringLiteral("O'Neil");
    // Without this, log().first() would still be a statement of the first call.
    gDB().gCnn.clearStatementLog();
    RegistraIngresoTarea();
    EXPECT_TRUE(log().first().contains(QStringLiteral("WHERE (TA_TAREAS.USUARIO = 'O''Neil ') AND")));
    const QString programa = vb::App::EXEName().toUpper();
    // Ordered by ID, the rows follow the two calls. The "||" in the second one is its empty Tarea.
    EXPECT_EQ(filas(QStringLiteral("SELECT Usuario, Formulario, Tarea, NombreUsuario FROM Control_Acceso ORDER BY ID")),
              QStringList({QStringLiteral("DEMO|") + programa + QLatin1Char('|') + programa + QStringLiteral("|DEMO"),
                           QStringLiteral("O'NEIL|") + programa + QStringLiteral("||O'Neil")}));
}

// The names go into the access record as they are: the statement quotes
// their apostrophes instead of dropping them.
TEST_F(UsuarioValidoTest, AccessRecordKeepsApostrophesInTheNames)
{
    abreDemo();
    struct Maquina {
        // The machine name is static and outlives the test, so the destructor resets it however
        // the test body is left.
        Maquina() { ClsSistema::setNombreMaquina(QStringLiteral("pc-d'angelo")); }
        ~Maquina() { ClsSistema::setNombreMaquina(QString()); }
    } maquina;
    gGlobal().gUsuarioLogeado = QStringLiteral("O'Brien");
    RegistraIngresoTarea(QStringLiteral("fich'stock"));
    const QStringList l = log();
    // The technical login (the database name) takes the program for the task.
    const QString programa = vb::App::EXEName().toUpper();
    // Doubled apostrophes belong to the SQL text: pc-d'angelo is written as 'PC-D''ANGELO'. The
    // text ends where the time begins, and the last column is looked for separately.
    const QString alta = QStringLiteral("INSERT INTO Control_Acceso (Maquina,Usuario,Formulario,Tarea,Ingreso,"
                                        "NombreUsuario) VALUES ('PC-D''ANGELO','O''BRIEN','FICH''STOCK','")
                         + programa + QStringLiteral("','");
    EXPECT_TRUE(l.join(QLatin1Char('\n')).contains(alta)) << l.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(l.join(QLatin1Char('\n')).contains(QStringLiteral("','O''Brien')")));
    // The stored values hold a single apostrophe again, so the doubling does not reach the data.
    EXPECT_EQ(filas(QStringLiteral("SELECT Maquina, Usuario, Formulario, Tarea, NombreUsuario FROM Control_Acceso")),
              QStringList({QStringLiteral("PC-D'ANGELO|O'BRIEN|FICH'STOCK|") + programa + QStringLiteral("|O'Brien")}));
}

} // namespace

namespace {

// The access record with each of its operations failing in turn, a plain
// error and a lost connection: one row or none, one message at most.
TEST_F(UsuarioValidoTest, AccessRecordUnderEveryFault)
{
    abreDemo();
    gGlobal().gUsuarioLogeado = QStringLiteral("ana");
    testsupport::EscrituraBarrida e;
    // The explicit return type keeps this a reference; a lambda without it would return by value,
    // and the faults must reach the connection that the write uses.
    e.conexion = []() -> ado::Connection& { return gDB().gCnn; };
    e.usable = [] { return gDB().AsegurarConexion(); };
    // The state is the row count, so a half-finished or repeated write shows as a number other
    // than the expected one.
    e.estado = [&] { return filas(QStringLiteral("SELECT count(*) FROM Control_Acceso")); };
    // Emptying the table lets a count of 1 mean that the write under test added the row.
    e.prepara = [&] { ejecuta(QStringLiteral("DELETE FROM Control_Acceso")); };
    e.escritura = [] { RegistraIngresoTarea(QStringLiteral("fichastock")); };
    e.corridasMinimas = 3;
    testsupport::barreEscritura(e);
}

} // namespace
