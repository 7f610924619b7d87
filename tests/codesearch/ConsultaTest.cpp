// The box's own connection, its switch-off settings and the search query.
#include "BusquedaFixture.h"

#include <QListWidget>

#include "platform/ado/FaultPlan.h"
#include "platform/prompt/ScriptedPrompt.h"

namespace {

// Exercises the box's connection, its configuration reading, its error dialog and the search that
// runs when the text changes. The tests open a table, change the text, then compare the statement
// log and the listed lines; failures are injected through the connection's fault plan and dialogs
// are answered by a scripted prompt. The statement built here is the one expected for V_TA_RUBROS:
// the pattern goes into both conditions, so the caller passes it already converted, "ace fi" as
// "ace%fi" and an apostrophe doubled. Since a search starts on a change of text, each step has to
// set a different text.
QString sentenciaRubros(const QString& patron, const QString& filtro = QString())
{
    return QStringLiteral("select top 100 DESCRIPCION,IDRUBRO from V_TA_RUBROS where (DESCRIPCION like '%") + patron
        + QStringLiteral("%' or IDRUBRO like '%") + patron + QStringLiteral("%' )  ") + filtro
        + QStringLiteral(" order by DESCRIPCION");
}

} // namespace

// Opening does more than connect: it reads the two switch-off settings through sp1_getCfg and
// stores them as flags. No row, or the value "NO", leaves a flag off.
TEST_F(BusquedaTest, OpensItsOwnConnectionAndReadsTheSwitchOffSettings)
{
    // Null values stand for an empty configuration table; otherwise both settings are inserted.
    struct Caso {
        const char* art;
        const char* todos;
        bool esperadoArt;
        bool esperadoTodos;
    } casos[] = {
        {nullptr, nullptr, false, false},
        {"si", "NO", true, false},
        {"NO", "Si", false, true},
    };
    for (const Caso& c : casos) {
        // Removes the rows of the previous case, which would otherwise be read together with the
        // new ones.
        ejecuta({"DELETE FROM TA_CONFIGURACION"});
        if (c.art)
            ejecuta({QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('DeshabilitaBusquedaCodigoArt', '%1')")
                         .arg(QLatin1String(c.art)),
                     QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('DeshabilitaBusquedaCodigo', '%1')")
                         .arg(QLatin1String(c.todos))});
        // A new box each time, so that no flag or open connection comes from the previous case.
        BusquedaCodigo b(form.get());
        b.setGConnString(cadena());
        b.AbrirConexion();
        EXPECT_TRUE(b.conexionAbierta());
        EXPECT_EQ(b.conexion().State(), ado::adStateOpen);
        EXPECT_EQ(b.conexion().CommandTimeout(), 60);
        EXPECT_EQ(b.conexion().DefaultDatabase().trimmed(), QStringLiteral("KELO"));
        // The whole log is compared, so opening may run just these two statements, and in this
        // order.
        EXPECT_EQ(b.conexion().statementLog(),
                  (QStringList{"exec sp1_getCfg @Campo = 'DeshabilitaBusquedaCodigoArt'",
                               "exec sp1_getCfg @Campo = 'DeshabilitaBusquedaCodigo'"}));
        // The value is matched without regard to case: "si" and "Si" both switch the flag on.
        EXPECT_EQ(b.DeshabilitarBCArticulos, c.esperadoArt) << c.art;
        EXPECT_EQ(b.DeshabilitarBCTodos, c.esperadoTodos) << c.todos;
    }
}

// Without a connection string the opening gives up quietly: no dialog, no statement and no
// settings read. The box stays usable, because a later opening through the catalogue connects it.
TEST_F(BusquedaTest, EmptyConnectionStringLeavesTheConnectionClosedUntilTheNextOpening)
{
    box->DeshabilitarBCTodos = false;
    box->AbrirConexion();
    EXPECT_FALSE(box->conexionAbierta());
    EXPECT_EQ(box->conexion().State(), ado::adStateClosed);
    EXPECT_TRUE(box->conexion().statementLog().isEmpty());

    // The catalogue opens it at the next opening that has a string.
    EXPECT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    EXPECT_TRUE(box->conexionAbierta());
}

