/*
 * Opens the two connections replication writes through, and records in the main database how each
 * point of sale answered. ConexionBaseRemota and ConexionGrupo both fill in a DB_Dll, register the
 * check of VerificaDestinoAlAbrir on it and then open it; the check runs inside that opening and
 * leaves its reason in the connection's error list. BloqueoAlAbrir and TablaFaltanteAlAbrir read
 * that list afterwards to tell one failure from another. The destination connection, the program
 * lists and the table of the current copy are shared, process-wide state, each kept in a
 * function-local static.
 */
#include "replication/Conexiones.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <utility>

#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "platform/ado/Engine.h"
#include "platform/suitelib/ClsIni.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/StepRunner.h"
#include "replication/TextoReplicacion.h"
#include "startup/ArchivoTienda.h"
#include "startup/config/Cfg.h"
#include "startup/config/Formatos.h"
#include "startup/config/ModGlobal.h"

namespace {

// Owns the destination connection. It is held by pointer so that ReiniciaReplicacion can destroy
// it and gDBDestino can build a fresh one.
std::unique_ptr<DB_Dll>& destino()
{
    static std::unique_ptr<DB_Dll> d;
    return d;
}

ProgramasPendientes& programas()
{
    static ProgramasPendientes p;
    return p;
}

// The table of the copy under way (TablaDeLaCopia).
QString& tablaDeLaCopia()
{
    static QString t;
    return t;
}

const QString kFuente = QStringLiteral("ado.sqlite");
// SQL Server's native error of a table the database lacks (ado::missingObject).
constexpr long kTablaFaltanteNativo = 208;

// Why an embedded database cannot take a copy (see VerificaDestinoAlAbrir);
// nothing when it can, or when it cannot be judged.
std::optional<vb::ErrInfo> noRecibeCopia(DB_Dll& db, const QString& tabla)
{
    // An empty path means there is no embedded file to inspect, so the connection is accepted as
    // it is.
    const QString archivo = ArchivoEmbebido(db);
    if (archivo.isEmpty())
        return std::nullopt;
    const auto noEsTienda = [&archivo](const QString& porque) {
        return vb::ErrInfo{ado::err::Unspecified, MensajeNoEsTienda(archivo, porque), kFuente, QStringLiteral("42000"),
                           kNoEsTiendaNativo};
    };
    // Tested before the tables so that the message names the real reason; an empty file has no
    // tables either and would otherwise be reported as foreign.
    if (QFileInfo(archivo).size() == 0)
        return noEsTienda(QStringLiteral("está vacío"));
    // No value means the file could not be read, which is not the same as an empty set: the first
    // lets the opening go on, the second is refused below.
    const std::optional<QSet<QString>> objetos = ObjetosDelArchivo(archivo);
    if (!objetos)
        return std::nullopt;
    // The table of the copy counts as a copied one, so a file that holds nothing but that table
    // still passes as a shop.
    QStringList copiadas = replicacion::TablasQueSeCopian();
    if (!tabla.isEmpty())
        copiadas << tabla;
    // The lookup upper-cases the name, so it relies on the set holding its names in upper case.
    const bool alguna = std::any_of(copiadas.cbegin(), copiadas.cend(),
                                    [&objetos](const QString& t) { return objetos->contains(t.toUpper()); });
    if (!alguna)
        return noEsTienda(QStringLiteral("no tiene ninguna de las tablas que se copian en ella"));
    // Reached only for a file that has some copied table. A shop lacking just this table is thus
    // reported as a missing object (208), while a file with none of them was already refused with
    // 4060.
    if (!tabla.isEmpty() && !objetos->contains(tabla.toUpper()))
        return ado::missingObject(tabla, archivo, kFuente);
    return std::nullopt;
}

// The first error a failed opening left, when its native is `nativo`.
std::optional<vb::VbError> errorAlAbrir(const DB_Dll& db, long nativo)
{
    const ado::Errors& errores = db.gCnn.errors();
    // Only the first error is looked at, so whoever fills the list must put the deciding error
    // first, as VerificaDestinoAlAbrir does.
    if (errores.Count() == 0 || errores.Item(0).NativeError != nativo)
        return std::nullopt;
    const ado::Error& e = errores.Item(0);
    return vb::VbError(vb::ErrInfo{e.Number, e.Description, e.Source, e.SQLState, e.NativeError});
}

// True when the running executable's name is in the list; an empty list matches no program.
bool esPrograma(const QStringList& nombres)
{
    const QString exe = vb::App::EXEName();
    for (const QString& n : nombres)
        if (n.compare(exe, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const QString kArchivoIni = QStringLiteral("HQ742vt.INI");
const QString kSeccionIni = QStringLiteral("GrupoRemoto");

// The keys of one server set of the statistics database.
struct Juego {
    QString servidor, base, login, clave;
};

Juego clavesDelJuego(int juego)
{
    // Set 1 uses the bare keys and any other number the ones ending in "1", so set 2 reads
    // "grServer1", not "grServer2".
    const QString s = juego == 1 ? QString() : QStringLiteral("1");
    return {QStringLiteral("grServer") + s, QStringLiteral("grdbname") + s, QStringLiteral("gruser") + s,
            QStringLiteral("grpass") + s};
}

// The value of a key, or its default written back when it is empty.
QString valorODefecto(const QString& clave, const QString& defecto)
{
    // A value made only of blanks counts as missing. A stored value comes back untrimmed;
    // abreRemota trims it before use.
    const QString v = CfgZK(clave);
    if (!textosql::Trim(v).isEmpty())
        return v;
    GrabaCfgZK(clave, textosql::Trim(defecto), QString(), false, kGrupoDatos);
    return defecto;
}

// Prepares and opens gDBRemota with error display off.
void abreRemota(const QString& servidor, const QString& base, const QString& login, const QString& clave)
{
    DB_Dll& r = gDBRemota();
    r.gProveedor = gDB().pSQLOLEDB();
    // Blanks are trimmed first, then the protocol and port are cut off, so only the host reaches
    // the connection.
    r.gServidor = HostDeServidor(textosql::Trim(servidor));
    r.gDBName = textosql::Trim(base);
    r.gUsuario = textosql::Trim(login);
    r.gUserPassWord = textosql::Trim(clave);
    vb::DoEvents();
    // Has to precede the opening, because the check applies to the next one. The table is read
    // from the shared state here and is empty when no copy is under way.
    VerificaDestinoAlAbrir(r, tablaDeLaCopia());
    r.OpenServerADODB(false, ado::adUseClient, QString(), true, false);
}

// Expects gDBRemota to be open. The command timeout is in seconds, so a statement may run for six
// minutes.
void ajustaAbierta()
{
    DB_Dll& r = gDBRemota();
    r.gCnn.setDefaultDatabase(r.gDBName);
    r.gCnn.setCommandTimeout(360);
}

// The set text goes into the statement as it stands, so callers must pass complete SQL with values
// already written as literals; only the code is quoted here.
QString sentenciaRegistro(const QString& set, const QString& codigo)
{
    return QStringLiteral("UPDATE V_TA_TPV SET ") + set + QStringLiteral(" WHERE CODIGO = ")
           + replicacion::Literal(codigo);
}

} // namespace

// The reference stays good until ReiniciaReplicacion, which destroys the object; the next call
// then creates a new, closed one. Ask for it again instead of keeping it across a reset.
DB_Dll& gDBDestino()
{
    if (!destino())
        destino() = std::make_unique<DB_Dll>();
    return *destino();
}

void ReiniciaReplicacion()
{
    // The table of the copy is left alone, since the living TablaDeLaCopia object will restore it.
    destino().reset();
    programas() = ProgramasPendientes();
}

ProgramasPendientes& gProgramasPendientes() { return programas(); }

DefectosGrupoRemoto LeeDefectosGrupoRemoto()
{
    const ClsIni& ini = gIni();
    DefectosGrupoRemoto d;
    d.servidor1 = ini.LeeIni(kArchivoIni, kSeccionIni, QStringLiteral("Servidor1"), QStringLiteral("192.168.0.250"));
    d.servidor2 = ini.LeeIni(kArchivoIni, kSeccionIni, QStringLiteral("Servidor2"), QStringLiteral("GRUPOREMOTO"));
    d.base = ini.LeeIni(kArchivoIni, kSeccionIni, QStringLiteral("Base"), QStringLiteral("MORQUELANTOB"));
    // Empty pieces are dropped by the split and blank ones by the test below, so "A, ,B" gives "A"
    // and "B".
    for (const QString& n : ini.LeeIni(kArchivoIni, kSeccionIni, QStringLiteral("Retirados"),
                                       QStringLiteral("GRUPOVIEJO,GRUPOVIEJO2"))
                                .split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            d.retirados << n.trimmed();
    return d;
}

QString HostDeServidor(const QString& Servidor)
{
    QString r = Servidor;
    // The slash is cut first, so a colon in front of it cannot end the host: "a:b/pos1:1433" gives
    // "pos1". A text with neither mark comes back unchanged.
    const qsizetype barra = r.indexOf(QLatin1Char('/'));
    if (barra >= 0)
        r = r.mid(barra + 1);
    const qsizetype dosPuntos = r.indexOf(QLatin1Char(':'));
    return dosPuntos >= 0 ? r.left(dosPuntos) : r;
}

bool ConexionBaseRemota(const QString& Servidor, const QString& Base, const QString& Login, const QString& Clave,
                        const QString& Codigo, const QString& Puerto)
{
    if (textosql::Trim(Puerto) == QLatin1String("3306"))
        return false;
    bool resultado = false;
    vb::StepRunner run([](const vb::VbError& e) {
        if (e.number() == ado::err::ObjectClosed)
            return vb::StepIgnore;
        return ReportaError(e, 5, QStringLiteral("Conexion Base Remota"));
    });
    run([&] {
        // The previous remote connection is closed first, as the same object is about to be given
        // a new server and database.
        if (gDBRemota().gOpenFlag)
            gDBRemota().gCnn.Close();
    });
    if (!run.active())
        return false;

    if (Servidor.isEmpty()) {
        const DefectosGrupoRemoto def = LeeDefectosGrupoRemoto();
        // The second set is tried only if the first leaves the connection closed. This branch
        // never touches the terminal register, whatever Codigo holds.
        for (int juego = 1; juego <= 2 && run.active(); ++juego) {
            const Juego k = clavesDelJuego(juego);
            Juego v;
            // Reading the settings and opening are separate steps, so repeating a failed opening
            // uses the values already read and does not write defaults again.
            run([&] {
                v.servidor = CfgZK(k.servidor);
                // Only the first set is moved off retired hosts. The replacement is stored at
                // once, so the next run reads the new server: with the default list, a stored
                // "grupoviejo" becomes Servidor1.
                if (juego == 1)
                    for (const QString& viejo : def.retirados)
                        if (v.servidor.compare(viejo, Qt::CaseInsensitive) == 0) {
                            v.servidor = def.servidor1;
                            GrabaCfgZK(k.servidor, textosql::Trim(v.servidor), QString(), false, kGrupoDatos);
                        }
                if (textosql::Trim(v.servidor).isEmpty())
                    v.servidor = valorODefecto(k.servidor, juego == 1 ? def.servidor1 : def.servidor2);
                v.base = valorODefecto(k.base, def.base);
                v.login = valorODefecto(k.login, def.base);
                v.clave = valorODefecto(k.clave, def.base);
            });
            run([&] { abreRemota(v.servidor, v.base, v.login, v.clave); });
            // The global group settings are written only after a set has opened, so they describe
            // the server that answered and not the last one tried.
            if (run.active() && gDBRemota().gOpenFlag) {
                run([&] {
                    ajustaAbierta();
                    ModGlobal& g = gGlobal();
                    g.gServidorGrupo = v.servidor;
                    g.gBaseGrupo = v.base;
                    g.gUsuarioGrupo = v.login;
                    g.gClaveGrupo = v.clave;
                    resultado = true;
                });
                return resultado && run.ok();
            }
        }
        return false;
    }

    run([&] { abreRemota(Servidor, Base, Login, Clave); });
    // A lock has to be recognised before the code below marks the terminal as disconnected; other
    // failures to open go on to that part.
    if (!run.active() || (!gDBRemota().gOpenFlag && BloqueoAlAbrir(gDBRemota())))
        return false;
    // An empty code is not formatted, so that it keeps meaning that there is no terminal to mark.
    const QString codigo = Codigo.isEmpty() ? QString() : gUtiles().FormatoCodigo(Codigo);
    if (gDBRemota().gOpenFlag) {
        run([&] { ajustaAbierta(); });
        run([&] {
            if (!codigo.isEmpty())
                gDB().EjecutaConsultaSQL(sentenciaRegistro(QStringLiteral("CONECTADO = 1"), codigo));
            // Set after the update, in the same step, so an error in the register leaves it false
            // even though the connection is open.
            resultado = true;
        });
        return resultado && run.ok();
    }
    if (codigo.isEmpty())
        return false;
    run([&] {
        gDB().EjecutaConsultaSQL(sentenciaRegistro(
            QStringLiteral("CONECTADO = 0, ULTIMA_DETECCION = ") + replicacion::LiteralFecha(FechaServidor()), codigo));
    });
    // A step apart from the disconnection mark, so repeating this one does not write a new
    // detection time. The lists are tried in order and the first match wins: a program in both
    // clientes and articulos marks only customers and suppliers.
    run([&] {
        const ProgramasPendientes& p = programas();
        if (esPrograma(p.clientes))
            gDB().EjecutaConsultaSQL(sentenciaRegistro(QStringLiteral("PEND_CLIENTES= 1, PEND_PROVEEDORES = 1"), codigo));
        else if (esPrograma(p.tablas))
            gDB().EjecutaConsultaSQL(sentenciaRegistro(QStringLiteral("PEND_TABLAS = 1"), codigo));
        else if (esPrograma(p.articulos))
            gDB().EjecutaConsultaSQL(sentenciaRegistro(QStringLiteral("PEND_ARTICULOS = 1,PEND_PRECIOS = 1"), codigo));
    });
    return false;
}

// Saves the previous table while setting the new one, so these objects can nest: with "A" outside
// and "B" inside, "A" is back when the inner one ends. They must therefore be destroyed in reverse
// order of creation, as local variables are.
TablaDeLaCopia::TablaDeLaCopia(const QString& tabla) : anterior_(std::exchange(tablaDeLaCopia(), tabla)) {}

TablaDeLaCopia::~TablaDeLaCopia() { tablaDeLaCopia() = anterior_; }

void VerificaDestinoAlAbrir(DB_Dll& db, const QString& tabla)
{
    // The connection is captured by reference and must still exist when it opens; the table is
    // copied, so a later change of the shared one does not alter this check.
    db.AlAbrirConexion([&db, tabla] {
        // Run again after it failed (the data layer's Retry, with the
        // server or database the user gave): the connection it closed opens
        // again first.
        if (db.gCnn.State() != ado::adStateOpen)
            db.gCnn.Open(db.gConnString, QString(), QString(), -1);
        const std::optional<vb::ErrInfo> rechazo = noRecibeCopia(db, tabla);
        if (!rechazo)
            return;
        try {
            db.gCnn.Close();
        } catch (const vb::VbError&) {
            // closed either way
        }
        // Cleared after the close, so that nothing left over stands ahead of the refusal:
        // errorAlAbrir reads only the first entry. The throw then makes the opening fail.
        db.gCnn.errors().Clear();
        ado::appendError(db.gCnn.errors(), *rechazo);
        throw vb::VbError(*rechazo);
    });
}

std::optional<vb::VbError> BloqueoAlAbrir(const DB_Dll& db) { return errorAlAbrir(db, ado::kLockTimeoutNative); }

std::optional<vb::VbError> TablaFaltanteAlAbrir(const DB_Dll& db)
{
    // Without a copy under way there is no table to be missing, so a 208 from some other cause is
    // not reported as one.
    if (tablaDeLaCopia().isEmpty())
        return std::nullopt;
    return errorAlAbrir(db, kTablaFaltanteNativo);
}

void ConexionGrupo(QString& Servidor, QString& Base, QString& Usuario)
{
    // Only a truly empty argument is filled from the settings; a text of blanks is kept as given.
    if (Servidor.isEmpty())
        Servidor = Cfg(QStringLiteral("GRP_Server"));
    if (Base.isEmpty())
        Base = Cfg(QStringLiteral("GRP_Base"));
    if (Usuario.isEmpty())
        Usuario = Cfg(QStringLiteral("GRP_User"));
    DB_Dll& d = gDBDestino();
    if (d.gOpenFlag) {
        try {
            d.gCnn.Close();
        } catch (const vb::VbError&) {
            // already closed (a lost connection): nothing to close
        }
    }
    // Only the port is cut, unlike in HostDeServidor: "tcp/pos1:1433" becomes "tcp/pos1". The
    // caller's Servidor keeps its full text.
    const qsizetype dosPuntos = Servidor.indexOf(QLatin1Char(':'));
    d.gServidor = dosPuntos >= 0 ? Servidor.left(dosPuntos) : Servidor;
    d.gDBName = Base;
    d.gUsuario = Base;
    d.gUserPassWord = Base;
    // No table is passed, so this check refuses only an empty or foreign file.
    VerificaDestinoAlAbrir(d);
    // No administrator check: it would read the signed-in user's row of
    // TA_USUARIOS in the group database, which the copy does not need (it
    // writes only the copied table) and which a group database may not have
    // (the read failing would refuse the connection). Without it the
    // connection counts as an administrator's: the copy's statements reach
    // the group database's tables as written, never the SS_ synonyms.
    d.OpenServerADODB(false, ado::adUseClient, QString(), false, true);
}
