// Direct addition of simple codes.
#include "BusquedaFixture.h"

#include <QDate>
#include <QLabel>

#include "platform/ado/FaultPlan.h"
#include "platform/ado/sqlite/SqliteEngine.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/Format.h"
#include "startup/config/ModGlobal.h"

namespace {

// The tests complete this text with CRLF, the table name, CRLF and the insertion statement. When
// the failure comes before the insertion is built, the message ends right after the second CRLF.
const QString kErrorAlta = QStringLiteral("ERROR EN EL ALTA DIRECTA, UTILICE LA OPCION DEL MENÚ CORRESPONDIENTE.");
const QString kDuplicado = QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista");

// Column list of the input table, in the order the copied INSERT must name them. The motive column
// has to stay first, because creaEntrada takes it for the primary key, and CondIva second, because
// the expected VALUES begin with those two.
QString columnasEntrada(bool ventas)
{
    QStringList c{ventas ? "IdMotivoVta" : "IdMotivoCpra", "CondIva", "Repuestos", "Servicios", "Otros",
                  "V_DFI_CTAVTA", "V_DFI_IMPINT", "V_DFI_PERCIB", "V_DFI_PERCIVA", "V_DFI_PERCGAN", "V_DFI_DESCUENTO",
                  "C_CFI_CTACPRA", "C_CFI_IMPINT", "C_CFI_PERCIB", "C_CFI_PERCIVA", "C_CFI_PERCGAN", "C_CFI_DESCUENTO",
                  "PG_DESCUENTO", "PG_RETGAN", "PG_RETIB", "PG_RETIVA", "PG_ANTICIPOS", "CB_DESCUENTO", "CB_RETGAN",
                  "CB_RETIB", "CB_RETIVA", "CB_ANTICIPOS"};
    // The tails differ by more than the prefix: purchases split CFI_IVARI into two further
    // columns, and the IMPITC column is V_DFI_IMPITC for sales but C_CFI_IMPITC for purchases.
    // Each table is created with its own set only.
    if (ventas)
        c << "DFI_IVARI" << "DFI_IVARNI" << "COSTO_MERCADERIA" << "V_DFI_IMPITC";
    else
        c << "CFI_IVARI" << "CFI_IVARNI" << "C_CFI_IMPITC" << "CFI_IVARI1" << "CFI_IVARI2";
    return c.join(QLatin1Char(','));
}

// Builds the table from the same list the expected statements use, so a column added to
// columnasEntrada reaches both. The key joins the motive with CondIva, which lets one motive hold
// a row for each VAT condition but not two for the same one.
QString creaEntrada(bool ventas)
{
    QStringList defs;
    const QStringList cols = columnasEntrada(ventas).split(QLatin1Char(','));
    for (const QString& c : cols)
        defs << c + QStringLiteral(" VARCHAR(15) COLLATE KELOCI");
    return QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (%3, CondIva))")
        .arg(ventas ? QStringLiteral("V_TA_Input_Ventas") : QStringLiteral("V_TA_Input_Compras"), defs.join(QStringLiteral(", ")),
             cols.first());
}

// The statements of the log that begin with the text.
QStringList conPrefijo(const QStringList& log, const QString& prefijo)
{
    // The match is case-sensitive and anchored at the first character, so "INSERT" does not find
    // the input-row batch, which begins with CRLF. Callers read the result with value(0), which
    // gives an empty string instead of an out-of-range access when nothing matched.
    QStringList r;
    for (const QString& s : log)
        if (s.startsWith(prefijo))
            r << s;
    return r;
}

} // namespace

// Puts ANA in the box before each test, as a user who may add to V_TA_RUBROS. Tests that need a
// refusal change Usuario before configuring the table, since the right is queried at that moment.
class AltaTest : public BusquedaTest {
protected:
    void SetUp() override
    {
        BusquedaTest::SetUp();
        box->Usuario = QStringLiteral("ANA");
    }
    // Configures the box for the table and types the text.
    void escribe(const QString& tabla, const QString& texto)
    {
        // An ASSERT inside a helper leaves only the helper: the calling test goes on, with the
        // text not typed and the log not cleared.
        ASSERT_TRUE(prepara(tabla)) << tabla.toStdString();
        box->txtBusqueda()->setText(texto);
        // Cleared last, so that the positions and sizes checked in the log count only what the
        // following click executes, not the queries of the configuration.
        limpiaLog();
    }
    QString descripcionDe(const QString& tabla, const QString& campo, const QString& codigo)
    {
        // The code is compared as stored, so callers pass it with its padding, for instance "  11"
        // and not "11".
        return valor(QStringLiteral("SELECT Descripcion FROM %1 WHERE %2 = '%3'").arg(tabla, campo, codigo)).toString();
    }
};

