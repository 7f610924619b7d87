// The paged grid's column chooser and the stored choice of columns.
#include "grid/ZkDbGrid.h"

#include <QPushButton>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "grid/FrmCampos.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/Strings.h"
#include "ui/UiContext.h"

namespace {

using prompt::Ignora;
using textosql::ComillasSql;

constexpr long kFechaHora = 135;   // adDBTimeStamp

// The program's command line without the value of its password parameter,
// which never goes into a stored key.
QString lineaSinClave()
{
    // Blanks what follows each "@Password=" up to the next semicolon, or to the end of the text
    // when there is none: "A=1;@Password=xyz;B=2" becomes "A=1;@Password=;B=2".
    QString linea = ui::lineaComandoActual();
    const QString marca = QStringLiteral("@Password=");
    int desde = 0;
    while (true) {
        const int p = linea.indexOf(marca, desde, Qt::CaseInsensitive);
        if (p < 0)
            break;
        const int inicio = p + marca.size();
        const int fin = linea.indexOf(QLatin1Char(';'), inicio);
        linea.remove(inicio, (fin < 0 ? linea.size() : fin) - inicio);
        // The marker itself stays in the text, so the search resumes behind it; starting again
        // from 0 would find the same marker for ever.
        desde = inicio;
    }
    return linea;
}

// What identifies a stored choice in TA_CONFIG_FORM. Reading and saving both build it with
// claveGrilla, so a choice is found again only under the same program name and command line, user
// and grid name.
struct ClaveGrilla {
    QString formulario, usuario, nombre;
};

ClaveGrilla claveGrilla(const QString& nombreGrilla)
{
    ClsUtiles& u = gUtiles();
    return {u.AjustaAncho(vb::App::EXEName() + lineaSinClave(), 100), u.AjustaAncho(gDB().gUsuario, 50),
            u.AjustaAncho(nombreGrilla.isEmpty() ? QStringLiteral("@ZKDBGRID") : nombreGrilla, 50)};
}

// Shared by the SELECT of LeerCampos and the DELETE of GrabaCampos, so both address the same row.
QString condicion(const ClaveGrilla& c)
{
    return QStringLiteral("WHERE FORMULARIO = '") + ComillasSql(c.formulario) + QStringLiteral("' AND USUARIO= '")
        + ComillasSql(c.usuario) + QStringLiteral("' and Nombre = '") + ComillasSql(c.nombre) + QLatin1Char('\'');
}

} // namespace

void ZkDbGrid::LeerCampos()
{
    Ignora([&] {
        const ClaveGrilla c = claveGrilla(pOnlyObjectName);
        ado::Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM TA_CONFIG_FORM ") + condicion(c), rs, nullptr,
                             ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        // Without a stored row CamposSel keeps the value it had. Bars in VALOR become commas
        // again, undoing the exchange made in GrabaCampos.
        if (rs.State() == ado::adStateOpen && !rs.Eof())
            m_.CamposSel = gUtiles().SinNuloTexto(rs(QStringLiteral("VALOR")).Value()).replace(QLatin1Char('|'), QLatin1Char(','));
        gDB().CierraRecordset(rs);
    });
}

// Replaces the stored choice by deleting the row of this key and inserting a new one, which also
// covers the first save. The key is computed once, before both statements, so they cannot differ
// in it.
void ZkDbGrid::GrabaCampos()
{
    ClsUtiles& u = gUtiles();
    ClaveGrilla c;
    Ignora([&] { c = claveGrilla(pOnlyObjectName); });
    Ignora([&] { gDB().EjecutaConsultaSQL(QStringLiteral("DELETE TA_CONFIG_FORM ") + condicion(c)); });
    Ignora([&] {
        QString valor = m_.CamposSel;
        valor.replace(QLatin1Char(','), QLatin1Char('|'));
        valor.remove(QLatin1Char(' '));
        const QString marca = u.AjustaAncho(QStringLiteral("@ZkDbGrid"), 50);
        gDB().EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO,USUARIO,TIPOOBJETO,NOMBRE,"
                                                "PROPIEDAD,DATAFIELD,VALOR) VALUES ('")
                                 + ComillasSql(c.formulario) + QStringLiteral("','") + ComillasSql(c.usuario)
                                 + QStringLiteral("','") + marca + QStringLiteral("','") + ComillasSql(c.nombre)
                                 + QStringLiteral("','") + u.AjustaAncho(QStringLiteral("CamposSel"), 50)
                                 + QStringLiteral("','") + marca + QStringLiteral("','") + ComillasSql(valor)
                                 + QStringLiteral("')"));
    });
}

