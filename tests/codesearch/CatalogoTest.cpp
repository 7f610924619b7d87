// The catalogue of code tables: table, columns and filter of each name.
#include "BusquedaFixture.h"
#include "data/TextoSql.h"

#include <QFrame>
#include <QLabel>

namespace {

// Opens a search box on catalogue names through BusquedaDisponible and checks what each opening
// leaves behind: table, columns, filter, the name argument it may rewrite and the Tag of the text
// field. Separate tests cover the phone table, which becomes a subquery, the limit taken from the
// user's IdVendedor, the two switch-off flags and the date mode. The last test takes the result
// further: it opens each listed name with a search text, collects the statements from the box's
// log and runs them on a second connection. The box keeps its state between openings, so the order
// of calls matters.
const char* const kCuentasImputables =
    " and (TIPOVISTA IS NULL OR TIPOVISTA = '') AND (MEDIODEPAGO IS NULL OR MEDIODEPAGO = '' OR MEDIODEPAGO = 'RI' OR "
    "MEDIODEPAGO = 'RG' OR MEDIODEPAGO = 'RB')  AND TITULO = 0 AND Dada_De_Baja = 0 ";

} // namespace

TEST_F(BusquedaTest, CatalogueRules)
{
    // A null codigo means the code column must stay as it was, a null descripcion skips that
    // check, and a null tbDespues means the name comes back unchanged. The table and the returned
    // name can differ: V_TA_Cpte keeps V_TA_Cpte as its table but returns VT_TA_Cpte, while SERIE
    // searches VT_MP_PAGOS and returns SERIE.
    struct Caso {
        const char* tb;
        const char* tabla;
        const char* codigo;
        const char* descripcion;
        const char* filtro;
        bool resultado;
        const char* tbDespues;
    } casos[] = {
        {"vt_clientes", "vt_clientes", "Codigo", "Razon_Social", "and Dada_De_Baja = 0", true, "vt_clientes"},
        {"VT_PROVEEDORES", "VT_PROVEEDORES", "Codigo", "Razon_Social", "and Dada_De_Baja = 0", true, nullptr},
        {"V_TA_Cpte", "V_TA_Cpte", "Codigo", "Descripcion", "", true, "VT_TA_Cpte"},
        {"TA_COMPROBANTES", "TA_COMPROBANTES", "Codigo", "Descripcion", "", true, "VT_TA_Cpte"},
        {"TC", "TA_COMPROBANTES", "CODIGO", "DESCRIPCION", "", true, "TA_COMPROBANTES"},
        {"TA_COMPROBANTES_1", "TA_COMPROBANTES", "CODIGO", "DESCRIPCION", "", true, "TA_COMPROBANTES"},
        {"V_TA_PERCEPCION", "V_TA_PERCEPCION", "IDPERCEPCION", "DESCRIPCION", "", true, nullptr},
        {"V_TA_CATEGORIAARTICULO", "V_TA_CATEGORIAARTICULO", "idcategoria", "DESCRIPCION", "", true, nullptr},
        {"V_TA_RUBROS", "V_TA_RUBROS", "IDRUBRO", "DESCRIPCION", "", true, nullptr},
        {"V_TA_Rubros", "V_TA_Rubros", "IDRubro", "DESCRIPCION", "", true, nullptr},
        {"V_TA_DEPOSITO", "V_TA_DEPOSITO", "IDDEPOSITO", "DESCRIPCION", "", true, nullptr},
        {"V_TA_CPRA_VTA", "V_TA_CPRA_VTA", "IDCOND_CPRA_VTA", "DESCRIPCION", "", true, nullptr},
        {"V_TA_TipoArticulo", "V_TA_TipoArticulo", "IDTIPO", "DESCRIPCION", "", true, nullptr},
        {"V_TA_Cajas", "V_TA_Cajas", "IDCajas", "DESCRIPCION", "", true, nullptr},
        {"V_TA_Tecnicos", "V_TA_Tecnicos", "IDTecnico", "NOMBRE", "", true, nullptr},
        {"P_TA_Areas", "P_TA_Areas", "IDAreas", "Descripcion", "", true, nullptr},
        {"P_TA_TITULOs", "P_TA_TITULOs", "IDTITULO", "Descripcion", "", true, nullptr},
        {"P_MA_Empresas", "P_MA_Empresas", "IDEmpresa", "NombreEmpresa", "", true, nullptr},
        {"P_TA_Funciones", "P_TA_Funciones", "IDFunciones", "DESCRIPCION", "", true, nullptr},
        {"TA_CPRA_VTA", "TA_CPRA_VTA", "IDCOND_CPRA_VTA", "DESCRIPCION", "", true, nullptr},
        {"TA_Rubros", "TA_Rubros", "IDRubro", "DESCRIPCION", "", true, nullptr},
        {"FIS_TA_Rubros", "TA_Rubros", "CODIGO", "DESCRIPCION", "", true, "TA_Rubros"},
        {"TA_PAISES", "TA_PAISES", "CODIGO", "DESCRIPCION", "", true, nullptr},
        {"V_MA_ARTICULOS", "V_MA_ARTICULOS", "IDARTICULO", "DESCRIPCION", "and SUSPENDIDO = 0", true, nullptr},
        {"MA_ARTICULOS", "MA_ARTICULOS", "IDARTICULO", "DESCRIPCION", "", true, nullptr},
        {"VT_MA_ARTICULOS", "VT_MA_ARTICULOS", "IDARTICULO", "DESCRIPCION", "and SUSPENDIDO = 0", true, nullptr},
        {"MA_MODELOS", "MA_MODELOS", "NOMBRE", "NOMBRE", "", true, nullptr},
        {"MA_VEHICULOS", "MA_VEHICULOS", "PATENTE", "PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO", "", true, nullptr},
        {"TA_USUARIOS", "TA_USUARIOS", "NOMBRE", "NOMBRE", "", true, nullptr},
        {"MA_PROVINCIAS", "MA_PROVINCIAS", "Codigo", "Razon_Social", "", true, nullptr},
        {"MA_MONEDAS", "MA_MONEDAS", "Codigo", "Descripcion", "", true, nullptr},
        {"MA_CONTACTOS", "MA_CONTACTOS", "IdContacto", "Nombre_y_Apellido", "", true, nullptr},
        {"[MA_CAMPOS]", "[MA_CAMPOS]", "Codigo", "nombre", "", true, nullptr},
        {"MV_PROYECTOS", "MV_PROYECTOS", "ID", "ASUNTO", "", true, nullptr},
        {"SERIE", "VT_MP_PAGOS", "CodigoOpcional", "Descripcion", "", true, nullptr},
        {"V_TA_MOTIVOS", "V_TA_MOTIVOS", "CODIGO", "DESCRIPCION", "", true, nullptr},
        {"MA_CUENTAS", "MA_CUENTAS", "Codigo", "Descripcion", " and Dada_De_Baja = 0 ", true, nullptr},
        {"MA_CUENTAS_CAJAYBANCO", "MA_CUENTAS", "Codigo", "Descripcion",
         "and (MEDIODEPAGO='' or MEDIODEPAGO IS NULL) and titulo = 0 AND CAJAYBANCO = 1", true, nullptr},
        {"MA_CUENTAS/SOLOIMPUTABLES", "MA_CUENTAS", "Codigo", "Descripcion", kCuentasImputables, true, nullptr},
        {"V_TA_FAMILIAS", "V_TA_FAMILIAS", "IDFAMILIA", "DESCRIPCION", "", true, nullptr},
        {"V_TA_TPV", "V_TA_TPV", nullptr, nullptr, "", false, nullptr},
    };
    box->setGConnString(cadena());
    for (const Caso& c : casos) {
        // Emptied so that the table checked below can only come from this call. Even the unserved
        // V_TA_TPV must write its name there.
        box->setTabla(QString());
        // A fresh modifiable copy for each row, because the call may write another name into it.
        QString tb = QString::fromLatin1(c.tb);
        // Read before the call, as the expected value for a row without a code column. V_TA_TPV
        // runs right after V_TA_FAMILIAS, so it must still show IDFAMILIA; moving that row changes
        // the value expected.
        const QString codigoAntes = box->campoCodigo();
        EXPECT_EQ(box->BusquedaDisponible(tb), c.resultado) << c.tb;
        EXPECT_EQ(box->Tabla(), QString::fromLatin1(c.tabla)) << c.tb;
        // A name no rule serves keeps the columns of the previous call.
        EXPECT_EQ(box->campoCodigo(), c.codigo ? QString::fromLatin1(c.codigo) : codigoAntes) << c.tb;
        if (c.descripcion)
            EXPECT_EQ(box->campoDescripcion(), QString::fromLatin1(c.descripcion)) << c.tb;
        // The comparison is exact, blanks and case included: MA_CUENTAS has a blank at both ends
        // of its filter, vt_clientes has none.
        EXPECT_EQ(box->filtro(), QString::fromLatin1(c.filtro)) << c.tb;
        EXPECT_EQ(tb, QString::fromLatin1(c.tbDespues ? c.tbDespues : c.tb)) << c.tb;
        // The Tag keeps the name as it was asked for, not the rewritten one: after "TC" the
        // argument holds TA_COMPROBANTES and the Tag still holds TC.
        EXPECT_EQ(box->txtBusqueda()->property("Tag").toString(), QString::fromLatin1(c.tb));
        EXPECT_EQ(box->txtBusqueda()->maxLength(), 50);
    }
}

