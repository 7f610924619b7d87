// The key map and the column list of replicated tables.
#include "ReplicacionFixture.h"

#include "data/DB_Dll.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "replication/ClavesTabla.h"
#include "replication/Conexiones.h"
#include "support/db/BaseEmbebida.h"

namespace {

// Each row gives a table name and its keys in the order they must come back. The rows pin down
// that an "@admin_" prefix is dropped, that the table name matches in any letter case, and that
// some keys keep the caller's spelling: "v_ta_rubros" gives "IDrubro" but "V_TA_RUBROS" gives
// "IDRUBRO". Other keys are fixed, so both spellings of the Cajas table give "IDCajas". An empty
// list means that the table has no known key.
TEST(ClavesTablaTest, KeyMap)
{
    struct Caso {
        const char* tabla;
        QStringList claves;
    } casos[] = {
        {"@admin_V_MA_PRECIOS", {"IDLISTA", "TipoLista", "IDARTICULO"}},
        {"v_ta_rubros", {"IDrubro"}},
        {"V_TA_RUBROS", {"IDRUBRO"}},
        {"V_TA_Cajas", {"IDCajas"}},
        {"v_ta_cajas", {"IDCajas"}},
        {"V_TA_TipoArticulo", {"IDTIPO"}},
        {"V_TA_CPRA_VTA", {"IDCOND_CPRA_VTA"}},
        {"V_TA_Tecnicos", {"IDTecnico"}},
        {"P_TA_Areas", {"IDAreas"}},
        {"P_TA_Grupos", {"IDGrupo"}},
        {"P_MA_Empresas", {"IDEmpresa"}},
        {"P_TA_Funciones", {"IDFunciones"}},
        {"TA_TipoArticulo", {"IDTIPO"}},
        {"TA_Rubros", {"IDRubro"}},
        {"ta_estados", {"CODIGO"}},
        {"TA_CCOSTO", {"CODIGO"}},
        {"TA_CONFIG_IMP_CPTE", {"tc", "letra", "usuario"}},
        {"TA_VISTAS", {"Nombre", "Campo", "TipoVista"}},
        {"TA_CONFIGURACION", {"Clave"}},
        {"TA_USUARIOS", {"NOMBRE", "GRUPO"}},
        {"TA_REPORTES", {"NOMBRE"}},
        {"ta_cai", {"cuenta", "cai", "vencimiento", "tc", "Sucursal", "Letra"}},
        {"MA_CONTACTOS", {"IDCONTACTO"}},
        {"MA_CONTACTOS_X", {"id"}},
        {"MA_CUENTAS", {"codigo"}},
        {"MA_CUENTASADIC", {"CODIGO"}},
        {"MA_PROVEEDORES", {"Codigo", "Razon_Social"}},
        {"MA_CLAVEPIN", {"CUENTA", "MOTIVO", "FECHASOLICITUD"}},
        {"MA_XYZ", {"Codigo"}},
        {"[MA_CAJA]", {"Codigo", "nombre"}},
        {"MV_PROYECTOS", {"ID", "ASUNTO"}},
        {"MV_OTRO", {}},
        {"v_ma_articulos", {"IDarticulo"}},
        {"MA_ARTICULOS", {"IDARTICULO", "DESCRIPCION"}},
        {"S_TA_EQUIV", {"IDARTICULO", "IDUNIDAD", "IDUNIDAD_EQUIV"}},
        {"V_MA_PRECIOSCAB", {"IDLISTA", "TIPOLISTA"}},
        {"V_MV_CPTE", {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO"}},
        {"MV_ASIENTOS",
         {"CUENTA", "SECUENCIA", "TC", "SUCURSAL", "NUMERO", "LETRA", "[NUMERO ASIENTO]", "MES_OPERATIVO"}},
        {"V_TA_STATUS", {}},
        {"V_MA_Precios_Borrador", {}},
        {"", {}},
        {"@ADMIN_", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabla);
        QStringList esperadas = c.claves;
        // The returned list has eight entries however few keys the table has, so the expected one
        // is padded with blanks: TA_USUARIOS has two keys and six blanks, while MV_ASIENTOS fills
        // all eight.
        while (esperadas.size() < 8)
            esperadas << QString();
        EXPECT_EQ(ClavesTabla(QString::fromLatin1(c.tabla)), esperadas);
    }
    // The overload with eight output arguments must keep the order of the list. MV_ASIENTOS is
    // used because it fills every position, so a swapped or skipped argument would show.
    QString k[8];
    ClavesTabla(QStringLiteral("MV_ASIENTOS"), k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7]);
    EXPECT_EQ(k[6], QStringLiteral("[NUMERO ASIENTO]"));
    EXPECT_EQ(k[5], QStringLiteral("LETRA"));
}

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class VerificaCamposTest : public ReplicacionTest {};

TEST_F(VerificaCamposTest, ListsTheDestinationColumnsLessTheExcluded)
{
    // The letter case of id and Imagen differs from the names excluded below, so the test also
    // shows that exclusion ignores case.
    ejecuta(QStringLiteral("TPV1"), {QStringLiteral("CREATE TABLE TA_PRUEBA (id INTEGER PRIMARY KEY, CODIGO VARCHAR(4), "
                                                    "DESCRIPCION NVARCHAR(50), Imagen IMAGE, PRECIO MONEY)")});
    // ConexionGrupo takes these by reference and fills the blank ones from the settings, so they
    // must be variables. It opens gDBDestino, which here points at TPV1.
    QString servidor = kTpv1, base = QStringLiteral("TPV1"), usuario;
    ConexionGrupo(servidor, base, usuario);
    DB_Dll& d = gDBDestino();
    ASSERT_TRUE(d.gOpenFlag);
    // Starts with junk to prove that the call replaces the text and does not append to it.
    QString tipos = QStringLiteral("x");
    // TRANSMISION, RECEPCION and OBSERVACIONES are not columns of this table; excluding a name
    // that is absent changes nothing.
    EXPECT_EQ(VerificaCampos(QStringLiteral("TA_PRUEBA"), d, QStringLiteral("ID"), QStringLiteral("IMAGEN"),
                             QStringLiteral("TRANSMISION"), QStringLiteral("RECEPCION"), false, tipos,
                             QStringLiteral("OBSERVACIONES")),
              QStringLiteral("CODIGO,DESCRIPCION,PRECIO"));
    // One type code for each listed column, in the same order: CODIGO 200, DESCRIPCION 202, PRECIO
    // 6.
    EXPECT_EQ(tipos, QStringLiteral("200,202,6"));
    // Excluding PRECIO must drop its type code too, or names and types would no longer pair up.
    EXPECT_EQ(VerificaCampos(QStringLiteral("ta_prueba"), d, QStringLiteral("ID"), QStringLiteral("IMAGEN"),
                             QStringLiteral("PRECIO"), QString(), true, tipos),
              QStringLiteral("[CODIGO],[DESCRIPCION]"));
    EXPECT_EQ(tipos, QStringLiteral("200,202"));
    // A table that does not exist gives an empty list and also clears the types left by the
    // previous call.
    EXPECT_EQ(VerificaCampos(QStringLiteral("NO_EXISTE"), d, QStringLiteral("ID"), QString(), QString(), QString(),
                             false, tipos),
              QString());
    EXPECT_EQ(tipos, QString());
}

// Names with a blank, a quote or a closing bracket: in brackets each reads as
// itself ("]" doubled), and the list so made selects those columns.
TEST_F(VerificaCamposTest, BracketsKeepEveryNameWhole)
{
    ejecuta(QStringLiteral("TPV1"), {QStringLiteral("CREATE TABLE TA_RARA (\"Pres larga\" INT, \"Pres\"\"q\" INT, "
                                                    "\"Pres]b\" INT)"),
                                     QStringLiteral("INSERT INTO TA_RARA VALUES (1, 2, 3)")});
    QString servidor = kTpv1, base = QStringLiteral("TPV1"), usuario;
    ConexionGrupo(servidor, base, usuario);
    DB_Dll& d = gDBDestino();
    ASSERT_TRUE(d.gOpenFlag);
    QString tipos;
    // Without brackets the names come back raw, which does not suit SQL: "Pres larga" would read
    // as a column Pres with the alias larga.
    EXPECT_EQ(VerificaCampos(QStringLiteral("TA_RARA"), d, QString(), QString(), QString(), QString(), false, tipos),
              QStringLiteral("Pres larga,Pres\"q,Pres]b"));
    const QString lista =
        VerificaCampos(QStringLiteral("TA_RARA"), d, QString(), QString(), QString(), QString(), true, tipos);
    EXPECT_EQ(lista, QStringLiteral("[Pres larga],[Pres\"q],[Pres]]b]"));
    // Running the list as a real query proves the quoting. With a single "]" the name Pres]b would
    // end early; the row 1|2|3 shows that each name reaches its own column, in table order.
    EXPECT_EQ(testsupport::filasDe(d.gCnn, QStringLiteral("SELECT ") + lista + QStringLiteral(" FROM TA_RARA")),
              QStringList{QStringLiteral("1|2|3")});
}

TEST_F(VerificaCamposTest, AClosedConnectionIsReportedAndGivesNothing)
{
    DB_Dll cerrada;
    prompt::ScriptedPrompt sp;
    // The answer has to be scripted before the call, since VerificaCampos raises the box itself.
    // After Abort it returns an empty list.
    sp.expectMsgBox(
        QStringLiteral("Ha ocurrido el Siguiente Error (3704) La operación no está permitida si el objeto está cerrado."),
        prompt::vbAbort);
    QString tipos;
    EXPECT_EQ(VerificaCampos(QStringLiteral("V_TA_RUBROS"), cerrada, QStringLiteral("ID"), QString(), QString(),
                             QString(), false, tipos),
              QString());
    EXPECT_EQ(tipos, QString());
}

} // namespace