// Shows the chooser and rebuilds both column lists from the fields the server reports for the
// choice. CamposSel gets the select expressions and mListaCamposSel the bare bracketed names; the
// two must keep the same columns in the same order. A cancelled form returns before any list is
// touched.
void ZkDbGrid::cmdColumnas_Click()
{
    FrmCampos frm(this);
    Ignora([&] {
        QString campos = m_.mListaCampos;
        // The comma with a blank goes first so that no blank is left at the start of a name: "[A],
        // [B],[C]" ends up as "[A]|[B]|[C]|".
        campos.replace(QLatin1String(", "), QLatin1String("|"));
        campos.replace(QLatin1Char(','), QLatin1Char('|'));
        frm.gCampos = campos + QLatin1Char('|');
        frm.gOrdinalSel = ordinalSel_;
        frm.gCamposSel = m_.mListaCamposSel;
    });
    frm.muestra();
    if (frm.Cancelar)
        return;

    ado::Recordset rs;
    Ignora([&] {
        m_.CamposSel.clear();
        m_.mListaCamposSel.clear();
        if (frm.gCamposSel.isEmpty())
            frm.gCamposSel = QStringLiteral("*");
    });
    Ignora([&] {
        // ArmarListaCampos rewrites its argument, so it works on a copy and the form keeps its own
        // text.
        QString lista = frm.gCamposSel;
        gDB().AbrirRecordset(QStringLiteral("SELECT TOP 1 ") + m_.ArmarListaCampos(lista) + QStringLiteral(" FROM ")
                                 + m_.mTabla,
                             rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    });
    Ignora([&] {
        if (rs.State() != ado::adStateOpen)
            return;
        ado::Fields& fs = rs.fields();
        for (int i = 0; i + 1 < fs.Count(); ++i) {
            const QString n = fs.Item(i).Name();
            if (fs.Item(i).Type() == kFechaHora) {
                m_.mListaCamposSel += (m_.mListaCamposSel.isEmpty() ? QStringLiteral("[") : QStringLiteral(",[")) + n
                    + QLatin1Char(']');
                // Dates are selected as text in the style FormatDate: with 103 a column Alta gives
                // " CONVERT(NVARCHAR,[Alta],103) AS [Alta]", and the alias keeps the column's name
                // in the result.
                m_.CamposSel += (m_.CamposSel.isEmpty() ? QStringLiteral(" CONVERT(NVARCHAR,[")
                                                        : QStringLiteral(", CONVERT(NVARCHAR,["))
                    + n + QStringLiteral("],") + QString::number(m_.FormatDate) + QStringLiteral(") AS [") + n
                    + QLatin1Char(']');
            } else {
                for (QString* l : {&m_.mListaCamposSel, &m_.CamposSel})
                    *l += (l->isEmpty() ? QStringLiteral("[") : QStringLiteral(", [")) + n + QLatin1Char(']');
            }
        }
    });
    Ignora([&] { gDB().CierraRecordset(rs); });
    Ignora([&] {
        // The key goes last in both lists. CargarCamposDe relies on that position when it drops
        // the final entry from the search combo.
        const QString clave = m_.PrimaryKey.isEmpty() ? QStringLiteral("ID") : m_.PrimaryKey;
        for (QString* l : {&m_.CamposSel, &m_.mListaCamposSel})
            *l += (l->isEmpty() ? QString() : QStringLiteral(", ")) + clave;
    });
    Ignora([&] {
        ordinalSel_ = frm.gOrdinalSel;
        m_.Campos = frm.gCamposOrden;
    });
    Ignora([&] { CargarCampos(); });
    Ignora([&] {
        if (!cmdColumnas->isHidden())
            GrabaCampos();
    });
    // With 0, ArmarOrderBy goes back to the query's own ORDER BY, so a sort on a column no longer
    // chosen is not carried over.
    Ignora([&] { m_.OrdenSent = 0; });
    Ignora([&] { CargarGrid(); });
}