// The answer to the dialog decides the state. Abort leaves the box unconnected; Ignore marks it as
// connected even though its connection is closed.
TEST_F(BusquedaTest, ConnectionFailuresGoThroughTheBoxErrorDialog)
{
    // Holds the expected dialogs in order together with the button each one returns; verify() then
    // confirms that they were shown.
    prompt::ScriptedPrompt sp;
    // No "database" part: the name cannot be read; Abort leaves the routine.
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (5) Llamada a procedimiento o argumento no válidos"),
                    prompt::vbAbort, prompt::vbAbortRetryIgnore + prompt::vbCritical,
                    QStringLiteral(" Aviso al operador!!! "));
    // A string without a database part fails before the connection is opened, with error 5 and a
    // title that names no source or routine.
    box->setGConnString(QStringLiteral("PROVIDER=SQLOLEDB;Server=(sqlite);UId=a;Pwd=b;"));
    box->AbrirConexion();
    EXPECT_TRUE(sp.verify());
    EXPECT_FALSE(box->conexionAbierta());
    EXPECT_EQ(box->conexion().State(), ado::adStateClosed);

    // A database that does not exist: Retry repeats the opening, Ignore goes
    // on; the box then counts as connected and its searches find nothing.
    const vb::VbError noAbre = [] {
        // Opens the same missing database on a separate connection to learn the number and text of
        // the error, so the expected dialog does not depend on wording fixed in the test.
        try {
            ado::Connection c;
            c.Open(cadena(QStringLiteral("NOHAY")));
        } catch (const vb::VbError& e) {
            return e;
        }
        return vb::VbError();
    }();
    // If that opening had succeeded, the returned error would have number 0 and the dialogs
    // expected below would make no sense.
    ASSERT_NE(noAbre.number(), 0);
    const QString texto = QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(noAbre.number())
        + QStringLiteral(") ") + noAbre.description().trimmed();
    const QString cerrada
        = QStringLiteral("Ha ocurrido el Siguiente Error (3704) La operación no está permitida si el objeto está cerrado.");
    // Four dialogs in a row: the opening fails and is retried, fails again and is ignored, and
    // then each of the two settings is read on a closed connection, which gives error 3704 under
    // the routine name sp_Cfg.
    sp.expectMsgBox(texto, prompt::vbRetry)
        .expectMsgBox(texto, prompt::vbIgnore)
        .expectMsgBox(cerrada, prompt::vbIgnore, std::nullopt, QStringLiteral(" - sp_Cfg Aviso al operador!!! "))
        .expectMsgBox(cerrada, prompt::vbIgnore, std::nullopt, QStringLiteral(" - sp_Cfg Aviso al operador!!! "));
    box->setGConnString(cadena(QStringLiteral("NOHAY")));
    box->AbrirConexion();
    EXPECT_TRUE(sp.verify());
    // This flag tells that the opening was gone through, not that the connection works; for that,
    // State() has to be asked.
    EXPECT_TRUE(box->conexionAbierta());
    EXPECT_FALSE(box->DeshabilitarBCTodos);
}

TEST_F(BusquedaTest, ErrorDialogShowsNothingForErrorZeroAndNamesTheRoutine)
{
    prompt::ScriptedPrompt sp;
    // No dialog is scripted yet, so error 0 must return 0 without asking anything.
    EXPECT_EQ(box->TratamientoErrores(vb::VbError(0, QStringLiteral("nada"))), 0);
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (208) Invalid object name 'X'."), prompt::vbRetry,
                    prompt::vbAbortRetryIgnore + prompt::vbCritical,
                    QStringLiteral("Motor - sp_Cfg Aviso al operador!!! "));
    // The description is trimmed before it is shown, and the title joins source and routine:
    // "Motor" and "sp_Cfg" give "Motor - sp_Cfg Aviso al operador!!! ". The result is the button
    // chosen, and acting on it is left to the caller.
    EXPECT_EQ(box->TratamientoErrores(vb::VbError(208, QStringLiteral("  Invalid object name 'X'. "), QStringLiteral("Motor")),
                                      std::nullopt, QStringLiteral("sp_Cfg")),
              prompt::vbRetry);
    EXPECT_TRUE(sp.verify());
}

