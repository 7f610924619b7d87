/*
 * Maps a table name to its key column names by trying ordered rules, and reads a table's column
 * list from a live connection. Both forms of ClavesTabla go through claves, which tries exact
 * names first, then names whose key is derived from their own text, then rules by prefix, and
 * returns at the first that applies. Because of that, the order of the stages is part of the data:
 * moving a general rule ahead of a named one changes keys. VerificaCampos is separate from the key
 * map; it wraps ColumnasDe in an error trap and turns the columns into two parallel
 * comma-separated texts. The rule tables are constant, so no call leaves state behind for the
 * next.
 */
#include "replication/ClavesTabla.h"

#include <QSet>
#include <vector>

#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "platform/vb/StepRunner.h"

namespace {

using Nombres = std::vector<const char*>;

// A rule that names tables one by one and gives each the same keys.
struct Fija {
    // Complete table names, not prefixes or patterns. The vector stores bare pointers, so entries
    // must be string literals or other text that outlives the rule.
    Nombres tablas;
    // Key columns in slot order: the first one here ends up in Clave1. A name containing a blank
    // carries its own brackets, as "[NUMERO ASIENTO]" does.
    Nombres claves;
};

// Compares the whole text without regard to case, so "ma_cuentas" equals "MA_CUENTAS" but
// "MA_CUENTASSUC" does not. This is what lets names that share a beginning sit in the same rule
// table in any order.
bool igual(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A linear scan that ends at the first equal name; an empty list names nothing.
bool nombra(const Nombres& tablas, const QString& t)
{
    for (const char* n : tablas)
        if (igual(t, n))
            return true;
    return false;
}

// Keeps order and spelling, since the position of a key is its slot number.
QStringList lista(const Nombres& c)
{
    QStringList r;
    for (const char* k : c)
        r << QString::fromLatin1(k);
    return r;
}

// The first fixed rule that names the table, in order.
bool buscaFija(const std::vector<Fija>& reglas, const QString& t, QStringList& claves)
{
    // When a name appears in two rules the earlier one wins. The output is written only on a
    // match, so a caller that gets false still holds whatever its list had before; the callers
    // here pass an empty list and supply their own default.
    for (const Fija& r : reglas)
        if (nombra(r.tablas, t)) {
            claves = lista(r.claves);
            return true;
        }
    return false;
}

// "ID" + the text after the first occurrence of prefijo, one final "S"/"s"
// dropped when quitaS.
QString derivada(const QString& t, const QString& prefijo, bool quitaS)
{
    // The prefix has to be present: a miss gives -1 and the cut below would then start at the
    // wrong place. Each caller has already matched a full name that begins with the prefix it
    // passes.
    const qsizetype p = t.indexOf(prefijo, 0, Qt::CaseInsensitive);
    // The rest of the name is copied as the caller wrote it, so "V_TA_Bancos" gives "IDBancos"
    // here and "IDBanco" once the final letter is dropped.
    QString k = QStringLiteral("ID") + t.mid(p + prefijo.size());
    // Only one letter goes, and only at the very end: "V_TA_MotivoVta" stays "IDMotivoVta".
    if (quitaS && (k.endsWith(QLatin1Char('S')) || k.endsWith(QLatin1Char('s'))))
        k.chop(1);
    return k;
}

// Stage 1: single names.
const std::vector<Fija>& etapa1()
{
    // Built on the first call and kept for the life of the program, so the reference returned
    // stays valid. These names are tested before any other stage, which is how "ta_cai" gets its
    // six keys instead of the single CODIGO that the "TA_" prefix would give it.
    static const std::vector<Fija> r = {
        {{"V_TA_CategoriaArticulo"}, {"IdCategoria"}},
        {{"s_ta_equiv"}, {"IDARTICULO", "IDUNIDAD", "IDUNIDAD_EQUIV"}},
        {{"V_MA_ARTCATREL"}, {"IDARTICULO", "IDCATEGORIA"}},
        {{"V_TA_INTERODBC"}, {"Proveedor"}},
        {{"AC_VENTASDIARIA", "AC_VENTASMES"}, {"UNEGOCIO", "FECHA", "IDARTICULO"}},
        {{"ta_cai"}, {"cuenta", "cai", "vencimiento", "tc", "Sucursal", "Letra"}},
        {{"V_TA_Cpte"}, {"CODIGO", "TALONARIO"}},
        {{"V_TA_PERCEPCION"}, {"IDPERCEPCION"}},
        {{"V_TA_RETENCIONES"}, {"IDRETENCION"}},
        {{"V_ta_PoliticaPrecios"}, {"codigo"}},
        {{"V_TA_TarifaFlete"}, {"IdTarifaFlete"}},
        {{"V_TA_UnidadNegocio"}, {"Codigo"}},
        {{"V_TA_FAMILIAS"}, {"IdFamilia"}},
        {{"V_TA_FAMILIAS_USUARIOS"}, {"GrupoUser", "IdFamilia"}},
    };
    return r;
}

// Stage 2: lookup tables whose key is "ID" + the name after "V_TA_".
const Nombres kEtapa2 = {
    "V_TA_Cajas", "V_TA_Bancos", "V_TA_MotivoVta", "V_TA_MotivoCpra", "V_TA_Deposito", "V_TA_Tecnicos", "V_TA_Tareas",
    "V_TA_Unidad", "V_TA_TipoArticulo", "V_TA_Rubros", "V_TA_MotivoStock", "V_TA_CPRA_VTA", "V_TA_CATEGORIA",
    "V_TA_DESTINO", "V_TA_ORIGEN"};

// Stage 3: personnel tables whose key is "ID" + the name from its sixth character.
const Nombres kEtapa3 = {
    "P_TA_NIVELESTUDIO", "P_TA_CONOCIMIENTOS", "P_TA_Categorizacion", "P_TA_CentroMedico", "P_TA_FormasDePago",
    "P_MA_Empresas", "P_TA_ZONARESIDENCIA", "P_TA_ObraSocial", "P_TA_MotivoEgreso", "P_TA_Grupos",
    "P_TA_EstadoBusqueda", "P_TA_Areas", "P_TA_IDIOMAS", "P_TA_TITULOs", "P_TA_ESTADOPOSTULANTE", "P_TA_Parentesco",
    "P_TA_EstadoCivil"};

// Stage 4: further single names (the derived ones are handled beside it).
const std::vector<Fija>& etapa4()
{
    // The "TA_", "MA_" and "MV_" names in this table must be matched before the prefix rules in
    // claves. MA_CONTACTOS, for example, would otherwise fall under "MA_CON" and get "id" instead
    // of IDCONTACTO, and MV_EJERCICIOS would get no key.
    static const std::vector<Fija> r = {
        {{"P_SINDICATOS"}, {"IdSindicato"}},
        {{"P_MA_Clientes"}, {"IDCLIENTE"}},
        {{"TA_Cpte"}, {"CODIGO", "DESCRIPCION"}},
        {{"MA_MODELOS"}, {"TIPO_REG", "NOMBRE", "SECUENCIA"}},
        {{"MA_CHOFERES"}, {"CODIGO", "NOMBRES"}},
        {{"MA_DESTINATARIOS"}, {"CODIGO", "NOMBRE"}},
        {{"MA_VEHICULOS"}, {"PATENTE", "MODELO"}},
        {{"MA_CONTACTOS_CUENTAS"}, {"IDCONTACTO", "CUENTA"}},
        {{"MA_CONTACTOS"}, {"IDCONTACTO"}},
        {{"MV_EJERCICIOS"}, {"PERIODO"}},
        {{"TA_USUARIOS"}, {"NOMBRE", "GRUPO"}},
        {{"MV_APLICACION"},
         {"CUENTA", "TC", "SUCURSAL", "NUMERO", "LETRA", "TCO_ORIGEN", "IDCOMPROBANTE_ORIGEN", "IDCOMPROBANTE_PRINT"}},
        {{"MV_ASIENTOS"}, {"CUENTA", "SECUENCIA", "TC", "SUCURSAL", "NUMERO", "LETRA", "[NUMERO ASIENTO]", "MES_OPERATIVO"}},
        {{"MV_ASIENTOSCCOSTO"},
         {"PERIODO", "MES_OPERATIVO", "[NUMERO ASIENTO]", "CUENTA", "SECUENCIA", "CCOSTO", "TIPO_REG"}},
        {{"MA_CUENTASCCOSTO"}, {"CODIGO", "CCOSTO"}},
        {{"MA_CUENTASCCOSTO_UNEG"}, {"CODIGO", "CCOSTO", "UNEGOCIO"}},
        {{"MA_CUENTAS_CCDIST"}, {"ID"}},
        {{"TA_REPORTES"}, {"NOMBRE"}},
    };
    return r;
}

// Stage 5: "TA_" names with their own keys; any other "TA_" name has CODIGO.
const std::vector<Fija>& etapa5()
{
    static const std::vector<Fija> r = {
        {{"ta_configuracion"}, {"Clave"}},
        {{"ta_cotizacion"}, {"FECHA_HORA"}},
        {{"ta_config_form"}, {"Formulario", "Usuario", "TipoObjeto", "Nombre"}},
        {{"TA_CONFIG_IMP_CPTE"}, {"tc", "letra", "usuario"}},
        {{"TA_LOGOS"}, {"IDLOGO"}},
        {{"ta_cuentasiva"}, {"CFI_IVARI"}},
        {{"ta_menu"}, {"Menu", "Clave"}},
        {{"TA_RANGOS_DATOS_ADIC"}, {"DESCRIPCION"}},
        {{"TA_TAREAS"}, {"USUARIO", "SISTEMA", "TAREA"}},
        {{"TA_VISTAS"}, {"Nombre", "Campo", "TipoVista"}},
        {{"TA_MONEDAS_BILLETE"}, {"CUENTA", "DENOMINACION"}},
    };
    return r;
}

// Stage 6: "MA_" names, by their first six characters.
QStringList etapa6(const QString& t)
{
    // Upper case lets the comparisons below be exact whatever the caller's spelling: "ma_cli_zona"
    // is tested as "MA_CLI". A name shorter than six characters is used whole and falls through to
    // the last rule.
    const QString seis = t.left(6).toUpper();
    if (seis == QLatin1String("MA_PRO") || seis == QLatin1String("MA_VEN") || seis == QLatin1String("MA_TRA")
        || seis == QLatin1String("MA_AGE"))
        return lista({"Codigo", "Razon_Social"});
    if (seis == QLatin1String("MA_CLI"))
        return lista({"Codigo", "Codigo_sucursal"});
    // Takes the "MA_CON" names that stage 4 did not name; the two MA_CONTACTOS tables never get
    // this far.
    if (seis == QLatin1String("MA_CON"))
        return lista({"id"});
    QStringList claves;
    if (seis == QLatin1String("MA_CUE")) {
        // Names with this prefix that need something other than the plain CODIGO. The
        // MA_CUENTASCCOSTO tables and MA_CUENTAS_CCDIST are absent because stage 4 has answered
        // them already.
        static const std::vector<Fija> cue = {
            {{"MA_CUENTAS_USUARIOS"}, {"GrupoUser", "Cuenta"}},
            {{"MA_CUENTAS"}, {"codigo"}},
            {{"MA_CUENTASSUC"}, {"CODIGO", "SUCURSAL"}},
            {{"MA_CUENTAS_AUTOCPTES"}, {"CUENTA", "SUCURSALCUENTA"}},
            {{"MA_CUENTAS_SALDOS"}, {"CUENTA", "IDVENDEDOR"}},
        };
        // A failed search leaves the list empty, so the default applies to any other "MA_CUE"
        // name.
        return buscaFija(cue, t, claves) ? claves : lista({"CODIGO"});
    }
    if (seis == QLatin1String("MA_EST"))
        return lista({"ID"});
    static const std::vector<Fija> otras = {
        {{"MA_ClavePIN"}, {"CUENTA", "MOTIVO", "FECHASOLICITUD"}},
        {{"MA_SUBDIARIOSCOMPROBANTES"}, {"SUBDIARIO", "TC"}},
        {{"MA_CALENDARIO"}, {"FECHA"}},
        {{"MA_CASH_CONTROL", "MA_CASH-DETALLE", "MA_CASH_PROYECTADO", "MA_CASH_CTAS_PRINCIPALES"}, {"ID"}},
        {{"MA_CASH-GRUPO"}, {"CODIGO_CASH"}},
    };
    // Every "MA_" name therefore gets at least one key, even one that no rule lists.
    return buscaFija(otras, t, claves) ? claves : lista({"Codigo"});
}

// Stage 9: the remaining single names.
const std::vector<Fija>& etapa9()
{
    // Every name here begins with "V_", "P_" or "C_". That matters because the "TA_", "MA_", "[MA"
    // and "MV_" branches of claves return before this table is searched, so a name with one of
    // those beginnings would never be found here.
    static const std::vector<Fija> r = {
        {{"v_ta_input_compras"}, {"IdMotivoCpra", "CondIva"}},
        {{"v_ta_input_ventas"}, {"IdMotivoVta", "CondIva"}},
        {{"v_ta_colores"}, {"Color"}},
        {{"v_ta_ctrl_chequeras"}, {"idbanco", "Serie", "Talonario"}},
        {{"v_ta_cuentascomision"}, {"id"}},
        {{"v_ta_interfaces"}, {"nombre"}},
        {{"V_TA_Interfaces_Detalle"}, {"INTERFACE", "NOMBRE_CAMPO"}},
        {{"V_TA_Interfaces_asignacionCampos"}, {"INTERFACE", "CAMPO_ORIGEN", "CAMPO_TABLA", "TABLA_ORIGEN", "CAMPO"}},
        {{"V_TA_Interfaces_EquiSueldo"}, {"TIPO", "SECUENCIA"}},
        {{"V_TA_Interfaces_Equivalencia"}, {"INTERFACE", "CAMPO_ORIGEN", "CAMPO"}},
        {{"V_TA_INTERFACES_FILTROS"}, {"NOMBRE_INTERFACE", "CAMPO"}},
        {{"v_ta_vendedores", "v_ta_vendedorescm"}, {"idvendedor"}},
        {{"P_MA_FAMILIAR"}, {"IDEMPRESA", "LEGAJO", "APELLIDO", "NOMBRE"}},
        {{"P_MA_LEGAJOS"}, {"IDEMPRESA", "LEGAJO"}},
        {{"V_MA_INSUMOS"}, {"IDARTICULO", "IDARTICULOINSUMO"}},
        {{"V_MA_PRECIOS"}, {"IDLISTA", "TipoLista", "IDARTICULO"}},
        {{"V_MA_PRECIOSCAB"}, {"IDLISTA", "TIPOLISTA"}},
        {{"V_MV_STATUS"}, {"TC", "IDCOMPROBANTE", "IDTAREA", "FECHAHORA"}},
        {{"V_MV_CPTE"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO"}},
        {{"V_MV_CPTE_ELECTRONICOS"}, {"TC", "IDCOMPROBANTE", "IDREQUERIMIENTO"}},
        {{"V_MV_CPTE_OBSERV"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SECUENCIA"}},
        {{"V_MV_CPTEACCIONES"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "TIPO_ACCION", "FECHAHORA", "SYSTEMUSER"}},
        {{"V_MV_CPTEDOC"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "DOCUMENTO"}},
        {{"V_MV_CPTEENCOMISION"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "CUENTA", "IMPORTE"}},
        {{"V_MV_CPTEINSUMOS"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDARTICULO", "SECUENCIA"}},
        {{"V_MV_CPTETAREAS"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDTAREA", "SECUENCIA"}},
        {{"V_MV_CPTETERCEROS"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "CUENTA", "DETALLE"}},
        {{"C_MV_CPTE"}, {"TC", "IDCOMPROBANTE", "CUENTA"}},
        {{"C_MV_CPTE_OBSERV"}, {"TC", "IDCOMPROBANTE", "CUENTA", "TIPO_OBS"}},
        {{"C_MV_CPTEINSUMOS"}, {"TC", "IDCOMPROBANTE", "CUENTA", "IDARTICULO", "CANTIDAD"}},
        {{"C_MV_CPTETAREAS"}, {"TC", "IDCOMPROBANTE", "CUENTA", "IDTAREA", "HORAS"}},
        {{"P_MV_CTROLHORARIOS"}, {"IDEMPRESA", "LEGAJO", "FECHAOPERATIVA"}},
        {{"P_MV_LIQUIDACIONES"}, {"EMPRESA", "NRO_LiQ", "LEGAJO", "PRIORIDAD", "CONCEPTO"}},
        {{"P_MV_LIQUIDACIONESCAB"}, {"EMPRESA", "NRO_LiQ", "LEGAJO"}},
        {{"V_MV_COMANDA"}, {"COMANDA", "IDCOMPROBANTE", "IDCOMPROBANTEG"}},
        {{"V_MV_PRECIOSHIS"}, {"FECHAHORA", "IDARTICULO", "USUARIO"}},
        {{"V_MV_STOCK"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SECUENCIA", "IDARTICULO"}},
    };
    return r;
}

// Returns between zero and eight names, without padding; the public form fills the remaining
// slots. Each branch returns, so a name is answered by one stage only.
QStringList claves(const QString& t)
{
    QStringList k;
    if (buscaFija(etapa1(), t, k))
        return k;
    if (nombra(kEtapa2, t)) {
        // Three tables of this list have a key that the derivation would get wrong: V_TA_Cajas,
        // for instance, would become "IDCaja" and lose the final letter its key keeps. Their keys
        // are fixed texts and ignore the caller's spelling.
        if (igual(t, "V_TA_CPRA_VTA"))
            return {QStringLiteral("IDCOND_CPRA_VTA")};
        if (igual(t, "V_TA_TipoArticulo"))
            return {QStringLiteral("IDTIPO")};
        if (igual(t, "V_TA_Cajas"))
            return {QStringLiteral("IDCajas")};
        return {derivada(t, QStringLiteral("V_TA_"), true)};
    }
    if (nombra(kEtapa3, t)) {
        // Both prefixes in this list, "P_TA_" and "P_MA_", are five characters long, so one cut
        // serves them: "P_MA_Empresas" gives "IDEmpresas" and, after the trim, "IDEmpresa".
        // P_TA_Areas is exempt from the trim and stays "IDAreas".
        QString c = QStringLiteral("ID") + t.mid(5);
        if (!igual(t, "P_TA_Areas") && (c.endsWith(QLatin1Char('S')) || c.endsWith(QLatin1Char('s'))))
            c.chop(1);
        return {c};
    }
    if (buscaFija(etapa4(), t, k))
        return k;
    // Kept out of the stage 3 list because its key keeps the final letter: "P_TA_Funciones" gives
    // "IDFunciones".
    if (igual(t, "P_TA_Funciones"))
        return {QStringLiteral("ID") + t.mid(5)};
    // Must come before the "TA_" prefix rule, which would give these tables CODIGO. "TA_Rubros"
    // gives "IDRubro" here.
    if (nombra({"TA_Categoria", "TA_Deposito", "TA_MotivoStock", "TA_TipoArticulo", "TA_Rubros"}, t))
        return {igual(t, "TA_TipoArticulo") ? QStringLiteral("IDTIPO") : derivada(t, QStringLiteral("TA_"), true)};
    if (igual(t, "V_MA_ARTICULOS"))
        return {derivada(t, QStringLiteral("V_MA_"), true)};
    // Must come before the "MA_" prefix rule, whose default would be "Codigo". The result is
    // "IDARTICULO" followed by DESCRIPCION.
    if (igual(t, "MA_ARTICULOS"))
        return {derivada(t, QStringLiteral("MA_"), true), QStringLiteral("DESCRIPCION")};
    const QString tres = t.left(3).toUpper();
    // From here on the first three characters decide. This catches any "TA_" name the earlier
    // stages left, so none of them ends without a key.
    if (tres == QLatin1String("TA_"))
        return buscaFija(etapa5(), t, k) ? k : QStringList{QStringLiteral("CODIGO")};
    if (tres == QLatin1String("MA_"))
        return etapa6(t);
    // A name that arrives in brackets fails the "MA_" test because its first character is "[".
    // Only the "[MA_CA" group has keys; other bracketed "[MA" names end here with none.
    if (tres == QLatin1String("[MA"))
        return t.left(6).toUpper() == QLatin1String("[MA_CA") ? lista({"Codigo", "nombre"}) : QStringList();
    if (tres == QLatin1String("MV_")) {
        const QString seis = t.left(6).toUpper();
        if (seis == QLatin1String("MV_PRO"))
            return lista({"ID", "ASUNTO"});
        if (seis == QLatin1String("MV_AGE"))
            return lista({"ID"});
        // The search stops here for the remaining "MV_" names: stage 9 holds none of them.
        return {};
    }
    if (buscaFija(etapa9(), t, k))
        return k;
    return {};
}

} // namespace

QStringList ClavesTabla(const QString& Tabla)
{
    // The marker has to go before the lookup, as whole-name and prefix tests both start at the
    // first character: "@ADMIN_MA_CUENTAS" is looked up as "MA_CUENTAS".
    QStringList k = claves(textosql::Reemplaza(Tabla, QStringLiteral("@ADMIN_"), QString()));
    // Padding only adds slots. The longest rules, MV_APLICACION and MV_ASIENTOS, already use all
    // eight, so a rule with a ninth key would pass through here but lose it in the by-reference
    // form.
    while (k.size() < 8)
        k << QString();
    return k;
}

void ClavesTabla(const QString& Tabla, QString& Clave1, QString& Clave2, QString& Clave3, QString& Clave4,
                 QString& Clave5, QString& Clave6, QString& Clave7, QString& Clave8)
{
    // All keys are computed before the first output is written, so a caller may pass the same
    // variable as Tabla and as one of the slots. The padding guarantees that the eight reads below
    // are in range.
    const QStringList k = ClavesTabla(Tabla);
    QString* destino[] = {&Clave1, &Clave2, &Clave3, &Clave4, &Clave5, &Clave6, &Clave7, &Clave8};
    for (int i = 0; i < 8; ++i)
        *destino[i] = k.at(i);
}

namespace replicacion {

QList<Columna> ColumnasDe(const QString& Tabla, DB_Dll& Conexion, const QStringList& excluidos)
{
    // The restrictions are catalog, schema and table. The blank middle one matches any schema,
    // which is why the same column name can come back more than once.
    ado::Recordset rs = Conexion.gCnn.OpenSchema(ado::adSchemaColumns, {Conexion.gDBName, QVariant(), Tabla});
    QList<Columna> r;
    // One set does two jobs: it starts with the excluded names and then collects each name as it
    // is listed. Excluding "ID" and reading Id, Codigo, codigo leaves just Codigo, with the type
    // of its first appearance.
    QSet<QString> vistos;
    for (const QString& e : excluidos)
        if (!e.isEmpty())
            vistos.insert(e.toCaseFolded());
    while (!rs.Eof()) {
        const QString nombre = rs(QStringLiteral("COLUMN_NAME")).Value().toString();
        if (!vistos.contains(nombre.toCaseFolded())) {
            vistos.insert(nombre.toCaseFolded());
            r.append({nombre, rs(QStringLiteral("DATA_TYPE")).Value().toInt()});
        }
        rs.MoveNext();
    }
    rs.Close();
    return r;
}

} // namespace replicacion

QString VerificaCampos(const QString& Tabla, DB_Dll& Conexion, const QString& Excluido1, const QString& Excluido2,
                       const QString& Excluido3, const QString& Excluido4, bool ConCorchetes, QString& Tipos,
                       const QString& Excluido5)
{
    // Cleared before anything can fail, so no early return leaves the caller with types from a
    // previous table.
    Tipos.clear();
    QList<replicacion::Columna> columnas;
    vb::StepRunner run(ReportaErrorEn(QStringLiteral("VerificaCampos")));
    run([&] {
        // The list is assigned only when the whole read succeeds, so a repeated step starts afresh
        // and a read that broke off midway adds no columns.
        columnas = replicacion::ColumnasDe(Tabla, Conexion, {Excluido1, Excluido2, Excluido3, Excluido4, Excluido5});
    });
    if (!run.ok())
        return QString();
    // Both lists grow in the same loop, so the nth type belongs to the nth name: a varchar Codigo
    // and an integer Orden give "Codigo,Orden" and "200,3".
    QStringList nombres, tipos;
    for (const auto& c : columnas) {
        nombres << (ConCorchetes ? textosql::NombreSql(c.nombre) : c.nombre);
        tipos << QString::number(c.tipo);
    }
    Tipos = tipos.join(QLatin1Char(','));
    return nombres.join(QLatin1Char(','));
}