TEST_F(AltaTest, AddImageFollowsTheTaskRight)
{
    struct Caso {
        const char* usuario;
        const char* logeado;
        const char* tabla;
        bool visible;
        const char* tareaConsultada;   // user named in the rights query; nullptr = no query
    } casos[] = {
        {"ANA", "", "V_TA_RUBROS", true, "ANA"},
        {"JUAN", "", "V_TA_RUBROS", false, "JUAN"},
        {"", "ANA", "V_TA_DEPOSITO", true, "ANA"},     // the stock card names no user: the signed-in one
        {"", "JUAN", "V_TA_DEPOSITO", false, "JUAN"},
        {"", "", "V_TA_RUBROS", false, nullptr},        // nobody to check: no addition
        {"ANA", "", "V_TA_FAMILIAS", false, nullptr},   // not a table of direct addition
        {"ANA", "", "V_MA_ARTICULOS", false, nullptr},
        {"O'NEIL", "", "V_TA_RUBROS", false, "O''NEIL"},
    };
    // Both user names are set before the table is configured. The rows show the precedence: with
    // Usuario empty the signed-in user is checked, and with both empty no rights query is sent.
    for (const Caso& c : casos) {
        box->Usuario = QString::fromLatin1(c.usuario);
        gGlobal().gUsuarioLogeado = QString::fromLatin1(c.logeado);
        box->setGConnString(cadena());
        limpiaLog();
        box->BusquedaDisponible(QString::fromLatin1(c.tabla));
        EXPECT_EQ(!box->imgMasImagen()->isHidden(), c.visible) << c.usuario << "/" << c.logeado << " " << c.tabla;
        // The apostrophe in the user's name must arrive doubled, as in O''NEIL; otherwise it would
        // close the SQL literal early.
        const QString consulta = c.tareaConsultada
            ? QStringLiteral("SELECT tarea FROM ta_tareas where tarea = 'D010301' and usuario = '")
                + QString::fromLatin1(c.tareaConsultada) + QStringLiteral("'")
            : QString();
        // The log is a list, so contains compares whole statements: the rights query must match to
        // the last character, not merely appear inside another one.
        EXPECT_EQ(log().contains(consulta), c.tareaConsultada != nullptr) << c.usuario << " " << c.tabla;
    }
}

TEST_F(AltaTest, AddImageClickWithoutTheRightAddsNothing)
{
    box->Usuario = QStringLiteral("JUAN");
    escribe(QStringLiteral("V_TA_RUBROS"), QStringLiteral("NUEVO RUBRO"));
    // The handler is called directly, so the hidden image does not stop it: the handler itself has
    // to refuse. The empty log shows that it does so before running even the duplicate check.
    box->imgMas_Click();
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(elegidos.isEmpty());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS")).toInt(), 5);
}