// For this name the box searches a subquery instead of a table, and the account is written into
// its text. Cuenta must therefore be trimmed and its apostrophe doubled: " O'Brien " ends up as
// 'O''Brien'.
TEST_F(BusquedaTest, PhoneSearchTableCarriesTheAccountQuoted)
{
    box->setGConnString(cadena());
    box->Cuenta = QStringLiteral(" O'Brien ");
    QString tb = QStringLiteral("VT_CLIENTES_TEL");
    EXPECT_TRUE(box->BusquedaDisponible(tb));
    // Accepts a phone without letters and with at least six digits. The digits are counted by
    // removing them and comparing lengths: "4555-1234" has 9 characters and 1 after removal, so 8
    // digits and it passes; "12-34" gives 5 - 1 = 4 and is left out.
    const QString c = QStringLiteral(
        "TELEFONO IS NOT NULL AND TELEFONO NOT LIKE '%[a-zA-Z]%' AND (LEN(TELEFONO) - LEN(REPLACE(REPLACE(REPLACE("
        "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(TELEFONO,'0',''),'1',''),'2',''),'3',''),'4',''),'5',"
        "''),'6',''),'7',''),'8',''),'9',''))) >= 6");
    // The parentheses and the alias X let the subquery stand where a table name would. Both halves
    // give the phone followed by " - " and the name; a blank name becomes NULL and then an empty
    // text, which leaves the phone alone. Just the second half, over V_MV_CPTE, is limited to the
    // account.
    const QString esperada = QStringLiteral("(SELECT CODIGO, (TELEFONO + ISNULL(' - ' + NULLIF(LTRIM(RTRIM(RAZON_SOCIAL)), "
                                            "''), '')) AS TELEFONO FROM VT_CLIENTES WHERE ")
        + c
        + QStringLiteral(" UNION SELECT DISTINCT IDCOMPROBANTE AS CODIGO, (TELEFONO + ISNULL(' - ' + "
                         "NULLIF(LTRIM(RTRIM(NOMBRE)), ''), '')) AS TELEFONO FROM V_MV_CPTE WHERE CUENTA = 'O''Brien' AND ")
        + c + QStringLiteral(") AS X");
    EXPECT_EQ(box->Tabla(), esperada);
    // The caller's name is replaced by the whole subquery, so it no longer reads VT_CLIENTES_TEL
    // after the call.
    EXPECT_EQ(tb, esperada);
    // These are the aliases the subquery gives its columns, so TELEFONO here is the phone joined
    // with the name.
    EXPECT_EQ(box->campoCodigo(), QStringLiteral("CODIGO"));
    EXPECT_EQ(box->campoDescripcion(), QStringLiteral("TELEFONO"));
    EXPECT_EQ(box->filtro(), QString());   // no salesperson limit, no "Dada_De_Baja"
}

