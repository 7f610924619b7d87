/*
 * Maps a table or view name to the columns a lookup needs: description, code and an additional
 * one. The name passes through regla, a chain of tests where the first match wins, so exact names
 * stand ahead of the general prefixes. ColumnasTablaConsulta copies the matched trio to the
 * caller's strings. On request it then builds a SELECT from them, runs it on the shared gConsultas
 * object and puts the chosen code where the code column's name was. The outputs are therefore also
 * inputs: without a matching rule, the query uses the names the caller brought.
 */
#include "lookup/ColumnasTablaConsulta.h"

#include <QStringList>
#include <initializer_list>

#include "lookup/Lib_ClsCons3.h"
#include "lookup/Soporte.h"

using lookup::detail::igual;

namespace {

bool unoDe(const QString& tabla, std::initializer_list<const char*> nombres)
{
    for (const char* n : nombres)
        if (igual(tabla, QLatin1String(n)))
            return true;
    return false;
}

bool empieza(const QString& tabla, const char* prefijo)
{
    // The prefix is compared without regard to letter case, like the S dropped in derivado, so
    // "ta_zonas" and "TA_ZONAS" fall under the same rule.
    return tabla.startsWith(QLatin1String(prefijo), Qt::CaseInsensitive);
}

// "ID" and the name from the given position on, as the caller wrote it; a
// final S dropped when asked.
QString derivado(const QString& tabla, int desde, bool quitaS)
{
    // From "V_TA_Bancos" with position 5 comes "Bancos", then "Banco" without its S, and finally
    // "IDBanco". Position 5 skips a prefix such as "V_TA_" and position 3 skips "TA_" or "MA_".
    QString resto = tabla.mid(desde);
    if (quitaS && resto.endsWith(QLatin1Char('S'), Qt::CaseInsensitive))
        resto.chop(1);
    return QStringLiteral("ID") + resto;
}

// Holds the result of a rule apart from the caller's strings, which are touched only once a rule
// has matched.
struct Columnas {
    QString descripcion, id, adicional;
};

// The rules, in order; false when none applies.
bool regla(const QString& t, Columnas& c)
{
    // Fills the trio and returns true, so a rule can set its columns and end the search in one
    // return statement.
    const auto fija = [&](const char* d, const QString& id, const char* a) {
        c.descripcion = QLatin1String(d);
        c.id = id;
        c.adicional = QLatin1String(a);
        return true;
    };
    if (igual(t, QStringLiteral("V_TA_RETENCIONES")))
        return fija("Descripcion", QStringLiteral("IdRetencion"), "");
    // The voucher types' view: its code column is Codigo, as in the other
    // voucher-type tables.
    if (igual(t, QStringLiteral("V_TA_Cpte")))
        return fija("Descripcion", QStringLiteral("Codigo"), "");
    if (unoDe(t, {"V_TA_Bancos", "V_TA_MotivoVta", "V_TA_MotivoCpra", "V_TA_Deposito", "V_TA_Tecnicos", "V_TA_Tareas",
                  "V_TA_Unidad", "V_TA_TipoArticulo", "V_TA_Rubros", "V_TA_MotivoStock", "V_TA_CPRA_VTA",
                  "V_TA_CATEGORIA", "V_TA_DESTINO", "V_TA_ORIGEN"})) {
        // The two exceptions below replace a derived name: V_TA_CPRA_VTA would give IDCPRA_VTA and
        // V_TA_TipoArticulo would give IDTipoArticulo.
        QString id = derivado(t, 5, true);
        if (igual(t, QStringLiteral("V_TA_CPRA_VTA")))
            id = QStringLiteral("IDCOND_CPRA_VTA");
        else if (igual(t, QStringLiteral("V_TA_TipoArticulo")))
            id = QStringLiteral("IDTIPO");
        return fija(igual(t, QStringLiteral("V_TA_Tecnicos")) ? "NOMBRE" : "DESCRIPCION", id, "");
    }
    // P_TA_Areas keeps its final S and gives "IDAreas", while P_TA_Grupos gives "IDGrupo".
    if (unoDe(t, {"P_TA_NIVELESTUDIO", "P_TA_CONOCIMIENTOS", "P_TA_Categorizacion", "P_TA_CentroMedico",
                  "P_TA_FormasDePago", "P_MA_Empresas", "P_TA_ZONARESIDENCIA", "P_TA_ObraSocial", "P_TA_MotivoEgreso",
                  "P_TA_Grupos", "P_TA_EstadoBusqueda", "P_TA_Areas", "P_TA_IDIOMAS", "P_TA_TITULOs",
                  "P_TA_ESTADOPOSTULANTE", "P_TA_Parentesco", "P_TA_EstadoCivil"}))
        return fija(igual(t, QStringLiteral("P_MA_Empresas")) ? "NombreEmpresa" : "Descripcion",
                    derivado(t, 5, !igual(t, QStringLiteral("P_TA_Areas"))), "");
    if (igual(t, QStringLiteral("P_SINDICATOS")))
        return fija("Descripcion", QStringLiteral("IdSindicato"), "");
    if (igual(t, QStringLiteral("P_TA_Funciones")))
        return fija("DESCRIPCION", derivado(t, 5, false), "");
    // These tables must be tested before the general "TA_" rule further down, which would give
    // them CODIGO as their code column instead of a name such as IDCategoria.
    if (unoDe(t, {"TA_Categoria", "TA_Deposito", "TA_MotivoStock", "TA_TipoArticulo", "TA_Rubros", "TA_CPRA_VTA"})) {
        QString id = derivado(t, 3, true);
        if (igual(t, QStringLiteral("TA_CPRA_VTA")))
            id = QStringLiteral("IDCOND_CPRA_VTA");
        else if (igual(t, QStringLiteral("TA_TipoArticulo")))
            id = QStringLiteral("IDTIPO");
        return fija("DESCRIPCION", id, "");
    }
    if (igual(t, QStringLiteral("P_MA_Clientes")))
        return fija("RAZON_SOCIAL", QStringLiteral("IDCLIENTE"), "");
    if (igual(t, QStringLiteral("TA_Cpte")))
        return fija("DESCRIPCION", QStringLiteral("CODIGO"), "DESCRIPCION");
    // Both article names lead to IDARTICULO: the view drops five characters and the table three,
    // then the S goes.
    if (igual(t, QStringLiteral("V_MA_ARTICULOS")))
        return fija("DESCRIPCION", derivado(t, 5, true), "DESCRIPCION");
    if (igual(t, QStringLiteral("MA_ARTICULOS")))
        return fija("DESCRIPCION", derivado(t, 3, true), "DESCRIPCION");
    if (igual(t, QStringLiteral("MA_MODELOS")))
        return fija("NOMBRE", QStringLiteral("NOMBRE"), "NOMBRE");
    if (igual(t, QStringLiteral("MA_CHOFERES")))
        return fija("APELLIDO", QStringLiteral("CODIGO"), "NOMBRES");
    if (igual(t, QStringLiteral("MA_DESTINATARIOS")))
        return fija("NOMBRE", QStringLiteral("CODIGO"), "NOMBRE");
    if (igual(t, QStringLiteral("MA_VEHICULOS")))
        return fija("PATENTE", QStringLiteral("PATENTE"), "MODELO");
    if (igual(t, QStringLiteral("MV_EJERCICIOS")))
        return fija("DESCRIPCION", QStringLiteral("PERIODO"), "DESCRIPCION");
    if (igual(t, QStringLiteral("V_MV_REPARTO")))
        return fija("IDCOMPLEMENTO", QStringLiteral("IDREPARTO"), "FECHA");
    if (igual(t, QStringLiteral("TA_USUARIOS")))
        return fija("NOMBRE", QStringLiteral("NOMBRE"), "");
    if (igual(t, QStringLiteral("V_MA_PRECIOSCAB")))
        return fija("NOMBRE", QStringLiteral("IDLISTA"), "");
    // Suppliers: their account code and name.
    if (igual(t, QStringLiteral("VT_PROVEEDORES")))
        return fija("RAZON_SOCIAL", QStringLiteral("CODIGO"), "RAZON_SOCIAL");
    // Catches the "TA_" tables that no exact rule above has taken. A rule for one more such table
    // has to be placed before this line to have any effect.
    if (empieza(t, "TA_"))
        return fija("DESCRIPCION", QStringLiteral("CODIGO"), "DESCRIPCION");
    // Same arrangement for "MA_": the account-like prefixes have a Razon_Social, customers add
    // Codigo_sucursal, and the rest use Descripcion.
    if (empieza(t, "MA_")) {
        for (const char* p : {"MA_PRO", "MA_VEN", "MA_TRA", "MA_CON", "MA_AGE"})
            if (empieza(t, p))
                return fija("Razon_Social", QStringLiteral("Codigo"), "Razon_Social");
        if (empieza(t, "MA_CLI"))
            return fija("Razon_Social", QStringLiteral("Codigo"), "Codigo_sucursal");
        return fija("Descripcion", QStringLiteral("Codigo"), "Descripcion");
    }
    // The opening bracket is part of the name here, so the "MA_" tests above do not match a
    // bracketed name.
    if (empieza(t, "[MA_CA"))
        return fija("nombre", QStringLiteral("Codigo"), "nombre");
    if (empieza(t, "MV_PRO"))
        return fija("ASUNTO", QStringLiteral("ID"), "ASUNTO");
    return false;
}

} // namespace

