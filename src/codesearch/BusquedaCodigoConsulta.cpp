// The box's own connection, its two switch-off settings (read through the
// stored procedure sp1_getCfg) and the search-as-you-type query.
#include "codesearch/BusquedaCodigo.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>

#include "codesearch/ProcedimientosBusqueda.h"
#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/ConnectionString.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/StepRunner.h"

namespace {

// Used on the key, the price list and the typed text before they go between single quotes in a
// statement.
inline constexpr auto& comillas = textosql::ComillasSql;

} // namespace

// Each step goes through the StepRunner, which hands a failure to TratamientoErrores. The order
// matters: the base name is read first, the connection opened next, and the settings read last, as
// sp_Cfg needs the open connection.
void BusquedaCodigo::AbrirConexion()
{
    // With a blank string nothing is tried and no error is raised; the two switch-off settings
    // keep the values they had.
    if (mConnString.trimmed().isEmpty()) {
        mConexionAbierta = false;
        return;
    }
    registraProcedimientosBusqueda();
    QString nombreBase;
    vb::StepRunner run([this](const vb::VbError& e) { return TratamientoErrores(e); });
    run("base", [&] {
        // A string without the word "database" is treated as an invalid call even before an
        // opening is tried, since the base name is needed further down.
        if (mConnString.indexOf(QLatin1String("database"), 0, Qt::CaseInsensitive) < 0)
            throw vb::err::invalidCall();
        // Read as the connection reads it (a quoted name holding ";" included).
        nombreBase = ado::connectionStringValue(mConnString, QStringLiteral("Database"));
    });
    run("abrir", [&] {
        // A connection already open is kept, and a changed mConnString has no effect on it.
        if (mConexion.State() == ado::adStateOpen)
            return;
        mConexion.setConnectionString(mConnString);
        mConexion.Open(QString(), QString(), QString(), -1);
    });
    // AseguraConexion and EjecutaConReconexion go by the connection's State, not by this flag.
    run([&] { mConexionAbierta = true; });
    // Kept outside the steps, so that AseguraConexion can select the same base when it reopens a
    // lost connection.
    mBaseConexion = nombreBase;
    run("base por omisión", [&] { mConexion.setDefaultDatabase(nombreBase); });
    run([&] { mConexion.setCommandTimeout(60); });
    // Only the value SI, in capitals or not, switches the search off. A missing key comes back
    // from sp_Cfg as one space and a reading that was given up as an empty text, so both leave it
    // on.
    run([&] {
        DeshabilitarBCArticulos
            = sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigoArt")).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
    });
    run([&] {
        DeshabilitarBCTodos
            = sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigo")).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
    });
}

// An open State is taken at its word, without asking the server; a connection dropped since then
// shows up only when a statement fails. Otherwise it repeats the string, base and timeout of
// AbrirConexion, but without its error dialog.
bool BusquedaCodigo::AseguraConexion()
{
    if (mConexion.State() == ado::adStateOpen)
        return true;
    try {
        mConexion.setConnectionString(mConnString);
        mConexion.Open(QString(), QString(), QString(), -1);
        if (!mBaseConexion.isEmpty())
            mConexion.setDefaultDatabase(mBaseConexion);
        mConexion.setCommandTimeout(60);
        // Arms the warning again, so that a later loss is announced too.
        mAvisoSinConexion = false;
        return true;
    } catch (const vb::VbError&) {
    }
    // Searches follow the typing, so without this flag the message would come back at each key
    // while the server is away.
    if (!mAvisoSinConexion) {
        mAvisoSinConexion = true;
        prompt::MsgBox(QStringLiteral("Se perdió la conexión con la base de datos y no se pudo volver a abrir: "
                                      "la búsqueda de códigos no está disponible."),
                       prompt::vbExclamation + prompt::vbOKOnly);
    }
    return false;
}

// Sends the statement at most twice: the second time only after a lost connection has been opened
// again. A failure of the second try goes to the caller. As the server may receive the statement
// twice, it suits reads such as the one of Busqueda.
ado::Recordset BusquedaCodigo::EjecutaConReconexion(const QString& sql, long* afectadas)
{
    const auto cerrada = [] {
        return vb::VbError(ado::objectClosed());
    };
    if (!AseguraConexion())
        throw cerrada();
    try {
        return mConexion.Execute(sql, afectadas);
    } catch (const vb::VbError& e) {
        // Any other error, such as a wrong column name, would fail again on a new connection, so
        // it goes to the caller unchanged.
        if (!EsConexionPerdida(e.info(), mConexion.State() == ado::adStateOpen))
            throw;
    }
    // AseguraConexion returns at once while State says open, so the dead connection must be closed
    // first or nothing would be reopened. An error in closing it changes nothing here.
    try {
        if (mConexion.State() != ado::adStateClosed)
            mConexion.Close();
    } catch (const vb::VbError&) {
    }
    if (!AseguraConexion())
        throw cerrada();
    return mConexion.Execute(sql, afectadas);
}