// The clients filter gains an IDVENDEDOR condition when the user's row has a salesperson. An empty
// user, a user without a row and a row with an empty IdVendedor all leave the plain filter.
TEST_F(BusquedaTest, SalespersonLimitOfClientsAndSuppliers)
{
    // ANA gets a salesperson padded with blanks, JUAN an empty one, and O'NEIL brings an
    // apostrophe into the name that is looked up. NADIE is left without a row on purpose.
    ejecuta({"ALTER TABLE TA_USUARIOS ADD COLUMN IdVendedor VARCHAR(4)",
             "UPDATE TA_USUARIOS SET IdVendedor = '  12' WHERE NOMBRE = 'ANA'",
             "UPDATE TA_USUARIOS SET IdVendedor = '' WHERE NOMBRE = 'JUAN'",
             "INSERT INTO TA_USUARIOS (NOMBRE, IdVendedor) VALUES ('O''NEIL', '   3')"});
    box->setGConnString(cadena());
    struct Caso {
        const char* usuario;
        const char* filtro;
    } casos[] = {
        {"", "and Dada_De_Baja = 0"},
        {"ANA", "and Dada_De_Baja = 0 and IDVENDEDOR = '  12'"},
        {"JUAN", "and Dada_De_Baja = 0"},
        {"NADIE", "and Dada_De_Baja = 0"},
        {"O'NEIL", "and Dada_De_Baja = 0 and IDVENDEDOR = '   3'"},
    };
    // One box serves all the rows, so JUAN, coming after ANA, also proves that the earlier limit
    // does not stay in the filter.
    for (const Caso& c : casos) {
        box->Usuario = QString::fromUtf8(c.usuario);
        // Cleared so that the statement looked for below belongs to this user's opening and not to
        // an earlier one.
        limpiaLog();
        box->BusquedaDisponible(QStringLiteral("VT_CLIENTES"));
        // The salesperson goes into the filter with its stored blanks: '  12', not '12'.
        EXPECT_EQ(box->filtro(), QString::fromLatin1(c.filtro)) << c.usuario;
        if (*c.usuario) {
            // The name must appear in the statement with its apostrophe doubled, O'NEIL as
            // 'O''NEIL', or the literal would end early.
            const QString u = textosql::ComillasSql(box->Usuario);
            EXPECT_TRUE(log().contains(QStringLiteral("SELECT * FROM ta_USUARIOS where LTRIM(RTRIM(NOMBRE)) = '") + u
                                       + QStringLiteral("'")))
                << c.usuario;
        }
    }
}