TEST_F(BusquedaTest, SpCfgReadsValueAndAuxiliaryValue)
{
    // Two rows have an empty VALOR with something in VALORAUX, to show that they are not treated
    // alike; the third has a key with an apostrophe and a null VALORAUX.
    ejecuta({
        "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, VALORAUX) VALUES ('Mensaje_Bienvenida', '', 'Hola')",
        "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, VALORAUX) VALUES ('OtraClave', '', 'aux')",
        "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, VALORAUX) VALUES ('O''Clave', 'valor', NULL)",
    });
    box->setGConnString(cadena());
    box->AbrirConexion();
    QString aux = QStringLiteral("x");
    // A missing key gives one blank, not an empty text, and empties the auxiliary value, which
    // held "x". A caller can so tell a missing key from one with an empty value.
    EXPECT_EQ(box->sp_Cfg(QStringLiteral("NoExiste"), &aux), QStringLiteral(" "));
    EXPECT_EQ(aux, QString());
    // For this key the result comes from VALORAUX, "Hola", although VALOR is empty. It is also
    // found when written in lower case.
    EXPECT_EQ(box->sp_Cfg(QStringLiteral("mensaje_bienvenida"), &aux), QStringLiteral("Hola"));
    // Here the empty VALOR is returned as it is, and VALORAUX comes back just through the pointer.
    EXPECT_EQ(box->sp_Cfg(QStringLiteral("OtraClave"), &aux), QString());
    EXPECT_EQ(aux, QStringLiteral("aux"));
    // A key with an apostrophe reaches the procedure whole.
    EXPECT_EQ(box->sp_Cfg(QStringLiteral("O'Clave"), &aux), QStringLiteral("valor"));
    EXPECT_EQ(box->conexion().statementLog().last(), QStringLiteral("exec sp1_getCfg @Campo = 'O''Clave'"));
}

// When the reading fails, the user still gets the dialog, but answering Retry does not run the
// procedure again: the result is empty.
TEST_F(BusquedaTest, SpCfgFailureGivesEmptyResultEvenOnRetry)
{
    ejecuta({"INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('DeshabilitaBusquedaCodigo', 'SI')"});
    box->setGConnString(cadena());
    box->AbrirConexion();
    // Proves that the row exists and can be read, so the empty result further down is due to the
    // injected failure.
    ASSERT_TRUE(box->DeshabilitarBCTodos);
    const vb::ErrInfo fallo = ado::FaultPlan::timeout();
    prompt::ScriptedPrompt sp;
    sp.expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(fallo.Number)
                        + QStringLiteral(") ") + fallo.Description.trimmed(),
                    prompt::vbRetry, prompt::vbAbortRetryIgnore + prompt::vbCritical,
                    fallo.Source + QStringLiteral(" - sp_Cfg Aviso al operador!!! "));
    // Set after the connection is open, so the failure falls on the next statement and not on the
    // settings read while opening.
    box->conexion().faults().failAt(1, fallo, ado::FaultPlan::Op::Execute);
    // Empty, where a missing key would give one blank. The log then holds three statements: two
    // from the opening and this one; a repetition would make it four.
    EXPECT_EQ(box->sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigo")), QString());
    EXPECT_TRUE(sp.verify());
    // Retry is not repeated: one statement only.
    EXPECT_EQ(box->conexion().statementLog().size(), 3);
}

TEST_F(BusquedaTest, SearchRunsTheLikeQueryAndListsDescriptionBlanksCode)
{
    ASSERT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    // Changing the text is enough to run the search; no other call is needed.
    box->txtBusqueda()->setText(QStringLiteral("ace fi"));
    // The blank becomes %, so the words must appear in that order with anything between them: "ace
    // fi" finds ACEITES FINOS but not FILTROS DE ACEITE, where "fi" comes first.
    EXPECT_EQ(log(), QStringList{sentenciaRubros(QStringLiteral("ace%fi"))});
    EXPECT_EQ(lineas(), QStringList{linea(QStringLiteral("ACEITES FINOS"), QStringLiteral("   2"))});
    EXPECT_EQ(box->TextoIngresado, QStringLiteral("ace fi"));
    EXPECT_EQ(box->CodigoNoConfirmado, QStringLiteral("ace fi"));
    EXPECT_EQ(box->Buscar, QString());   // emptied when the search ends

    limpiaLog();
    box->txtBusqueda()->setText(QStringLiteral("ace"));
    // The pattern also matches inside a description, as in FILTROS DE ACEITE, and the lines come
    // sorted by description, not by code.
    EXPECT_EQ(lineas(), (QStringList{linea("ACEITES", "   1"), linea("ACEITES FINOS", "   2"),
                                     linea("FILTROS DE ACEITE", "  10")}));
    EXPECT_FALSE(box->lstBusqueda()->isHidden());

    // Nothing matches: the list stays, empty.
    box->txtBusqueda()->setText(QStringLiteral("xyz"));
    EXPECT_TRUE(lineas().isEmpty());
    EXPECT_FALSE(box->lstBusqueda()->isHidden());
}