// Gives three kinds of answer: the stored value, one space when the key has no row, and an empty
// text when the run was given up. In the last case ValorAux is not written.
QString BusquedaCodigo::sp_Cfg(const QString& Campo, QString* ValorAux)
{
    registraProcedimientosBusqueda();
    // Ignore goes on with the next step; any other answer (Retry included)
    // leaves the routine with an empty result.
    vb::StepRunner run([this](const vb::VbError& e) {
        const int r = TratamientoErrores(e, std::nullopt, QStringLiteral("sp_Cfg"));
        return r == vb::StepIgnore ? r : 3;
    });
    QString sentencia;
    ado::Recordset rs;
    QString resultado;
    QString aux;
    run([&] { sentencia = QStringLiteral("exec sp1_getCfg @Campo = '") + comillas(Campo) + QStringLiteral("'"); });
    // Handles waiting events before the statement, so other handlers, even those of this box, may
    // run in the middle of this call.
    run([&] { QCoreApplication::processEvents(); });
    // Goes straight to the connection without the retry of EjecutaConReconexion; a loss here is
    // reported through TratamientoErrores.
    run([&] { rs = mConexion.Execute(sentencia); });
    run([&] {
        if (rs.State() != ado::adStateOpen || rs.Bof() || rs.Eof()) {
            resultado = QStringLiteral(" ");
            aux.clear();
        } else {
            resultado = FieldVal(rs(QStringLiteral("Valor")).Value());
            aux = FieldVal(rs(QStringLiteral("ValorAux")).Value());
        }
    });
    if (!run.ok())
        return QString();
    static const char* const mensajes[] = {"Mensaje_Respuesta", "Mensaje_Recibido", "Mensaje_Bienvenida",
                                           "Mensaje_FueraHorario", "Mensaje_ContactosIgnorados"};
    // For these keys the auxiliary value stands in for an empty one: Valor empty and ValorAux
    // "Hola" give "Hola", while another key would give an empty text. A missing key is not
    // affected, as its result is a space.
    for (const char* m : mensajes) {
        if (Campo.compare(QLatin1String(m), Qt::CaseInsensitive) == 0) {
            if (resultado.isEmpty() && !aux.isEmpty())
                resultado = aux;
            break;
        }
    }
    if (ValorAux)
        *ValorAux = aux;
    return resultado;
}