void ColumnasTablaConsulta(const QString& Tabla, QString& CampoDescripcion, QString& CampoId,
                           QString& CampoAdicional, bool MostrarConsulta, const QString& Condicion)
{
    Columnas c;
    if (regla(Tabla, c)) {
        CampoDescripcion = c.descripcion;
        CampoId = c.id;
        CampoAdicional = c.adicional;
    }
    // Without the lookup, CampoId goes back holding the name of the code column; after a lookup it
    // holds a chosen code instead.
    if (!MostrarConsulta)
        return;
    Lib_ClsCons3& consultas = gConsultas();
    // Has to be set before each call, since ConsultaSearch empties CampoDevuelto during its
    // clean-up.
    consultas.CampoDevuelto = CampoId;
    // Condicion is joined as it comes, after a blank, so it must bring its own WHERE or ORDER BY.
    // The text contains SELECT, which makes ConsultaSearch take it as a ready statement and look
    // for no mask.
    consultas.ConsultaSearch(QStringLiteral("select ") + CampoDescripcion + QLatin1Char(',') + CampoId
                             + QStringLiteral(" from ") + Tabla + QLatin1Char(' ') + Condicion);
    const QString elegido = consultas.ValorDevuelto.toString();
    CampoId = elegido.isEmpty() ? QString() : elegido;
}