TEST_F(BusquedaTest, TypedApostropheIsQuotedNotPartOfTheStatement)
{
    ASSERT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    box->txtBusqueda()->setText(QStringLiteral("o'hig"));
    // The apostrophe is doubled inside the pattern, so the statement stays whole and the search
    // finds O'HIGGINS.
    EXPECT_EQ(log(), QStringList{sentenciaRubros(QStringLiteral("o''hig"))});
    EXPECT_EQ(lineas(), QStringList{linea(QStringLiteral("REPUESTOS O'HIGGINS"), QStringLiteral("ZZ"))});

    // Text built to close the literal stays inside it.
    limpiaLog();
    box->txtBusqueda()->setText(QStringLiteral("x' ; DELETE FROM V_TA_RUBROS; --"));
    EXPECT_TRUE(lineas().isEmpty());
    // The rows are counted in the table itself: an empty list alone would not show that the DELETE
    // did not run.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS")).toInt(), 5);
}

TEST_F(BusquedaTest, EmptyTextOrTableOrDateRunsNoStatement)
{
    ASSERT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    // Fills the list first, since otherwise it would be empty with or without the clearing being
    // tested.
    box->txtBusqueda()->setText(QStringLiteral("ace"));
    ASSERT_FALSE(lineas().isEmpty());
    limpiaLog();
    box->txtBusqueda()->setText(QString());
    EXPECT_TRUE(lineas().isEmpty());

    box->setTabla(QString());
    box->txtBusqueda()->setText(QStringLiteral("ace"));
    EXPECT_TRUE(lineas().isEmpty());
    // Buscar is emptied even when the search ends without a statement.
    EXPECT_EQ(box->Buscar, QString());

    // Date mode is recognised in lower case too. The log was last cleared before the empty text,
    // so the final check covers all three situations.
    box->setTabla(QStringLiteral("fecha"));
    box->txtBusqueda()->setText(QStringLiteral("acei"));
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(BusquedaTest, SearchAfterAListClickOnlyClearsTheFlag)
{
    ASSERT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    box->txtBusqueda()->setText(QStringLiteral("ace"));
    limpiaLog();
    // Selecting a line writes its description into the field, and that change would start a search
    // of its own. The flag set by the click absorbs it; otherwise the list would shrink from three
    // lines to the one matching FILTROS DE ACEITE.
    box->lstBusqueda()->setCurrentRow(2);   // a click: the text takes the description
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("FILTROS DE ACEITE"));
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(lineas().size(), 3);
    // The next change searches again.
    box->txtBusqueda()->setText(QStringLiteral("lub"));
    // One statement shows that the flag lasted for a single change.
    EXPECT_EQ(log().size(), 1);
    EXPECT_EQ(lineas(), QStringList{linea("LUBRICANTES", "   9")});
}