// While the host runs a command of its own (a print, a query, a save), the
// box's commands let through by its pauses are not run inside it: the new code
// is not added, nothing is chosen or given up; once the host is free they are.
TEST_F(AltaTest, NothingOfTheBoxRunsWhileItsHostIsBusy)
{
    bool ocupado = true;
    // The flag is captured by reference, so changing it further down frees the host without
    // installing another callback.
    box->HostOcupado = [&] { return ocupado; };
    escribe(QStringLiteral("V_TA_RUBROS"), QStringLiteral("NUEVO RUBRO"));
    box->imgMas_Click();
    box->IMGOK_Click();
    box->ImgX_Click();
    box->LstBusqueda_DblClick();
    // Four commands have been tried by now. An empty log, no choice and the text still typed show
    // that none of them ran in part.
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(elegidos.isEmpty());
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("NUEVO RUBRO"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS")).toInt(), 5);
    ocupado = false;
    // The typed text survived the refused click, so this one adds it: five rows become six and the
    // host is told exactly once.
    box->imgMas_Click();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS")).toInt(), 6);
    EXPECT_EQ(elegidos.size(), 1);
}

// The codes are text padded on the left to four characters, which is what makes MAX work on them:
// "  10" sorts after "   9". The result plus one is padded again, so the first case gives "  11".
TEST_F(AltaTest, NextCodeAndStatements)
{
    // The filter accepts only codes beginning with a blank or 9. With "  12" and "7000" the
    // maximum is therefore "  12" and the new code "  13"; with no qualifying code the numbering
    // starts at "   1".
    struct Caso {
        QStringList codigos;
        QString nuevo;
    } casos[] = {
        {{"   1", "   9", "  10"}, "  11"},
        {{}, "   1"},
        {{"A1", "B22", "X"}, "   1"},                     // codes beginning with a letter do not count
        {{"  12", "7000"}, "  13"},                        // 7000 begins with 7: not considered
    };
    for (const Caso& c : casos) {
        // Each case needs exactly its own codes in the table, because a row left by the previous
        // case would change the maximum.
        ejecuta({"DELETE FROM V_TA_RUBROS"});
        for (const QString& cod : c.codigos)
            ejecuta({QStringLiteral("INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('%1', 'R%1')").arg(cod)});
        // The list is compared whole below, so the choice made in the previous case has to go
        // first.
        elegidos.clear();
        escribe(QStringLiteral("V_TA_RUBROS"), QStringLiteral(" Nuevo rubro "));
        box->imgMas_Click();
        // The order matters: the duplicate check comes first, then the highest code, then the
        // insertion. The typed blanks are trimmed, and the 11 characters of "Nuevo rubro" are
        // filled with 39 blanks to the 50 of the column.
        EXPECT_EQ(log().mid(0, 3),
                  (QStringList{"SELECT DESCRIPCION FROM V_TA_RUBROS where ltrim(rtrim(DESCRIPCION)) = 'Nuevo rubro' ",
                               "SELECT MAX(IDRUBRO) as IDRUBRO FROM V_TA_RUBROS where (left(IDRUBRO,1) = ' ' or "
                               "left(IDRUBRO,1) = '9') ",
                               QStringLiteral("INSERT INTO V_TA_RUBROS(IDRUBRO,DESCRIPCION) VALUES ('") + c.nuevo
                                   + QStringLiteral("','Nuevo rubro") + QString(39, QLatin1Char(' ')) + QStringLiteral("')")}))
            << c.nuevo.toStdString();
        EXPECT_EQ(descripcionDe(QStringLiteral("V_TA_RUBROS"), QStringLiteral("idRubro"), c.nuevo),
                  QStringLiteral("Nuevo rubro") + QString(39, QLatin1Char(' ')));
        // The host gets the code without blanks; the text keeps them.
        EXPECT_EQ(elegidos, QStringList{c.nuevo.trimmed()});
        EXPECT_EQ(box->txtBusqueda()->text(), c.nuevo);
        // Then the new code is searched for.
        EXPECT_EQ(log().size(), 4);
    }

    // 9999 is the highest considered: the new code 10000 is five characters,
    // unpadded, and too long for the table's four: the addition fails.
    ejecuta({"DELETE FROM V_TA_RUBROS", "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('9999', 'X')",
             "INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('8888', 'Y')"});
    escribe(QStringLiteral("V_TA_RUBROS"), QStringLiteral("Nuevo rubro"));
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(kErrorAlta + QStringLiteral("\r\nV_TA_RUBROS\r\nINSERT INTO V_TA_RUBROS(IDRUBRO,DESCRIPCION) VALUES "
                                                "('10000','Nuevo rubro")
                        + QString(39, QLatin1Char(' ')) + QStringLiteral("')"),
                    prompt::vbOK, prompt::vbOKOnly);
    // The choices of the earlier cases are dropped, so that an empty list after the click means
    // the failed code was not handed to the host.
    elegidos.clear();
    box->imgMas_Click();
    EXPECT_TRUE(sp.verify());
    EXPECT_TRUE(elegidos.isEmpty());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS")).toInt(), 2);
}

TEST_F(AltaTest, DuplicatesAreRefused)
{
    prompt::ScriptedPrompt sp;
    // The cases build on one another and must keep this order: the third stores "Nafta super"
    // without its comma, and the last two are refused because of that row.
    struct Caso {
        QString tecleado;
        bool duplicado;
    } casos[] = {
        {"  aceites  ", true},              // blanks and case do not matter
        {"REPUESTOS O'HIGGINS", true},     // the apostrophe is quoted in the check
        {"Nafta, super", false},
        {"Nafta super", true},             // the stored form of the previous one
        {"Nafta, super", true},            // typed again: the stored form matches
    };
    int filas = 5;
    for (const Caso& c : casos) {
        // The answer must be scripted before the click, since the message is shown while the
        // handler runs.
        if (c.duplicado)
            sp.expectMsgBox(kDuplicado, prompt::vbOK, prompt::vbOKOnly);
        escribe(QStringLiteral("V_TA_RUBROS"), c.tecleado);
        box->imgMas_Click();
        EXPECT_TRUE(sp.verify()) << c.tecleado.toStdString();
        if (!c.duplicado)
            ++filas;
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS")).toInt(), filas) << c.tecleado.toStdString();
    }
    // The only accepted case took the code after the highest existing one, and the refused
    // attempts used up none.
    EXPECT_EQ(descripcionDe(QStringLiteral("V_TA_RUBROS"), QStringLiteral("idRubro"), QStringLiteral("  11")).trimmed(),
              QStringLiteral("Nafta super"));
}

TEST_F(AltaTest, TypedApostropheIsRemovedFromTheStoredDescription)
{
    // This text has 44 characters, with two apostrophes and a comma that do not reach the stored
    // description.
    const QString tecleado = QStringLiteral("D'Angelo, hnos'); DROP TABLE V_TA_RUBROS; --");
    escribe(QStringLiteral("V_TA_RUBROS"), tecleado);
    box->imgMas_Click();
    // The check works on the text as typed: here the apostrophes are doubled rather than removed,
    // and the comma stays.
    EXPECT_EQ(log().first(),
              QStringLiteral("SELECT DESCRIPCION FROM V_TA_RUBROS where ltrim(rtrim(DESCRIPCION)) = 'D''Angelo, hnos''); "
                             "DROP TABLE V_TA_RUBROS; --' "));
    // The filling is worked out from the typed length, before the characters are removed: 50 - 44
    // gives six blanks, so the stored value has 41 + 6 = 47 characters. Reading it back also shows
    // that the table still exists and the DROP text was kept as plain data.
    EXPECT_EQ(descripcionDe(QStringLiteral("V_TA_RUBROS"), QStringLiteral("idRubro"), QStringLiteral("  11")),
              QStringLiteral("DAngelo hnos); DROP TABLE V_TA_RUBROS; --") + QString(50 - tecleado.size(), QLatin1Char(' ')));
    EXPECT_EQ(elegidos, QStringList{QStringLiteral("11")});
}

TEST_F(AltaTest, MaintenanceAndPaymentConditionRows)
{
    // The tables and ANA's extra task must exist before escribe, because configuring the box asks
    // for the right.
    ejecuta({"CREATE TABLE V_MA_MANTENIMIENTOS (CODIGO VARCHAR(25) COLLATE KELOCI PRIMARY KEY, DESCRIPCION "
             "VARCHAR(50) COLLATE KELOCI, CUENTA VARCHAR(15) COLLATE KELOCI)",
             "INSERT INTO V_MA_MANTENIMIENTOS VALUES ('                        7', 'SERVICE', '')",
             "CREATE TABLE V_TA_Cpra_Vta (IDCOND_CPRA_VTA VARCHAR(4) COLLATE KELOCI PRIMARY KEY, DESCRIPCION "
             "VARCHAR(50) COLLATE KELOCI, CantidadDias INT, HabilitadoPara VARCHAR(2), DtoMaximo DECIMAL(18,4), "
             "FechaHora_Grabacion DATETIME)",
             "INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ANA', 'D010180')"});
    // The account is trimmed and its apostrophe doubled in the statement, so it is stored as
    // O'Brien. A description would lose the apostrophe instead.
    box->Cuenta = QStringLiteral(" O'Brien ");
    escribe(QStringLiteral("V_MA_MANTENIMIENTOS"), QStringLiteral("Cambio de aceite"));
    EXPECT_EQ(box->anchoCodigo(), 25);
    box->imgMas_Click();
    // The width follows the configured table: 7 plus one is padded to 25 characters here, while
    // the payment condition below uses four.
    const QString codigo = QString(24, QLatin1Char(' ')) + QStringLiteral("8");
    EXPECT_EQ(conPrefijo(log(), QStringLiteral("INSERT")).value(0), QStringLiteral("INSERT INTO V_MA_MANTENIMIENTOS(CODIGO,DESCRIPCION, CUENTA) VALUES ('") + codigo
                                + QStringLiteral("','Cambio de aceite") + QString(34, QLatin1Char(' '))
                                + QStringLiteral("','O''Brien')"));
    EXPECT_EQ(valor(QStringLiteral("SELECT CUENTA FROM V_MA_MANTENIMIENTOS WHERE CODIGO = '") + codigo + QStringLiteral("'")),
              QVariant(QStringLiteral("O'Brien")));
    EXPECT_EQ(elegidos.last(), QStringLiteral("8"));

    escribe(QStringLiteral("V_TA_Cpra_Vta"), QStringLiteral("Contado"));
    EXPECT_EQ(box->anchoCodigo(), 4);
    box->imgMas_Click();
    // The date in the form no server reads the wrong way round.
    const QString hoy = QDate::currentDate().toString(Qt::ISODate);
    // Apart from code, description and date, the row gets fixed values: 1 day, 'VC' and a maximum
    // discount of 100. The table was empty, so the code is "   1".
    EXPECT_EQ(conPrefijo(log(), QStringLiteral("INSERT")).value(0), QStringLiteral("INSERT INTO V_TA_Cpra_Vta(IDCOND_CPRA_VTA,DESCRIPCION,CantidadDias,"
                                           "HabilitadoPara,DtoMaximo,FechaHora_Grabacion) VALUES ('   1','Contado")
                                + QString(43, QLatin1Char(' ')) + QStringLiteral("',1,'VC',100,'") + hoy
                                + QStringLiteral("')"));
    // Only the first ten characters of the stored date are compared, so a time part would not
    // matter.
    EXPECT_EQ(columna(QStringLiteral("SELECT CantidadDias || '|' || HabilitadoPara || '|' || DtoMaximo || '|' || "
                                     "substr(FechaHora_Grabacion, 1, 10) FROM V_TA_Cpra_Vta")),
              QStringList{QStringLiteral("1|VC|100|") + QDate::currentDate().toString(Qt::ISODate)});
}

TEST_F(AltaTest, NewMotivesSeedTheirInputRows)
{
    // V_TA_MOTIVOVTA already exists here and only receives a row; the purchase motives and both
    // input tables are created by the test.
    ejecuta({creaEntrada(true), creaEntrada(false),
             "CREATE TABLE V_TA_MotivoCpra (IDMotivoCpra VARCHAR(4) COLLATE KELOCI PRIMARY KEY, DESCRIPCION VARCHAR(50) "
             "COLLATE KELOCI)",
             "INSERT INTO V_TA_MOTIVOVTA VALUES ('   3', 'VENTA MOSTRADOR')",
             "INSERT INTO V_TA_MotivoCpra VALUES ('   4', 'COMPRA LOCAL')"});

    // A sales motive with an empty input table: the motive alone.
    escribe(QStringLiteral("V_TA_MotivoVta"), QStringLiteral("Venta web"));
    box->imgMas_Click();
    // Position 3 follows the duplicate check, the highest code and the motive's insertion. This
    // query looks for the row to copy; as it finds none, no input rows are written and the
    // addition still succeeds.
    EXPECT_EQ(log().value(3), QStringLiteral("SELECT top 1 * FROM V_TA_Input_Ventas order by idMotivoVta asc"));
    EXPECT_EQ(log().size(), 5);   // then the search for the new code
    EXPECT_EQ(descripcionDe(QStringLiteral("V_TA_MOTIVOVTA"), QStringLiteral("idmotivovta"), QStringLiteral("   4")).trimmed(),
              QStringLiteral("Venta web"));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_Input_Ventas")).toInt(), 0);
    EXPECT_EQ(elegidos.last(), QStringLiteral("4"));

    // A purchase motive: eight rows, one per VAT condition, copying the first
    // row of the lowest motive.
    ejecuta({"INSERT INTO V_TA_Input_Compras (IdMotivoCpra, CondIva, Repuestos, CFI_IVARI2) VALUES ('   4', '   2', "
             "'1.1.01', 'O''X')",
             "INSERT INTO V_TA_Input_Compras (IdMotivoCpra, CondIva, Repuestos) VALUES ('   9', '   1', 'otra')"});
    // The source is the row of motive "   4", not that of "   9". Its own CondIva, "   2", is not
    // copied: the new rows are numbered "   1" to "   8".
    escribe(QStringLiteral("V_TA_MotivoCpra"), QStringLiteral("Compra web"));
    box->imgMas_Click();
    const QStringList l = log();
    // An ASSERT, because the lines below index the list directly. The six are the duplicate check,
    // the highest code, the motive, the source row, the batch of input rows and the search for the
    // new code.
    ASSERT_EQ(l.size(), 6);
    EXPECT_EQ(l[3], QStringLiteral("SELECT top 1 * FROM V_TA_Input_compras order by idMotivoCpra asc"));
    // Servicios is null in the source row and is written as an empty string, the fourth value
    // here.
    EXPECT_TRUE(l[4].startsWith(QStringLiteral("\r\nINSERT INTO V_TA_Input_Compras (") + columnasEntrada(false)
                                    + QStringLiteral(") VALUES ('   5','   1','1.1.01',''")))
        << l[4].toStdString();
    // The eight insertions travel as one statement, so they take a single place in the log and
    // count once for an injected fault.
    EXPECT_EQ(l[4].count(QStringLiteral("\r\nINSERT INTO V_TA_Input_Compras (")), 8);
    // Joining with || gives null if any part is null, so these texts also prove that Servicios was
    // stored as an empty string. The apostrophe of O'X survives the copy, unlike one in a typed
    // description.
    EXPECT_EQ(columna(QStringLiteral("SELECT CondIva || '|' || Repuestos || '|' || Servicios || '|' || CFI_IVARI2 FROM "
                                     "V_TA_Input_Compras WHERE IdMotivoCpra = '   5' ORDER BY CondIva")),
              (QStringList{"   1|1.1.01||O'X", "   2|1.1.01||O'X", "   3|1.1.01||O'X", "   4|1.1.01||O'X",
                           "   5|1.1.01||O'X", "   6|1.1.01||O'X", "   7|1.1.01||O'X", "   8|1.1.01||O'X"}));
    EXPECT_EQ(elegidos.last(), QStringLiteral("5"));

    // And a sales motive with a source row: "[dbo].[V_TA_Input_Ventas]".
    ejecuta({"INSERT INTO V_TA_Input_Ventas (IdMotivoVta, CondIva, V_DFI_IMPITC) VALUES ('   3', '   1', '4.1')"});
    // The first part of the test already added sales motive "   4", so this one gets "   5".
    escribe(QStringLiteral("V_TA_MotivoVta"), QStringLiteral("Venta telefonica"));
    box->imgMas_Click();
    EXPECT_TRUE(log().value(4).startsWith(QStringLiteral("\r\nINSERT INTO [dbo].[V_TA_Input_Ventas](") + columnasEntrada(true)
                                        + QStringLiteral(") VALUES ('   5','   1',")));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_Input_Ventas WHERE IdMotivoVta = '   5' AND V_DFI_IMPITC = '4.1'")).toInt(), 8);
}

TEST_F(AltaTest, FailureLeavesNothingWrittenAndTellsTheUser)
{
    ejecuta({creaEntrada(true), "INSERT INTO V_TA_MOTIVOVTA VALUES ('   3', 'VENTA MOSTRADOR')",
             "INSERT INTO V_TA_Input_Ventas (IdMotivoVta, CondIva) VALUES ('   3', '   1')"});
    escribe(QStringLiteral("V_TA_MotivoVta"), QStringLiteral("Venta web"));
    // "Venta web" has nine characters, hence 41 blanks to reach 50. The message shows the motive's
    // insertion even though it is the later batch that fails.
    const QString insercion = QStringLiteral("INSERT INTO V_TA_MotivoVta(IDMotivoVta,DESCRIPCION) VALUES ('   4','Venta web")
        + QString(41, QLatin1Char(' ')) + QStringLiteral("')");
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(kErrorAlta + QStringLiteral("\r\nV_TA_MotivoVta\r\n") + insercion, prompt::vbOK, prompt::vbOKOnly);
    // The input copy (fifth statement) fails after the motive row went in.
    box->conexion().faults().failAt(5, ado::FaultPlan::duplicateKey(QStringLiteral("V_TA_Input_Ventas")),
                                    ado::FaultPlan::Op::Execute);
    box->imgMas_Click();
    EXPECT_TRUE(sp.verify());
    // The motive had been inserted when the batch failed, so a count of one shows that the
    // transaction was rolled back.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_MOTIVOVTA")).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_Input_Ventas")).toInt(), 1);
    EXPECT_TRUE(elegidos.isEmpty());
    // The text stays in the box, which lets the user, and the clicks below, try again without
    // retyping.
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("Venta web"));

    // A failure before the insertion shows the message with no statement.
    sp.expectMsgBox(kErrorAlta + QStringLiteral("\r\nV_TA_MotivoVta\r\n"), prompt::vbOK);
    // The second execution is the search for the highest code, so no insertion has been built yet
    // and the message ends after the table name.
    box->conexion().faults().failAt(2, ado::FaultPlan::timeout(), ado::FaultPlan::Op::Execute);
    box->imgMas_Click();
    EXPECT_TRUE(sp.verify());

    // Once the fault is gone, the same addition goes through.
    box->imgMas_Click();
    // The two failed attempts used up no code: the motive is still number 4.
    EXPECT_EQ(elegidos, QStringList{QStringLiteral("4")});
    // One source row plus the eight copied ones.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_Input_Ventas")).toInt(), 9);
}

