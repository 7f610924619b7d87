// The catalogue of the code tables the box serves: for each name the table
// to search, its code and description columns and the extra condition.
//
// Every step runs in continue-on-error mode: a step that fails is skipped
// without a message and the routine goes on with the next one.
#include "codesearch/BusquedaCodigo.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "data/TextoSql.h"
#include "platform/suitelib/ClsUtiles.h"

namespace {

// Turns the table name the host asks for into what the search needs: the real table, its code and
// description columns and an extra condition. BusquedaDisponible does it in two stages, first
// choosing columns by the name in TB and then a filter by the name in mTabla, which the first
// stage may have replaced. The results stay in mTabla, mCampoCodigo, mCampoDescripcion and
// mFiltro, and mTablaServida tells whether they can be used. With the table settled it asks
// AltaDisponible whether a code may be added, and last it puts the host's text in the box. TB is
// also an output: several rules write the real table's name back to the caller.
inline constexpr auto& comillas = textosql::ComillasSql;

bool igual(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool unoDe(const QString& a, std::initializer_list<const char*> nombres)
{
    for (const char* n : nombres)
        if (igual(a, n))
            return true;
    return false;
}

// "ID" followed by the name from position `desde` (0-based), without one
// final "S" or "s"; the letters keep the case of the name.
QString derivado(const QString& tb, int desde, bool quitaS = true)
{
    // V_TA_Rubros from position 5 gives "IDRubros" and, without its last letter, "IDRubro".
    // TA_Rubros gives the same from position 3.
    QString s = QStringLiteral("ID") + tb.mid(desde);
    if (quitaS && (s.endsWith(QLatin1Char('S')) || s.endsWith(QLatin1Char('s'))))
        s.chop(1);
    return s;
}

// The three names whose code column is fixed instead of derived.
QString fijoODerivado(const QString& tb, int desde)
{
    // These names have to be tested before deriving: the general rule would make "IDCPRA_VTA" of
    // V_TA_CPRA_VTA and "IDCaja" of V_TA_Cajas.
    if (unoDe(tb, {"V_TA_CPRA_VTA", "TA_CPRA_VTA"}))
        return QStringLiteral("IDCOND_CPRA_VTA");
    if (unoDe(tb, {"V_TA_TipoArticulo", "TA_TipoArticulo"}))
        return QStringLiteral("IDTIPO");
    if (igual(tb, "V_TA_Cajas"))
        return QStringLiteral("IDCajas");
    return derivado(tb, desde);
}

// Phone numbers (without letters, at least six digits) of the clients and
// of the vouchers of one account.
QString tablaTelefonos(const QString& cuenta)
{
    // Counts digits as the length of the text minus its length once the ten digits are removed:
    // "12-34-56" gives 8 - 2 = 6 and is kept, "12-345" gives 6 - 1 = 5 and is dropped.
    const QString c = QStringLiteral(
        "TELEFONO IS NOT NULL AND TELEFONO NOT LIKE '%[a-zA-Z]%' AND "
        "(LEN(TELEFONO) - LEN(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
        "TELEFONO,'0',''),'1',''),'2',''),'3',''),'4',''),'5',''),'6',''),'7',''),'8',''),'9',''))) >= 6");
    // A blank name becomes NULL, which makes the whole " - name" part NULL, and ISNULL turns that
    // into nothing, so the number appears alone. The result stands in place of a table name after
    // FROM, and for that it needs the parentheses and the alias X.
    return QStringLiteral("(SELECT CODIGO, (TELEFONO + ISNULL(' - ' + NULLIF(LTRIM(RTRIM(RAZON_SOCIAL)), ''), '')) AS "
                          "TELEFONO FROM VT_CLIENTES WHERE ")
        + c
        + QStringLiteral(" UNION SELECT DISTINCT IDCOMPROBANTE AS CODIGO, (TELEFONO + ISNULL(' - ' + "
                         "NULLIF(LTRIM(RTRIM(NOMBRE)), ''), '')) AS TELEFONO FROM V_MV_CPTE WHERE CUENTA = '")
        + comillas(cuenta.trimmed()) + QStringLiteral("' AND ") + c + QStringLiteral(") AS X");
}

template <class F>
void paso(F&& f)
{
    // Swallows VbError alone; an exception of another type still leaves the routine.
    try {
        f();
    } catch (const vb::VbError&) {
        // continue-on-error
    }
}

} // namespace

bool BusquedaCodigo::BusquedaDisponible(QString& TB)
{
    bool resultado = false;
    // Lowered first, so the early returns below leave the table marked as not served.
    mTablaServida = false;
    // Keeps the name as the host gave it, before the rules below rewrite TB.
    paso([&] { TxtBusqueda->setProperty("Tag", TB); });
    if (!mConexionAbierta)
        AbrirConexion();
    // Leaves before mTabla is touched, so the table and columns of the previous search remain.
    if (DeshabilitarBCTodos)
        return false;
    Calendar->hide();
    mTabla = TB.trimmed();
    resultado = true;

    QString& C = mCampoCodigo;
    QString& D = mCampoDescripcion;
    // C and D are references to the members, so each rule writes the search columns directly. When
    // no rule matches they keep their earlier values.
    auto columnas = [&](const QString& codigo, const char* descripcion) {
        C = codigo;
        D = QString::fromLatin1(descripcion);
    };
    auto tres = [&](int desde) { return TB.mid(desde, 3); };

    // ---- first stage: the first rule that matches TB -------------------
    if (unoDe(TB, {"vt_clientes", "vt_proveedores"})) {
        columnas(QStringLiteral("Codigo"), "Razon_Social");
    } else if (igual(TB, "VT_CLIENTES_TEL")) {
        columnas(QStringLiteral("CODIGO"), "TELEFONO");
        // The whole subquery takes the place of the table name. No name in the second stage
        // matches it, so it gets no further filter.
        TB = tablaTelefonos(Cuenta);
        mTabla = TB;
    } else if (unoDe(TB, {"V_TA_Cpte", "TA_COMPROBANTES"})) {
        columnas(QStringLiteral("Codigo"), "Descripcion");
        TB = QStringLiteral("VT_TA_Cpte");
    } else if (igual(TB, "V_TA_PERCEPCION")) {
        columnas(QStringLiteral("IDPERCEPCION"), "DESCRIPCION");
    } else if (igual(TB, "V_TA_RETENCIONES")) {
        columnas(QStringLiteral("IDRETENCION"), "DESCRIPCION");
    } else if (igual(TB, "V_TA_UNIDADNEGOCIO")) {
        columnas(QStringLiteral("CODIGO"), "DESCRIPCION");
    } else if (igual(TB, "V_ta_PoliticaPrecios")) {
        columnas(QStringLiteral("codigo"), "Descripcion");
    } else if (igual(TB, "V_TA_CATEGORIAARTICULO")) {
        columnas(QStringLiteral("idcategoria"), "DESCRIPCION");
    } else if (unoDe(TB, {"V_TA_ORIGEN", "V_TA_DESTINO", "V_TA_CATEGORIA", "V_TA_CPRA_VTA", "V_TA_MotivoStock",
                          "V_TA_Rubros", "V_TA_TipoArticulo", "V_TA_Unidad", "V_TA_Tareas", "V_TA_Tecnicos",
                          "V_TA_Deposito", "V_TA_MotivoCpra", "V_TA_MotivoVta", "V_TA_Bancos", "V_TA_Cajas"})) {
        // V_TA_Tecnicos gives IDTecnico and NOMBRE; the others take DESCRIPCION.
        columnas(fijoODerivado(TB, 5), igual(TB, "V_TA_Tecnicos") ? "NOMBRE" : "DESCRIPCION");
    } else if (unoDe(TB, {"P_TA_EstadoCivil", "P_TA_Parentesco", "P_TA_ESTADOPOSTULANTE", "P_TA_TITULOs",
                          "P_TA_IDIOMAS", "P_TA_Areas", "P_TA_EstadoBusqueda", "P_TA_Grupos", "P_TA_MotivoEgreso",
                          "P_TA_ObraSocial", "P_TA_ZONARESIDENCIA", "P_MA_Empresas", "P_TA_FormasDePago",
                          "P_TA_CentroMedico", "P_TA_Categorizacion", "P_TA_CONOCIMIENTOS", "P_TA_NIVELESTUDIO"})) {
        // P_TA_Areas keeps its final letter and gives IDAreas, while P_TA_IDIOMAS loses it and
        // gives IDIDIOMA.
        columnas(derivado(TB, 5, !igual(TB, "P_TA_Areas")), igual(TB, "P_MA_Empresas") ? "NombreEmpresa" : "Descripcion");
    } else if (igual(TB, "P_SINDICATOS")) {
        columnas(QStringLiteral("IdSindicato"), "Descripcion");
    } else if (igual(TB, "P_TA_Funciones")) {
        columnas(derivado(TB, 5, false), "DESCRIPCION");
    } else if (unoDe(TB, {"TA_Rubros", "TA_TipoArticulo", "TA_MotivoStock", "TA_Deposito", "TA_Categoria",
                          "TA_CPRA_VTA"})) {
        columnas(fijoODerivado(TB, 3), "DESCRIPCION");
    } else if (igual(TB, "P_MA_Clientes")) {
        columnas(QStringLiteral("IDCLIENTE"), "RAZON_SOCIAL");
    } else if (igual(TB, "TA_Cpte")) {
        columnas(QStringLiteral("CODIGO"), "DESCRIPCION");
    } else if (igual(TB, "V_MA_MANTENIMIENTOS")) {
        columnas(QStringLiteral("CODIGO"), "DESCRIPCION");
    } else if (igual(TB, "V_TA_VENDEDORES")) {
        columnas(QStringLiteral("idvendedor"), "NOMBRE");
    } else if (igual(TB, "V_MA_ARTICULOS")) {
        if (DeshabilitarBCArticulos)
            return false;
        columnas(derivado(TB, 5), "DESCRIPCION");
    } else if (igual(TB, "V_MV_COTIZAR")) {
        columnas(QStringLiteral("IDARTICULO"), "COT_OBSERVACIONES");
    } else if (igual(TB, "MA_ARTICULOS")) {
        columnas(derivado(TB, 3), "DESCRIPCION");
    } else if (igual(TB, "MA_MODELOS")) {
        columnas(QStringLiteral("NOMBRE"), "NOMBRE");
    } else if (igual(TB, "MA_CHOFERES")) {
        columnas(QStringLiteral("CODIGO"), "APELLIDO");
    } else if (igual(TB, "MA_DESTINATARIOS")) {
        columnas(QStringLiteral("CODIGO"), "NOMBRE");
    } else if (igual(TB, "MA_VEHICULOS")) {
        // The description here is a list of columns, good for a SELECT list but not inside a
        // function such as ltrim. The duplicate check of the direct addition uses it that way, so
        // this table could not simply be added to kTablasAlta.
        columnas(QStringLiteral("PATENTE"), "PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO");
    } else if (igual(TB, "MV_EJERCICIOS")) {
        columnas(QStringLiteral("PERIODO"), "DESCRIPCION");
    } else if (igual(TB, "TA_USUARIOS")) {
        columnas(QStringLiteral("NOMBRE"), "NOMBRE");
    } else if (igual(tres(0), "TA_") || igual(tres(4), "TA_")) {
        // The prefix families come after the full names, because the first match wins: placed
        // earlier, this rule would give TA_Rubros the column CODIGO instead of IDRubro.
        columnas(QStringLiteral("CODIGO"), "DESCRIPCION");
        // FIS_TA_ESTADOS gets here through the "TA_" at position 4 and goes on as TA_ESTADOS, the
        // name under which AltaDisponible then looks it up.
        if (igual(TB.left(4), "FIS_")) {
            TB = TB.mid(4);
            mTabla = TB;
        }
        if (igual(TB, "TA_COMPROBANTES_1")) {
            TB = QStringLiteral("TA_COMPROBANTES");
            mTabla = TB;
        }
    } else if (igual(tres(0), "MA_")) {
        const QString seis = TB.left(6);
        C = QStringLiteral("Codigo");
        // The first six letters decide: MA_CLIENTES begins with MA_CLI and uses Razon_Social,
        // MA_CUENTAS uses Descripcion.
        D = unoDe(seis, {"MA_PRO", "MA_VEN", "MA_TRA", "MA_CON", "MA_AGE", "MA_CLI"}) ? QStringLiteral("Razon_Social")
                                                                                       : QStringLiteral("Descripcion");
    } else if (igual(tres(0), "[MA")) {
        // Only the "[MA_CA" tables have columns of their own; the others of
        // the family search the usual code and description columns.
        if (igual(TB.left(6), "[MA_CA"))
            columnas(QStringLiteral("Codigo"), "nombre");
        else
            columnas(QStringLiteral("Codigo"), "Descripcion");
    } else if (igual(tres(0), "MV_")) {
        if (igual(TB.left(6), "MV_PRO"))
            columnas(QStringLiteral("ID"), "ASUNTO");
        else
            columnas(QStringLiteral("Codigo"), "Descripcion");
    } else if (unoDe(TB, {"SERIE", "MPAGO"})) {
        columnas(QStringLiteral("CodigoOpcional"), "Descripcion");
        // Only mTabla changes here; the caller's TB still says SERIE or MPAGO.
        mTabla = QStringLiteral("VT_MP_PAGOS");
    } else if (igual(TB, "TC")) {
        columnas(QStringLiteral("CODIGO"), "DESCRIPCION");
        TB = QStringLiteral("TA_COMPROBANTES");
        mTabla = TB;
    } else if (igual(TB, "V_TA_MOTIVOS")) {
        columnas(QStringLiteral("CODIGO"), "DESCRIPCION");
    } else if (igual(TB, "FECHA")) {
        // A date has no table to search, so no columns are set. The calendar hidden above is shown
        // again by this call.
        paso([&] { CargarCalendario(); });
    } else {
        resultado = false;
    }

    // ---- second stage: the filter of the table -------------------------
    mFiltro.clear();
    // Each filter opens with "and" because it continues a WHERE that already has a condition. The
    // new mTabla is not tested again, so the condition of plain MA_CUENTAS is not added to this
    // one.
    if (igual(mTabla, "MA_CUENTAS_CAJAYBANCO")) {
        mFiltro = QStringLiteral("and (MEDIODEPAGO='' or MEDIODEPAGO IS NULL) and titulo = 0 AND CAJAYBANCO = 1");
        mTabla = QStringLiteral("MA_CUENTAS");
        resultado = true;
    } else if (igual(mTabla, "MA_CUENTAS")) {
        mFiltro = QStringLiteral(" and Dada_De_Baja = 0 ");
        resultado = true;
    } else if (igual(mTabla, "MA_CUENTAS/SOLOIMPUTABLES")) {
        mFiltro = QStringLiteral(" and (TIPOVISTA IS NULL OR TIPOVISTA = '') AND (MEDIODEPAGO IS NULL OR MEDIODEPAGO = "
                                 "'' OR MEDIODEPAGO = 'RI' OR MEDIODEPAGO = 'RG' OR MEDIODEPAGO = 'RB')  AND TITULO = 0 "
                                 "AND Dada_De_Baja = 0 ");
        mTabla = QStringLiteral("MA_CUENTAS");
        resultado = true;
    } else if (unoDe(mTabla, {"VT_PROVEEDORES", "VT_CLIENTES"})) {
        mFiltro = QStringLiteral("and Dada_De_Baja = 0");
        // Comes after the assignment because it appends to mFiltro. If its query fails, the
        // condition on Dada_De_Baja stays in force by itself.
        paso([&] { cargaFiltroVendedor(); });
    } else if (unoDe(mTabla, {"V_MA_ARTICULOS", "VT_MA_ARTICULOS"})) {
        mFiltro = QStringLiteral("and SUSPENDIDO = 0");
        // VT_MA_ARTICULOS has no rule of its own: it searches as the article table.
        if (igual(mTabla, "VT_MA_ARTICULOS") && resultado == false)
            columnas(derivado(QStringLiteral("V_MA_ARTICULOS"), 5), "DESCRIPCION");
        resultado = true;
    } else if (igual(mTabla, "MA_CONTACTOS")) {
        // Replaces the columns of the first stage, where the MA_CON prefix had chosen Codigo and
        // Razon_Social.
        columnas(QStringLiteral("IdContacto"), "Nombre_y_Apellido");
        resultado = true;
    } else if (igual(mTabla, "V_TA_FAMILIAS")) {
        columnas(QStringLiteral("IDFAMILIA"), "DESCRIPCION");
        mTabla = TB;
        resultado = true;
    }

    // A second attempt in case the first did not open the connection, since the check of the right
    // below queries the database.
    if (!mConexionAbierta)
        AbrirConexion();
    bool alta = false;
    try {
        // Asked only now because it looks up the final mTabla. An error counts as having no right,
        // and the add button stays hidden.
        alta = AltaDisponible();
    } catch (const vb::VbError&) {
        alta = false;
    }
    imgMas->setVisible(alta);
    TxtBusqueda->setMaxLength(50);
    mTablaServida = resultado && !mCampoCodigo.trimmed().isEmpty() && !mCampoDescripcion.trimmed().isEmpty();
    // The box opening shows the field's text, an emptied field too (never
    // the text of an earlier search); a date keeps its blanks, which stand
    // for the digits the mask still lacks.
    const bool fecha = mTabla.compare(QLatin1String("FECHA"), Qt::CaseInsensitive) == 0;
    // With an empty Buscar and the box already on screen, what the user has typed is left alone.
    if (!mTabla.isEmpty() && (!Buscar.isEmpty() || isHidden()))
        paso([&] { ponTexto(fecha ? Buscar : Buscar.trimmed()); });
    return resultado;
}

// Clients and suppliers of the salesperson of the user named in Usuario.
void BusquedaCodigo::cargaFiltroVendedor()
{
    // Only the user the host named counts here; unlike AltaDisponible, there is no falling back on
    // the signed-in user. Without a name the list is not narrowed.
    if (gUtiles().SinNuloTexto(Usuario).trimmed().isEmpty())
        return;
    if (!mConexionAbierta)
        AbrirConexion();
    ado::Recordset rs = EjecutaConReconexion(QStringLiteral("SELECT * FROM ta_USUARIOS where LTRIM(RTRIM(NOMBRE)) = '")
                                          + comillas(Usuario) + QStringLiteral("'"));
    if (rs.State() != ado::adStateOpen || rs.Eof())
        return;
    const QVariant v = rs(QStringLiteral("IdVendedor")).Value();
    // A user with no salesperson sees the whole list. With IdVendedor 7 the filter becomes "and
    // Dada_De_Baja = 0 and IDVENDEDOR = '7'".
    if (!v.isNull() && !FieldVal(v).isEmpty())
        mFiltro += QStringLiteral(" and IDVENDEDOR = '") + comillas(FieldVal(v)) + QStringLiteral("'");
}