// Each flag refuses names at a different width: DeshabilitarBCArticulos stops V_MA_ARTICULOS but
// lets MA_ARTICULOS and VT_MA_ARTICULOS through, and DeshabilitarBCTodos stops all the names tried
// with it.
TEST_F(BusquedaTest, SwitchOffSettings)
{
    box->setGConnString(cadena());
    // Opened before the flags are set by hand, because opening reads both from the configuration
    // and a later reading could replace the values of this test.
    box->AbrirConexion();
    box->Buscar = QStringLiteral("abc");
    box->DeshabilitarBCArticulos = true;
    box->txtBusqueda()->setText(QStringLiteral("previo"));
    EXPECT_FALSE(box->BusquedaDisponible(QStringLiteral("V_MA_ARTICULOS")));
    // A refused name must not place the pending Buscar, "abc", in the text field.
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("previo"));
    EXPECT_TRUE(box->BusquedaDisponible(QStringLiteral("MA_ARTICULOS")));
    EXPECT_TRUE(box->BusquedaDisponible(QStringLiteral("VT_MA_ARTICULOS")));

    box->DeshabilitarBCTodos = true;
    // A marker, to show that a refused opening does not touch the table. This differs from a name
    // the catalogue does not know, which does write itself there.
    box->setTabla(QStringLiteral("X"));
    // A plain table, the date mode and the accounts are refused alike, yet the Tag still takes the
    // name asked for.
    for (const char* n : {"V_TA_RUBROS", "FECHA", "MA_CUENTAS"}) {
        EXPECT_FALSE(box->BusquedaDisponible(QString::fromLatin1(n)));
        EXPECT_EQ(box->txtBusqueda()->property("Tag").toString(), QString::fromLatin1(n));
        EXPECT_EQ(box->Tabla(), QStringLiteral("X"));
    }
}