TEST_F(AltaTest, TwoWorkstationsCannotTakeTheSameCode)
{
    // A locked table answers "busy" after 200 ms instead of the usual wait.
    struct Espera {
        // Setting the wait in a constructor and restoring it in the destructor covers an early
        // exit from the test too; the setting is static and would otherwise reach the tests that
        // follow.
        Espera() { ado::SqliteEngine::setBusyTimeoutMs(200); }
        ~Espera() { ado::SqliteEngine::setBusyTimeoutMs(5000); }
    } espera;
    // Done before the other connection opens its transaction, so that the lock is met by the
    // addition and not by the configuration of the box.
    escribe(QStringLiteral("V_TA_RUBROS"), QStringLiteral("Nuevo rubro"));
    // Another workstation is adding code 11 and has not finished yet.
    ado::Connection otra;
    otra.Open(cadena());
    otra.BeginTrans();
    otra.Execute(QStringLiteral("INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('  11', 'OTRA TERMINAL')"));

    prompt::ScriptedPrompt sp;
    // The addition's transaction waits for the other one as it begins (it
    // takes the write lock then), before its insertion is written.
    sp.expectMsgBox(kErrorAlta + QStringLiteral("\r\nV_TA_RUBROS\r\n"), prompt::vbOK);
    box->imgMas_Click();
    EXPECT_TRUE(sp.verify());
    EXPECT_TRUE(elegidos.isEmpty());

    // Once committed, "  11" is visible to the search for the highest code, so the retry takes "
    // 12" instead of colliding with it.
    otra.CommitTrans();
    otra.Close();
    box->imgMas_Click();
    EXPECT_EQ(elegidos, QStringList{QStringLiteral("12")});
    EXPECT_EQ(columna(QStringLiteral("SELECT idRubro || '|' || trim(Descripcion) FROM V_TA_RUBROS WHERE idRubro IN "
                                     "('  11', '  12') ORDER BY idRubro")),
              (QStringList{"  11|OTRA TERMINAL", "  12|Nuevo rubro"}));
}