TEST_F(BusquedaTest, PriceListAndModelStatements)
{
    // Both articles match "acei", but just 100 has a price in list 7, so the join has something to
    // leave out.
    ejecuta({"INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion) VALUES ('                      100', 'ACEITE 20W50')",
             "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion) VALUES ('                      101', 'ACEITE 10W40')",
             "INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA) VALUES ('                      100', '   7')"});
    ASSERT_TRUE(prepara(QStringLiteral("V_MA_ARTICULOS")));
    // The list number is padded to four characters to match the stored value: "7" is searched as '
    // 7'.
    box->idLista = QStringLiteral("7");
    box->txtBusqueda()->setText(QStringLiteral("acei"));
    EXPECT_EQ(log(), QStringList{QStringLiteral(
                         "select top 100 DESCRIPCION, v_ma_articulos.IDarticulo from v_ma_articulos inner join v_ma_precios "
                         "on v_ma_articulos.idarticulo = v_ma_precios.idarticulo and idlista = '   7'   where "
                         "(v_ma_articulos.idarticulo like '%acei%' or Descripcion like '%acei%')  and SUSPENDIDO = 0 "
                         "order by DESCRIPCION ")});
    EXPECT_EQ(lineas(), QStringList{linea("ACEITE 20W50", "                      100")});

    box->idLista.clear();
    // Set directly, without the catalogue, so the box still has the columns and the SUSPENDIDO
    // filter of the articles. The statement for models uses neither: it searches NOMBRE and groups
    // by it, which lists each name once.
    box->setTabla(QStringLiteral("ma_modelos"));
    limpiaLog();
    box->txtBusqueda()->setText(QStringLiteral("a b"));
    EXPECT_EQ(log(), QStringList{QStringLiteral("select top 100 NOMBRE from MA_MODELOS where NOMBRE like '%a%b%'  GROUP BY NOMBRE ")});
}

TEST_F(BusquedaTest, FailingStatementLeavesTheListClearedWithoutAMessage)
{
    ASSERT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    box->txtBusqueda()->setText(QStringLiteral("ace"));
    ASSERT_EQ(lineas().size(), 3);
    // Placed directly to make the statement fail at the database while the columns remain valid.
    box->setTabla(QStringLiteral("V_TA_NOEXISTE"));
    box->txtBusqueda()->setText(QStringLiteral("acei"));
    // The three earlier lines must go, or they would look like the result of the new text.
    EXPECT_TRUE(lineas().isEmpty());
    EXPECT_EQ(box->Buscar, QString());
}

// The box's own connection lost: the next search opens it again and runs;
// when it cannot be opened the user is told once, and searches come back
// once it opens again.
TEST_F(BusquedaTest, SearchReconnectsAfterItsConnectionIsLost)
{
    ASSERT_TRUE(prepara(QStringLiteral("V_TA_RUBROS")));
    box->txtBusqueda()->setText(QStringLiteral("ace"));
    ASSERT_EQ(lineas().size(), 3);

    // Lost during the statement: opened again, the statement repeated.
    box->conexion().faults().failAt(1, ado::FaultPlan::lostConnection(), ado::FaultPlan::Op::Execute);
    // The loss happens while the statement runs, and the user sees nothing of it: the box
    // reconnects, repeats the statement and lists the same three lines.
    box->txtBusqueda()->setText(QStringLiteral("acei"));
    EXPECT_EQ(lineas().size(), 3);
    EXPECT_EQ(box->conexion().State(), ado::adStateOpen);

    // Found closed and the server away: told once, the list empty.
    box->conexion().Close();
    // Fails every opening from the next one on, so the reconnection cannot succeed until the
    // faults are cleared.
    box->conexion().faults().failFrom(1, ado::FaultPlan::lostConnection(), ado::FaultPlan::Op::Open);
    {
        prompt::ScriptedPrompt sp;
        sp.expectMsgBox(QStringLiteral("Se perdió la conexión con la base de datos y no se pudo volver a abrir: "
                                       "la búsqueda de códigos no está disponible."),
                        prompt::vbOK, prompt::vbExclamation + prompt::vbOKOnly);
        // Two searches against one scripted dialog: the first reports the loss and the second
        // stays silent, so typing on does not bring a message for each letter.
        box->txtBusqueda()->setText(QStringLiteral("ace"));
        box->txtBusqueda()->setText(QStringLiteral("acei"));
    }
    EXPECT_TRUE(lineas().isEmpty());

    // The server is back: the next search works again.
    box->conexion().faults().clear();
    // Differs from the last text, "acei", so the change does start a search, and that search
    // reopens the connection by itself.
    box->txtBusqueda()->setText(QStringLiteral("ace"));
    EXPECT_EQ(lineas().size(), 3);
}