TEST_F(BusquedaTest, InitialTextAndDateMode)
{
    box->setGConnString(cadena());
    // The blanks around the text are trimmed before it reaches the field, and placing it there
    // already runs a search: three descriptions contain "ace".
    box->Buscar = QStringLiteral("  ace  ");
    EXPECT_TRUE(box->BusquedaDisponible(QStringLiteral("V_TA_RUBROS")));
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("ace"));
    EXPECT_EQ(lineas().size(), 3);
    EXPECT_TRUE(box->calendario()->isHidden());

    // An empty Buscar leaves the text as it was.
    box->txtBusqueda()->setText(QStringLiteral("queda"));
    box->Buscar.clear();
    EXPECT_TRUE(box->BusquedaDisponible(QStringLiteral("V_TA_DEPOSITO")));
    EXPECT_EQ(box->txtBusqueda()->text(), QStringLiteral("queda"));

    box->Buscar.clear();
    EXPECT_TRUE(box->BusquedaDisponible(QStringLiteral("FECHA")));
    EXPECT_FALSE(box->calendario()->isHidden());
    // The length limit of 50 holds in date mode too, where no table is searched.
    EXPECT_EQ(box->txtBusqueda()->maxLength(), 50);
    // A later opening hides the calendar again.
    EXPECT_TRUE(box->BusquedaDisponible(QStringLiteral("V_TA_RUBROS")));
    EXPECT_TRUE(box->calendario()->isHidden());
}