// An addition after the box's own connection was lost opens it again first.
TEST_F(AltaTest, AdditionAfterALostConnectionReconnects)
{
    escribe(QStringLiteral("V_TA_RUBROS"), QStringLiteral("Rubro nuevo"));
    // Closed behind the box's back, after configuring and typing, so that the click is the first
    // to meet the closed connection.
    box->conexion().Close();
    box->imgMas_Click();
    EXPECT_EQ(elegidos.size(), 1);
    // Exactly one row: reconnecting must not repeat the insertion. LIKE is needed because the
    // stored description carries trailing blanks.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS WHERE DESCRIPCION LIKE 'Rubro nuevo%'")).toInt(), 1);
}

namespace {
// Answers every message box and keeps its text.
struct Anota : prompt::Handler {
    QStringList textos;
    // Members are initialized before the constructor body runs, so this holds the previous handler
    // and not this object. The destructor puts it back, which requires nested handlers to be
    // destroyed in reverse order.
    prompt::Handler* antes = prompt::installedHandler();
    Anota() { prompt::setHandler(this); }
    ~Anota() override { prompt::setHandler(antes); }
    int msgBox(const QString& t, int, const QString&) override
    {
        textos << t;
        return prompt::vbOK;
    }
    QString inputBox(const QString&, const QString&, const QString&, bool* ok) override
    {
        // Reports a cancelled input; the pointer may be null.
        if (ok)
            *ok = false;
        return QString();
    }
    // Must not return, so it throws, which unwinds the code that asked for the end of the program.
    [[noreturn]] void endProgram(int c) override { throw prompt::ProgramEnded(c); }
};
} // namespace

