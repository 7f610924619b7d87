/*
 * Checks a user name and password against TA_USUARIOS and writes the access record of a program
 * start. Both functions work on the state shared through gGlobal() and gDB(): UsuarioValido leaves
 * the user name and the administrator flags there, and RegistraIngresoTarea reads that name to
 * look up the task and build the INSERT, so the check has to come first. The check lets failures
 * out, while the record runs its database steps inside Ignora, one by one.
 */
#include "startup/UsuarioValido.h"

#include <QDateTime>

#include "data/Auditoria.h"
#include "data/DB_Dll.h"
#include "data/ScriptTransaccional.h"
#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "data/FechaSql.h"
#include "startup/ParametrosInicio.h"
#include "startup/config/ModGlobal.h"

namespace {

inline constexpr auto& Comillas = textosql::ComillasSql;

bool Igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

using prompt::Ignora;

bool UsuarioValido(const QString& Usuario, const QString& Clave)
{
    ModGlobal& g = gGlobal();
    DB_Dll& db = gDB();
    if (Igual(Usuario, db.gDBName)) {
        g.gUsuarioLogeado = Usuario;
        return true;
    }
    // The brackets around the two SISTEMA tests are needed: AND binds tighter than OR, so without
    // them every KELO row would match, whatever its name.
    const QString sql = QStringLiteral("SELECT * FROM TA_USUARIOS WHERE NOMBRE = '") + Comillas(RecortaBlancos(Usuario))
                        + QStringLiteral("' AND (SISTEMA = 'hq742vt' OR SISTEMA = 'KELO')");
    ado::Recordset rs;
    // A read that failed is no wrong password: it reaches the caller, told
    // already in the read's box.
    if (!db.AbrirRecordset(sql, rs, &db.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true))
        throw LecturaInformada(db);
    if (rs.Eof()) {
        db.CierraRecordset(rs);
        return false;
    }
    rs.MoveFirst();
    ClsUtiles& u = gUtiles();
    // Set once the row is found, before the password is compared, so after a wrong password the
    // login form can still offer this name.
    g.gUsuarioLogeado = Usuario;
    const QString guardada = u.Desencripta(u.SinNuloTexto(u.SinNulo(rs(QStringLiteral("Password")))));
    const bool valido = Igual(guardada, Clave);
    // The user's rights only for the right password.
    const bool admin = valido && u.SinNuloNumero(u.SinNulo(rs(QStringLiteral("Administrador")))) != 0;
    g.gUsuarioEsAdmin = admin;
    db.gEsAdmin = admin;
    db.CierraRecordset(rs);
    return valido;
}

void RegistraIngresoTarea(const QString& Formulario)
{
    ModGlobal& g = gGlobal();
    DB_Dll& db = gDB();
    ClsUtiles& u = gUtiles();
    const QString ejecutable = vb::App::EXEName();
    QString programa = Formulario.isEmpty() ? ejecutable : Formulario;
    QString tarea;

    Ignora([&] {
        if (g.gUsuarioLogeado.isEmpty())
            g.gUsuarioLogeado = db.gUsuario;
    });
    ado::Recordset rs;
    bool hayFila = false;
    // The program name may stand anywhere in Proceso, and only the first row is used. rs and
    // hayFila live outside the steps: when this query fails, the later steps still run and find no
    // row.
    Ignora([&] {
        const QString sql = QStringLiteral("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre ")
                            + QStringLiteral(" FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = "
                                             "TA_MENU.Clave ")
                            + QStringLiteral(" WHERE (TA_TAREAS.USUARIO = '") + Comillas(g.gUsuarioLogeado)
                            + QStringLiteral(" ') AND (TA_MENU.Proceso LIKE '%") + Comillas(programa)
                            + QStringLiteral("%')");
        db.AbrirRecordset(sql, rs);
    });
    // The state is tested first because Eof cannot be asked of a closed recordset, which is what a
    // failed query leaves.
    Ignora([&] { hayFila = rs.State() != ado::adStateClosed && !rs.Eof(); });
    Ignora([&] {
        if (hayFila)
            tarea = u.SinNuloTexto(u.SinNulo(rs(QStringLiteral("Nombre"))));
        else if (Igual(db.gDBName, db.gUsuario) || Igual(db.gUsuario, QStringLiteral("SUPERVISOR ZENDRIK MC")))
            tarea = ejecutable;
        else
            tarea = QString();
    });
    Ignora([&] { db.CierraRecordset(rs); });

    Ignora([&] {
        // The list is shared, so it is reset to one empty entry here; statements left from earlier
        // work would otherwise be sent along with this INSERT.
        gSentenciasSql() = QStringList{QString()};
        const QString tipo = QStringLiteral("'");
        AgregaCampoValor(QStringLiteral("Maquina"), RecortaBlancos(gSistema().NombreMaquina()).toUpper(), tipo, true);
        AgregaCampoValor(QStringLiteral("Usuario"), RecortaBlancos(g.gUsuarioLogeado).toUpper(), tipo, false);
        AgregaCampoValor(QStringLiteral("Formulario"), RecortaBlancos(programa).toUpper(), tipo, false);
        AgregaCampoValor(QStringLiteral("Tarea"), RecortaBlancos(tarea).toUpper(), tipo, false);
        AgregaCampoValor(QStringLiteral("Ingreso"), textosql::FechaHoraSql(QDateTime::currentDateTime()), tipo, false);
        // Keeps the name as it was given, while Usuario above is trimmed and upper-cased: "Ana" is
        // stored as "ANA" there and "Ana" here.
        AgregaCampoValor(QStringLiteral("NombreUsuario"), g.gUsuarioLogeado, tipo, false);
        ArmaSentenciaSql(gCamposValores(), gSentenciasSql(), QStringLiteral("Control_Acceso"), false, QString(), false);
        bool huboError = false;
        long nroError = 0;
        QString enviado;
        QString descripcion;
        GActualizarDatoScript(gSentenciasSql(), huboError, nroError, false, false, enviado, descripcion, true);
    });
}