// Every name of the catalogue, and names it does not serve, opened with a
// search text: the box sends a search only for a table it serves with a code
// and a description column, and every statement it sends is well formed (run
// on the database, it can fail only for a table or column this database
// lacks, never for its syntax). Each name is tried on a new box (no columns
// of an earlier call) and on one box in turn, after every other name.
TEST_F(BusquedaTest, NoNameOfTheCatalogueSendsABrokenSearch)
{
    // The order matters for the rounds on the shared box: unserved names stand together at the
    // end, where columns left by served ones could leak into a search.
    const QStringList nombres = {
        // rules with names of their own
        "vt_clientes", "vt_proveedores", "VT_CLIENTES_TEL", "V_TA_Cpte", "TA_COMPROBANTES", "V_TA_PERCEPCION",
        "V_TA_RETENCIONES", "V_TA_UNIDADNEGOCIO", "V_ta_PoliticaPrecios", "V_TA_CATEGORIAARTICULO",
        "V_TA_ORIGEN", "V_TA_DESTINO", "V_TA_CATEGORIA", "V_TA_CPRA_VTA", "V_TA_MotivoStock", "V_TA_Rubros",
        "V_TA_TipoArticulo", "V_TA_Unidad", "V_TA_Tareas", "V_TA_Tecnicos", "V_TA_Deposito", "V_TA_MotivoCpra",
        "V_TA_MotivoVta", "V_TA_Bancos", "V_TA_Cajas", "P_TA_EstadoCivil", "P_TA_Parentesco",
        "P_TA_ESTADOPOSTULANTE", "P_TA_TITULOs", "P_TA_IDIOMAS", "P_TA_Areas", "P_TA_EstadoBusqueda", "P_TA_Grupos",
        "P_TA_MotivoEgreso", "P_TA_ObraSocial", "P_TA_ZONARESIDENCIA", "P_MA_Empresas", "P_TA_FormasDePago",
        "P_TA_CentroMedico", "P_TA_Categorizacion", "P_TA_CONOCIMIENTOS", "P_TA_NIVELESTUDIO", "P_SINDICATOS",
        "P_TA_Funciones", "TA_Rubros", "TA_TipoArticulo", "TA_MotivoStock", "TA_Deposito", "TA_Categoria",
        "TA_CPRA_VTA", "P_MA_Clientes", "TA_Cpte", "V_MA_MANTENIMIENTOS", "V_TA_VENDEDORES", "V_MA_ARTICULOS",
        "V_MV_COTIZAR", "MA_ARTICULOS", "MA_MODELOS", "MA_CHOFERES", "MA_DESTINATARIOS", "MA_VEHICULOS",
        "MV_EJERCICIOS", "TA_USUARIOS", "SERIE", "MPAGO", "TC", "V_TA_MOTIVOS", "FECHA",
        // families served by a prefix, and the second stage's names
        "TA_PAISES", "FIS_TA_Rubros", "TA_COMPROBANTES_1", "MA_PROVINCIAS", "MA_MONEDAS", "MA_CLIENTES",
        "MA_CONTACTOS", "[MA_CAMPOS]", "[MA_OTRAS]", "MV_PROYECTOS", "MV_OTROS", "MA_CUENTAS",
        "MA_CUENTAS_CAJAYBANCO", "MA_CUENTAS/SOLOIMPUTABLES", "VT_MA_ARTICULOS", "V_TA_FAMILIAS",
        // names it does not serve
        "rec", "REC ", "V_TA_TPV", "ZONA", "NROPRCOSTO", "X"};

    // A connection apart from the box's, so that running a statement again does not add to the log
    // being read. It also brings errors to light, since the box itself shows no message when a
    // search statement fails.
    ado::Connection prueba;
    prueba.Open(cadena());
    // Counts the searches seen. Without it the test would pass even if no box sent anything,
    // because the checks sit inside the loop over the log.
    int enviadas = 0;
    auto revisa = [&](BusquedaCodigo& b, const QString& nombre) {
        b.conexion().clearStatementLog();
        QString tb = nombre;
        // With Buscar filled, the opening itself runs a search; this is the first of the two
        // chances a name has to send one.
        b.Buscar = QStringLiteral("ace");
        const bool sirve = b.BusquedaDisponible(tb);
        // Filled again because a search empties Buscar when it ends. The text now has a blank
        // between two words.
        b.Buscar = QStringLiteral("ace fi");
        b.Busqueda();
        for (const QString& s : b.conexion().statementLog()) {
            // The log also holds the reading of settings and users, which this test leaves aside.
            if (!s.startsWith(QLatin1String("select top 100"), Qt::CaseInsensitive))
                continue;
            EXPECT_TRUE(sirve) << nombre.toStdString() << ": " << s.toStdString();
            ++enviadas;
            // Traces of an empty name in the statement: "top 100 ," lacks the description column,
            // ", from" the code column, " from  where" the table, and "( like" or "or  like" a
            // column of the condition.
            for (const char* roto : {"top 100 ,", ", from", " from  where", "( like", "or  like", "by  ", ",)"})
                EXPECT_FALSE(s.contains(QLatin1String(roto), Qt::CaseInsensitive))
                    << nombre.toStdString() << ": " << s.toStdString();
            // SQL Server gives 208 for an unknown object and 207 for an unknown column. A syntax
            // error has another number, so it fails the check.
            try {
                prueba.Execute(s);
            } catch (const vb::VbError& e) {
                // This database has no such table or column: the statement itself is sound.
                EXPECT_TRUE(e.info().NativeError == 208 || e.info().NativeError == 207)
                    << nombre.toStdString() << ": " << s.toStdString() << " -> " << e.info().NativeError << " "
                    << e.description().toStdString();
            }
        }
    };
    for (const QString& n : nombres) {
        // Made inside the loop, so each name meets a box with no table, columns or filter from
        // another.
        BusquedaCodigo nuevo(form.get());
        nuevo.setGConnString(cadena());
        revisa(nuevo, n);
    }
    box->setGConnString(cadena());
    for (const QString& n : nombres)
        revisa(*box, n);
    // Backwards, each name follows a different neighbour: "rec" came after V_TA_FAMILIAS on the
    // way down and now comes after "REC ", so what an earlier opening left behind is not the same.
    for (auto it = nombres.crbegin(); it != nombres.crend(); ++it)
        revisa(*box, *it);
    // Every served name searched on each of the three rounds.
    EXPECT_GT(enviadas, 3 * 80);
}