// Runs no error dialog: a failing step is skipped and the search goes on.
void BusquedaCodigo::Busqueda()
{
    // While the calendar shows, typed text replaces Buscar; with an empty box, the text already in
    // Buscar is used instead. No statement is sent.
    if (!Calendar->isHidden()) {
        if (!TxtBusqueda->text().trimmed().isEmpty()) {
            TextoIngresado = TxtBusqueda->text();
            Buscar = TextoIngresado;
        } else {
            TextoIngresado = Buscar;
        }
        CargarCalendario();
        TxtBusqueda->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The flag holds for one call: that search is skipped with the list left as it is, and the
    // next one runs normally.
    if (mClickLista) {
        mClickLista = false;
        return;
    }
    LstBusqueda->clear();
    TextoIngresado = TxtBusqueda->text();
    if (mTabla.compare(QLatin1String("FECHA"), Qt::CaseInsensitive) == 0)
        return;
    // A table the catalogue does not serve, or serves without a code or a
    // description column, has nothing to search: no statement is sent (a
    // price list searches its articles whatever the table).
    const bool sinColumnas = !mTablaServida || mCampoCodigo.trimmed().isEmpty() || mCampoDescripcion.trimmed().isEmpty();
    if (Buscar.isEmpty() || mTabla.isEmpty() || (sinColumnas && idLista.trimmed().isEmpty())) {
        LstBusqueda->clear();
        Buscar.clear();
        return;
    }
    // The words typed match in that order with anything between them.
    Buscar.replace(QLatin1Char(' '), QLatin1Char('%'));
    // Typing "tor 8" gives like '%tor%8%', which finds "tornillo 8 mm" but not "8 tornillos".
    const QString S = comillas(Buscar);
    const QString& D = mCampoDescripcion;
    const QString& C = mCampoCodigo;
    // Follows the closing bracket of the "or" tests, so it must be empty or begin with its own
    // "and". The MA_MODELOS statement leaves it out.
    const QString& F = mFiltro;
    // A description made of several columns (vehicles) is tested column by
    // column and shown joined.
    const QStringList columnasD = D.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString sql;
    // Tested first, so a price list wins over the table; the inner join leaves out articles that
    // have no price in that list.
    if (!idLista.trimmed().isEmpty()) {
        sql = QStringLiteral("select top 100 DESCRIPCION, v_ma_articulos.IDarticulo from v_ma_articulos inner join "
                             "v_ma_precios on v_ma_articulos.idarticulo = v_ma_precios.idarticulo and idlista = '")
            + comillas(FmtLeerCodigo(idLista, 4))
            + QStringLiteral("'   where (v_ma_articulos.idarticulo like '%") + S
            + QStringLiteral("%' or Descripcion like '%") + S + QStringLiteral("%')  ") + F
            + QStringLiteral(" order by DESCRIPCION ");
    } else if (mTabla.compare(QLatin1String("MA_MODELOS"), Qt::CaseInsensitive) == 0) {
        // Grouping shows a repeated name once. NOMBRE is the one column returned, and the rows are
        // read below by mCampoDescripcion and mCampoCodigo, so both have to name it.
        sql = QStringLiteral("select top 100 NOMBRE from MA_MODELOS where NOMBRE like '%") + S
            + QStringLiteral("%'  GROUP BY NOMBRE ");
    } else if (columnasD.size() > 1) {
        // Each column adds a test ending in "or", and the code's test closes the chain: for
        // "MARCA,MODELO" and code ID, MARCA like ... or MODELO like ... or ID like ...
        QString prueba;
        for (const QString& col : columnasD)
            prueba += col.trimmed() + QStringLiteral(" like '%") + S + QStringLiteral("%' or ");
        sql = QStringLiteral("select top 100 ") + D + QStringLiteral(",") + C + QStringLiteral(" from ") + mTabla
            + QStringLiteral(" where (") + prueba + C + QStringLiteral(" like '%") + S + QStringLiteral("%' )  ") + F
            + QStringLiteral(" order by ") + D;
    } else {
        sql = QStringLiteral("select top 100 ") + D + QStringLiteral(",") + C + QStringLiteral(" from ") + mTabla
            + QStringLiteral(" where (") + D + QStringLiteral(" like '%") + S + QStringLiteral("%' or ") + C
            + QStringLiteral(" like '%") + S + QStringLiteral("%' )  ") + F + QStringLiteral(" order by ") + D;
    }
    const bool conLista = !idLista.trimmed().isEmpty();
    ado::Recordset rs;
    try {
        // After a failure rs stays unopened, so the State test below skips the rows and Buscar is
        // still cleared at the end.
        rs = EjecutaConReconexion(sql);
    } catch (const vb::VbError&) {
        // a failing statement leaves the list cleared
    }
    try {
        if (rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof())) {
            while (!rs.Eof()) {
                QString desc;
                QString cod;
                try {
                    if (conLista) {
                        desc = FieldVal(rs(QStringLiteral("DESCRIPCION")).Value());
                        cod = FieldVal(rs(QStringLiteral("IDarticulo")).Value());
                    } else if (columnasD.size() > 1) {
                        QStringList partes;
                        for (const QString& col : columnasD)
                            partes << FieldVal(rs(col.trimmed()).Value()).trimmed();
                        desc = partes.join(QLatin1Char(' '));
                        cod = FieldVal(rs(C).Value());
                    } else {
                        desc = FieldVal(rs(D).Value());
                        cod = FieldVal(rs(C).Value());
                    }
                    // Shown from inside the loop, so a search without rows does not bring the list
                    // up.
                    LstBusqueda->show();
                    auto* it = new QListWidgetItem(LineaResultado(desc, cod));
                    // The code travels with the line, so it need not be cut out of the text shown.
                    it->setData(Qt::UserRole, cod);
                    LstBusqueda->addItem(it);
                } catch (const vb::VbError&) {
                    // the line is skipped
                }
                // Stands outside the inner try: a skipped row must still move on, or the loop
                // would stay on it for ever.
                rs.MoveNext();
            }
            rs.Close();
        }
    } catch (const vb::VbError&) {
        // a failure while walking the rows ends the loop
    }
    // The text is used up by the search, so a caller has to fill Buscar again before the next
    // call, as MostrarBusquedaCodigo does.
    Buscar.clear();
}