// The direct addition with each of its operations failing in turn, a plain
// error and a lost connection: the motive and its eight input rows go in
// together or not at all, with one message at most.
TEST_F(AltaTest, EveryOperationFailingLeavesTheTablesWhole)
{
    ejecuta({creaEntrada(true), "INSERT INTO V_TA_MOTIVOVTA VALUES ('   3', 'VENTA MOSTRADOR')",
             "INSERT INTO V_TA_Input_Ventas (IdMotivoVta, CondIva) VALUES ('   3', '   1')"});
    // Summarizes both tables as "motives/input rows", so that one comparison covers the two
    // together.
    const auto estado = [&] {
        return columna(QStringLiteral("SELECT (SELECT COUNT(*) FROM V_TA_MOTIVOVTA) || '/' || "
                                      "(SELECT COUNT(*) FROM V_TA_Input_Ventas)"));
    };
    // Hides the fixture's function of the same name within this test; escribe still calls the
    // fixture's. It takes the tables back to motive "   3" and its single input row, then types
    // the text again.
    const auto prepara = [&] {
        ejecuta({"DELETE FROM V_TA_MOTIVOVTA WHERE IDMotivoVta <> '   3'",
                 "DELETE FROM V_TA_Input_Ventas WHERE IdMotivoVta <> '   3'"});
        escribe(QStringLiteral("V_TA_MotivoVta"), QStringLiteral("Venta web"));
    };
    prepara();
    const QStringList antes = estado();
    box->imgMas_Click();
    const QStringList despues = estado();
    // Starting from "1/1", a complete addition gives 2 motives and 1 + 8 = 9 input rows. These two
    // states are the only ones accepted in the loop below.
    ASSERT_EQ(despues, QStringList{QStringLiteral("2/9")});
    for (const vb::ErrInfo& e : {ado::FaultPlan::duplicateKey(), ado::FaultPlan::lostConnection()}) {
        SCOPED_TRACE(e.Description.toStdString());
        int corridas = 0;
        // Each round moves the fault one operation further. The loop ends when the addition
        // finishes before reaching it; 30 is only an upper limit.
        for (int n = 1; n <= 30; ++n) {
            SCOPED_TRACE(n);
            prepara();
            box->conexion().faults().clear();
            // No kind of operation is named, unlike the earlier tests, which limit the fault to
            // executions.
            box->conexion().faults().failAt(n, e);
            // Created anew in each round, so that the messages counted below belong to a single
            // click.
            Anota usuario;
            box->imgMas_Click();
            // Read before clear, while the count of failures still belongs to this click.
            const bool fallo = box->conexion().faults().failures() > 0;
            box->conexion().faults().clear();
            if (!fallo)
                break;
            ++corridas;
            const QStringList ahora = estado();
            // The complete state is also valid, since the fault may strike after the commit, for
            // example in the search for the new code. Something like "2/1", a motive without its
            // rows, would fail here.
            EXPECT_TRUE(ahora == antes || ahora == despues) << ahora.join(QLatin1Char(' ')).toStdString();
            EXPECT_LE(usuario.textos.size(), 1) << usuario.textos.join(QLatin1Char('\n')).toStdString();
            // The box's connection serves again, no transaction left on it.
            EXPECT_TRUE(box->AseguraConexion());
            // Checked after reconnecting, because a mark left from the lost connection would
            // affect the additions that follow.
            EXPECT_FALSE(box->conexion().TransactionLost());
            EXPECT_EQ(box->EjecutaConReconexion(QStringLiteral("SELECT COUNT(*) FROM V_TA_MOTIVOVTA")).State(),
                      ado::adStateOpen);
        }
        // Guards against a loop that ends at once without having tested anything: at least five
        // different operations must have failed for each kind of error.
        EXPECT_GE(corridas, 5);
    }
}
