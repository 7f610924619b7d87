/*
 * Opens database connections, runs statements, looks up values, reads the catalogue and writes SQL
 * literals. Four DB_Dll instances are made when first asked for, and several routines read errors
 * and names from the main one, gDB(), even when another instance works. Routines hand
 * pasos::Ejecuta a list of steps and a handler whose answer says whether to repeat, start over or
 * leave. Lost connections pass through EvaluaConexionPerdida or ReglaNativo11, which reopen before
 * a step is repeated; when a transaction went with the connection, the failure is left to the
 * routine that owned it.
 */
#include "data/DB_Dll.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <optional>
#include <utility>

#include "data/LoginFormHost.h"
#include "data/Pasos.h"
#include "data/RegistroZkErr.h"
#include "data/Auditoria.h"
#include "data/ScriptTransaccional.h"
#include "data/frmReconectar.h"
#include "data/TextoSql.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/Engine.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsDialogo.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/TextoAMostrar.h"

using namespace textosql;
using pasos::Accion;
using pasos::AccionDeRespuesta;

namespace {

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

// A quoted text literal: the apostrophes inside are doubled, so the value
// neither ends the literal nor changes the statement.
QString Comillas(const QString& v)
{
    return u'\'' + ComillasSql(v) + u'\'';
}

// The value type of the lookups ("8" and 8 are the same); -1 when absent or unreadable.
int TipoDato(const QVariant& t)
{
    // The type may arrive as a number or as its text: "8" gives 8, while "abc" or a null gives -1,
    // which is in none of the type lists below.
    if (!t.isValid() || t.isNull())
        return -1;
    bool ok = false;
    const int v = Trim(t.toString()).toInt(&ok);
    return ok ? v : -1;
}

// For these types the lookups rewrite the searched value through Val and NumeroSql. Other numeric
// codes, such as 2 or 131, take the last branch there and go into the statement as the caller
// wrote them.
bool EsNumerico(int tipo) { return tipo == 3 || tipo == 5 || tipo == 4; }

// The number a value reads as: numbers as they are (never through their
// regional text, whose decimal comma would cut them), texts from their start.
double NumeroDe(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toDouble();
    default:
        return Val(TextoDe(v));
    }
}


QString NombreEjecutable()
{
    const QString n = QCoreApplication::applicationName();
    return n.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() : n;
}

// Pending events run inside this call, so another database operation may start and finish before
// it returns; mPreguntaEnPantalla exists for that case.
void DejaPasarMensajes()
{
    vb::DoEvents();
}

} // namespace

// ------------------------------------------------------------ shared state

EntornoDatos& gEntornoDatos()
{
    static EntornoDatos e;
    return e;
}

namespace {
std::unique_ptr<DB_Dll> sDB, sDBZK, sDBRemota, sDBConsultas;
LoginFormHost* sLoginHost = nullptr;

// References handed out die with LiberaGDB or ReiniciaInstanciasDB; the next call builds a new,
// default-constructed object, so callers should ask again instead of keeping the reference.
DB_Dll& instancia(std::unique_ptr<DB_Dll>& p)
{
    if (!p)
        p = std::make_unique<DB_Dll>();
    return *p;
}

QString UsuarioLogeado()
{
    auto& f = gEntornoDatos().usuarioLogeado;
    return f ? f() : QString();
}
} // namespace

DB_Dll& gDB() { return instancia(sDB); }
DB_Dll& gDBZK() { return instancia(sDBZK); }
DB_Dll& gDBRemota() { return instancia(sDBRemota); }
DB_Dll& gDBConsultas() { return instancia(sDBConsultas); }
void LiberaGDB() { sDB.reset(); }
void ReiniciaInstanciasDB()
{
    sDB.reset();
    sDBZK.reset();
    sDBRemota.reset();
    sDBConsultas.reset();
}

// The host is a plain pointer and is not owned: whoever sets it keeps it alive while it is set.
// With none set, PideParametros behaves as if the user had cancelled.
void setLoginFormHost(LoginFormHost* host) { sLoginHost = host; }
LoginFormHost* loginFormHost() { return sLoginHost; }

// ------------------------------------------------------------ the class

DB_Dll::DB_Dll() = default;
DB_Dll::~DB_Dll() = default;

ClsDialogo& DB_Dll::CmdDlg()
{
    if (!mCmdDlg)
        mCmdDlg = std::make_unique<ClsDialogo>();
    return *mCmdDlg;
}

ClsUtiles& DB_Dll::Utiles()
{
    if (!mUtiles)
        mUtiles = std::make_unique<ClsUtiles>();
    return *mUtiles;
}

// ------------------------------------------------------------ opening

QString DB_Dll::ArmaCadenaServidor()
{
    // A "#" in the server name marks an Oracle connection. The server name itself is then left out
    // of the string: the data source is gDBName.
    if (gServidor.contains(u'#')) {
        return QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + ado::quoteConnectionValue(gDBName)
               + QStringLiteral(";User Id=") + ado::quoteConnectionValue(gUsuario) + QStringLiteral(";Password=")
               + ado::quoteConnectionValue(gUserPassWord) + QStringLiteral(";");
    }
    QString s = QStringLiteral("PROVIDER=") + pSQLOLEDB() + QStringLiteral(";") + QStringLiteral("Server=")
                + ado::quoteConnectionValue(gServidor) + QStringLiteral(";") + QStringLiteral("Database =") + ado::quoteConnectionValue(gDBName)
                + QStringLiteral(";") + QStringLiteral("UId=") + ado::quoteConnectionValue(gUsuario) + QStringLiteral(";")
                + QStringLiteral("Pwd=") + ado::quoteConnectionValue(gUserPassWord) + QStringLiteral(";");
    if (!Contiene(s, QStringLiteral("Connect Timeout=")))
        s += QStringLiteral("Connect Timeout=5;");
    s += gExtended;
    return s;
}

// Seeds the login window with the current values and takes them back on acceptance; a refusal
// leaves name, server, user and password as they were. The answer is gOpenFlag itself, so a
// refusal also marks the connection as not open.
bool DB_Dll::PideParametros()
{
    DatosLogin datos;
    datos.TxtDbName = gDBName;
    datos.TxtServidor = gServidor;
    datos.TxtUserId = UsuarioLogeado();
    datos.TxtUserPassword = gEntornoDatos().claveUsuario ? gEntornoDatos().claveUsuario() : QString();
    datos.CboPlataformaDB = 0;
    LoginFormHost* host = loginFormHost();
    const bool aceptar = host && host->PideConexion(datos);
    if (aceptar) {
        gOpenFlag = true;
        gDBName = datos.TxtDbName;
        gServidor = datos.TxtServidor;
        // Logins of the suite are the database name, with the name as password.
        gUsuario = datos.TxtDbName;
        gUserPassWord = datos.TxtDbName;
        // The platform choice ends up in the server name: "SRV" becomes "#SRV" for Oracle, and
        // that mark is what ArmaCadenaServidor looks at when the string is built afterwards.
        if (datos.CboPlataformaDB > 0) {
            gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
            if (!gServidor.contains(u'#'))
                gServidor = u'#' + gServidor;
        } else {
            gProveedor = gDB().pSQLOLEDB();
        }
    } else {
        gOpenFlag = false;
    }
    return gOpenFlag;
}

// Opens gCnn and works out gEsAdmin. The steps choose the connection string, ask for the login if
// wanted, open, run the one-time hook and then check the signed-in user. A failed opening is told
// through gOpenFlag, not by a VbError; with MuestraError false it ends without a question, and the
// user's row is not read.
void DB_Dll::OpenServerADODB(bool PideParametrosSQL, long lCursor, const QString& ConnString, bool ValidaAdmin,
                             bool MuestraError)
{
    bool repetido3705 = false;
    // Taken out of the member at once, so the hook serves this opening alone; the local copy still
    // runs again if the user asks to retry.
    const std::function<void()> alAbrir = std::exchange(alAbrir_, nullptr);
    // The step after the opening refused what it opened (it says why).
    bool rechazadaAlAbrir = false;
    // The signed-in user's row could not be read: what was opened is
    // refused, in the read's own words, and closed; tried again, the
    // connection opens anew from the opening.
    bool usuarioIlegible = false;
    bool reabrir = false;
    // For a failure that says the connection is already open: close it and repeat the step.
    // repetido3705 limits this to one time per call, since a connection that stayed open would
    // otherwise loop here.
    auto cerrarYRepetir = [&]() {
        repetido3705 = true;
        try {
            gCnn.Close();
        } catch (const vb::VbError&) {
        }
        return Accion::Repetir;
    };

    // The timeout is set before Open because ADO does not let it change on an open connection.
    // gOpenFlag starts as true and is taken back by the handler or by a cancelled login.
    pasos::Ejecuta(
        {
            [&] { gOpenFlag = true; },
            [&] {
                if (gProveedor.isEmpty())
                    gProveedor = QStringLiteral("SQLOLEDB");
            },
            [&] {
                // A string given by the caller wins over the one built from the fields. On a
                // restart after an unreadable user row gConnString is kept, since the handler may
                // just have rebuilt it from a new login.
                if (!reabrir)
                    gConnString = Trim(ConnString).isEmpty() ? ArmaCadenaServidor() : ConnString;
            },
            [&] {
                if (PideParametrosSQL && !reabrir) {
                    if (!PideParametros())
                        throw pasos::FinRutina();
                    gConnString = ArmaCadenaServidor();
                }
            },
            [&] { gCnn.setConnectionTimeout(3); },
            [&] { gCnn.setCursorLocation(int(lCursor)); },
            [&] { gCnn.Open(gConnString, QString(), QString(), -1); },
            [&] {
                if (!alAbrir)
                    return;
                // Raised before the call and lowered after it, so it stays true when the hook
                // throws; the handler then shows the hook's own message instead of the login
                // advice.
                rechazadaAlAbrir = true;
                alAbrir();
                rechazadaAlAbrir = false;
            },
            [&] {
                // Without validation the routine ends at this point: gEsAdmin is set, and neither
                // the default database nor the users table is touched.
                if (!ValidaAdmin) {
                    gEsAdmin = true;
                    throw pasos::FinRutina();
                }
                if (Trim(gDBName).isEmpty())
                    throw pasos::FinRutina();
                gCnn.setDefaultDatabase(gDBName);
            },
            [&] {
                if (!gDB().ExisteTablaDB(QStringLiteral("TA_USUARIOS")))
                    return;
                if (!MuestraError) {
                    gEsAdmin = true;
                    return;
                }
                std::optional<vb::ErrInfo> falla;
                QVariant v;
                {
                    // While this pointer is set, AbrirRecordset stores a failure it could not
                    // settle in falla instead of showing a box. The guard puts the former pointer
                    // back on leaving the block, by exception too.
                    const QScopedValueRollback<std::optional<vb::ErrInfo>*> lectura(mFallaLecturaApertura, &falla);
                    v = DatosTabla(QStringLiteral("ta_usuarios"), UsuarioLogeado(), QStringLiteral("Administrador"),
                                   QStringLiteral("nombre"), 8, QString(), true, false);
                }
                if (falla) {
                    usuarioIlegible = true;
                    try {
                        gCnn.Close();
                    } catch (const vb::VbError&) {
                        // closed either way
                    }
                    // The handler reads Item(0) of this collection, so it is emptied after the
                    // Close and given the failure of the read as its first entry.
                    gCnn.errors().Clear();
                    ado::appendError(gCnn.errors(), *falla);
                    throw vb::VbError(*falla);
                }
                // The column has to read as exactly 1: "1" makes an administrator, while "0" or a
                // missing row, which comes back as empty text, gives false.
                gEsAdmin = NumeroDe(v) == 1;
            },
        },
        [&](const vb::VbError& e) {
            if (!MuestraError) {
                if (e.number() == ado::err::ObjectOpen && !repetido3705)
                    return cerrarYRepetir();
                gOpenFlag = false;
                return Accion::Salir;
            }
            const ado::Errors& errs = gCnn.errors();
            if (errs.Count() > 0) {
                const ado::Error& p = errs.Item(0);
                // Another program holds the data, what was opened is refused
                // (a file that is no shop), or the embedded engine could not
                // open the database (nothing readable at its name, a file that
                // is no database or is damaged): neither the login nor the
                // server is wrong (the embedded engine has no login and no
                // instance), and the failure's own message says what is,
                // naming the file. Held data is tried again as it was; for any
                // other failure the user is asked for another database.
                const bool enUso = p.NativeError == ado::kLockTimeoutNative;
                const bool embebida = ado::isEmbeddedServer(ado::parseConnectionString(gConnString));
                const QString pregunta = QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
                const QString texto =
                    enUso || rechazadaAlAbrir || usuarioIlegible || embebida
                        ? vb::textoAMostrar(p.Description) + CRLF + CRLF + pregunta
                        : QStringLiteral(" Estado de Sql: ") + p.SQLState + CR + QStringLiteral("Numero de Error: ")
                              + QString::number(p.Number) + CR + QStringLiteral("Descripcion: ")
                              + vb::textoAMostrar(p.Description) + CR
                              + QStringLiteral("Codigo Nativo: ") + QString::number(p.NativeError) + CR + CRLF
                              + QStringLiteral("Nombre de Proceso: ") + NombreEjecutable() + CR + CRLF + CRLF
                              + QStringLiteral("1. Verifique el Usuario, contraseña y base de datos") + CRLF
                              + QStringLiteral("2. Verifique el nombre del servidor, quizas necesite agregarle el "
                                               "nombre de la instancia, por ejemplo : ")
                              + vb::textoAMostrar(gDB().gServidor) + QStringLiteral("\\KELOVAR") + CRLF
                              + QStringLiteral("3. Verifique si el inicio de sesion para el usuario ")
                              + vb::textoAMostrar(gDB().gUsuario)
                              + QStringLiteral(" existe") + CRLF + CRLF + CRLF + pregunta;
                const int r = prompt::MsgBox(texto, prompt::vbYesNo + prompt::vbCritical,
                                             QStringLiteral(" Error de Conexion a Base de Datos"));
                if (r == prompt::vbYes) {
                    gCnn.errors().Clear();
                    // If the user's row failed, the connection was closed, so repeating the failed
                    // step would not be enough: the list starts over, with reabrir keeping the
                    // string. In the other cases the failed step alone is repeated. The exchange
                    // also resets the mark, so a later failure of another kind is not taken for
                    // this one.
                    const auto otraVez = [&] {
                        if (!std::exchange(usuarioIlegible, false))
                            return Accion::Repetir;
                        reabrir = true;
                        return Accion::DesdeElPrincipio;
                    };
                    // Data held by another program is tried again with the same login; the other
                    // cases ask for new parameters and rebuild the string first. Cancelling that
                    // question leaves gOpenFlag false, as PideParametros set it.
                    if (enUso)
                        return otraVez();
                    if (!PideParametros())
                        return Accion::Salir;
                    gConnString = ArmaCadenaServidor();
                    return otraVez();
                }
                gOpenFlag = false;
                return Accion::Salir;
            }
            if (e.number() == ado::err::ObjectOpen && !repetido3705)
                return cerrarYRepetir();
            prompt::MsgBox(vb::textoAMostrar(e.description()), prompt::vbOKOnly);
            // The flag never reports an open connection that is not there.
            gOpenFlag = gOpenFlag && gCnn.State() == ado::adStateOpen;
            return Accion::Salir;
        });
}

bool DB_Dll::ElegirArchivoAccess()
{
    ClsDialogo& dlg = CmdDlg();
    dlg.Titulo = QStringLiteral("Buscar Base de Datos");
    dlg.Filtro = QStringLiteral("Base de Datos de Microsoft Access |*.MDB");
    dlg.MostrarAbrir();
    gDBName = dlg.NombreArchivo;
    return !dlg.Cancelado;
}

// Opens a database file, or the string the caller gives. The handler can change the file or add a
// database password and then start the list over, so each pass builds the string again; adding to
// the former one would pile up password clauses. gConnString changes after a successful open, not
// before.
void DB_Dll::OpenLocalADODB(const QString& ConnString, const QString& CadenaID, const QString& CadenaPWD)
{
    QString clave;   // database-password clause added after the file asked for one
    QString cadena;
    pasos::Ejecuta(
        {
            [&] {
                if (Trim(gDBName).isEmpty() && !ElegirArchivoAccess())
                    throw pasos::FinRutina();
            },
            [&] {
                if (!ConnString.isEmpty())
                    cadena = ConnString;
                else
                    cadena = QStringLiteral("PROVIDER=") + gProveedor + QStringLiteral(";") + QStringLiteral("Data Source =")
                             + ado::quoteConnectionValue(gDBName) + QStringLiteral(";") + CadenaID + QStringLiteral("=")
                             + ado::quoteConnectionValue(gUsuario) + QStringLiteral(";") + CadenaPWD + QStringLiteral("=")
                             + ado::quoteConnectionValue(gUserPassWord) + QStringLiteral(";") + gExtended;
                cadena += clave;
            },
            [&] { gCnn.Open(cadena, QString(), QString(), -1); },
            [&] { gConnString = cadena; },
        },
        [&](const vb::VbError& e) {
            const ado::Errors& errs = gCnn.errors();
            if (errs.Count() > 0) {
                const QString estado = errs.Item(0).SQLState;
                if (estado == QLatin1String("3024") || estado == QLatin1String("3051") || estado == QLatin1String("3044")) {
                    if (!ElegirArchivoAccess())
                        return Accion::Salir;
                    return Accion::DesdeElPrincipio;
                }
                if (estado == QLatin1String("3031")) {
                    // Reads the setting as a yes for a non-empty text outside the listed words:
                    // "1" or "SI" takes the password from gUserPassWord, while "" or "NO" asks the
                    // user to type it.
                    const QString ignora = TextoDe(gIgnoraPassWord).trimmed().toUpper();
                    const bool si = !ignora.isEmpty() && ignora != QLatin1String("0") && ignora != QLatin1String("NO")
                                    && ignora != QLatin1String("FALSE") && ignora != QLatin1String("FALSO")
                                    && ignora != QLatin1String("N");
                    if (si) {
                        clave = QStringLiteral("Jet OLEDB:Database Password=") + ado::quoteConnectionValue(gUserPassWord)
                                + QStringLiteral(";");
                    } else {
                        const QString tecleado =
                            prompt::InputBox(QStringLiteral("ingrese el password:"), QStringLiteral("Password Access"));
                        clave = QStringLiteral(" Jet OLEDB:Database Password=") + ado::quoteConnectionValue(tecleado)
                                + QStringLiteral(";");
                    }
                    return Accion::DesdeElPrincipio;
                }
            }
            prompt::MsgBox(QString::number(e.number()) + QStringLiteral("  ") + vb::textoAMostrar(e.description()),
                           prompt::vbCritical + prompt::vbOKOnly);
            return Accion::Salir;
        });
}

// ------------------------------------------------------------ statements and recordsets

bool DB_Dll::AbrirRecordset(const QString& SentenciaSQL, ado::Recordset& LRCS, const ado::Connection* Conexionactiva,
                            long CursorType, long LockType, long Options, bool ConvOracle)
{
    // The rewriting done by SS_TSinonimos stays in this copy; callers of this overload do not see
    // it.
    QString copia = SentenciaSQL;
    return AbrirRecordset(copia, LRCS, Conexionactiva, CursorType, LockType, Options, ConvOracle);
}

namespace {
// FaltaDeMemoriaDeLaRutina: how many live, and the refusal a read kept for
// its routine.
int gCedeFaltaDeMemoria = 0;
std::optional<vb::ErrInfo> gFaltaDeMemoria;

// Memory refused to a read while a routine takes it: kept, not told.
bool GuardaFaltaDeMemoria(const vb::VbError& e)
{
    // The refusal is kept while a FaltaDeMemoriaDeLaRutina lives, if it has not been shown yet and
    // its number is the out-of-memory one. Otherwise false sends the failure down the normal path.
    if (gCedeFaltaDeMemoria <= 0 || e.wasReported() || e.number() != ado::outOfMemory().Number)
        return false;
    if (!gFaltaDeMemoria)
        gFaltaDeMemoria = e.info();
    return true;
}

// Throws the refusal kept by the read, for its routine to tell.
void LanzaFaltaDeMemoria()
{
    if (!gFaltaDeMemoria)
        return;
    // Copied and cleared before the throw, so that the next read does not throw the same refusal
    // again.
    const vb::ErrInfo falla = *gFaltaDeMemoria;
    gFaltaDeMemoria.reset();
    throw vb::VbError(falla);
}
} // namespace

// Objects of this type may nest. The counter drops an old refusal when the outermost one begins
// and again when it ends; the inner ones leave what is kept alone.
DB_Dll::FaltaDeMemoriaDeLaRutina::FaltaDeMemoriaDeLaRutina()
{
    if (gCedeFaltaDeMemoria++ == 0)
        gFaltaDeMemoria.reset();
}

DB_Dll::FaltaDeMemoriaDeLaRutina::~FaltaDeMemoriaDeLaRutina()
{
    if (--gCedeFaltaDeMemoria == 0)
        gFaltaDeMemoria.reset();
}

// Opens the statement on Conexionactiva, or on gCnn when that is null, and returns whether the
// recordset ended open. The statement is rewritten in the caller's variable. A failure is tried in
// a fixed order: memory kept for the routine, lost connection, the silent read of OpenServerADODB,
// and last the box of AvisaError.
bool DB_Dll::AbrirRecordset(QString& SentenciaSQL, ado::Recordset& LRCS, const ado::Connection* Conexionactiva,
                            long CursorType, long LockType, long Options, bool ConvOracle)
{
    QString sentencia;
    short repeticiones = 0;
    // The close comes first because ADO refuses a new cursor location on an open recordset.
    pasos::Ejecuta(
        {
            [&] { CierraRecordset(LRCS); },
            [&] { LRCS.setCursorLocation(ado::adUseClient); },
            [&] { SentenciaSQL = SS_TSinonimos(SentenciaSQL); },
            [&] {
                if (!AsegurarConexion())
                    throw vb::VbError(vb::hresult(0x80040001), QStringLiteral("No hay conexión con la base de datos."));
            },
            [&] {
                // The position counts from 1 and is 0 when the word is missing. The dialect is
                // applied when the word stands somewhere after the first character and the caller
                // has left ConvOracle on.
                if (PosicionOracle() > 1 && ConvOracle)
                    sentencia = ORACLE_Dicc(SentenciaSQL);
                else
                    sentencia = SentenciaSQL;
            },
            [&] {
                LRCS.Open(sentencia, Conexionactiva ? *Conexionactiva : gCnn, int(CursorType), int(LockType), Options);
            },
            [&] { DejaPasarMensajes(); },
        },
        [&](const vb::VbError& e) {
            if (GuardaFaltaDeMemoria(e))
                return Accion::Salir;
            // The values are those of EvaluaConexionPerdida: 1 repeats the failed step on the
            // reopened connection, 2 closes the program, 3 leaves the failure in gCnn.errors() for
            // the routine that owned the lost transaction, and 0 goes on to the code after the
            // switch.
            switch (EvaluaConexionPerdida(e, mIntentosAbrirRecordset, repeticiones, QStringLiteral("AbrirRecordset"))) {
            case 1:
                return Accion::Repetir;
            case 2:
                prompt::EndProgram();
            case 3:
                DejaErrorParaLaRutina(e);
                return Accion::Salir;
            default:
                break;
            }
            // OpenServerADODB is reading the user's row and will tell the failure itself, so it is
            // stored and no box appears here.
            if (mFallaLecturaApertura) {
                DejaErrorParaLaRutina(e);
                *mFallaLecturaApertura = e.info();
                return Accion::Salir;
            }
            const int r = Utiles().AvisaError(e, QVariant(), QStringLiteral("AbrirRecordset"));
            return AccionDeRespuesta(r);
        });
    // A refusal kept by the handler is thrown once the step list has ended, so the caller gets an
    // exception and not just a closed recordset.
    LanzaFaltaDeMemoria();
    return LRCS.State() != ado::adStateClosed;
}

int DB_Dll::PosicionOracle() const
{
    const QString cadena = gCnn.ConnectionString();
    // The last string and its answer are kept, so the search runs again when the connection string
    // changes and not for each statement.
    if (posicionOracle_ < 0 || cadena != cadenaOracle_) {
        cadenaOracle_ = cadena;
        posicionOracle_ = InStr(cadena, QStringLiteral("ORACLE"));
    }
    return posicionOracle_;
}

void DB_Dll::CierraRecordset(ado::Recordset& LrcsTemp)
{
    pasos::Ejecuta(
        {
            [&] {
                if (LrcsTemp.State() != ado::adStateClosed)
                    LrcsTemp.Close();
            },
        },
        [&](const vb::VbError& e) {
            if (e.number() == ado::err::NotAllowedInContext) {
                // An edit is pending: drop it and close, whatever happens there.
                try {
                    LrcsTemp.CancelUpdate();
                } catch (const vb::VbError&) {
                }
                try {
                    if (LrcsTemp.State() != ado::adStateClosed)
                        LrcsTemp.Close();
                } catch (const vb::VbError&) {
                }
                return Accion::Salir;
            }
            const int r = TratamientoErrores(e, std::nullopt, QStringLiteral("CierraRecordset"));
            return AccionDeRespuesta(r);
        });
}

void DB_Dll::EjecutaConsultaSQL(const QString& SentenciaSQL, long* RecordsAffected, ado::Recordset* LRCS)
{
    QString copia = SentenciaSQL;
    EjecutaConsultaComun(false, copia, RecordsAffected, LRCS);
}

void DB_Dll::EjecutaConsultaSQL(QString& SentenciaSQL, long* RecordsAffected, ado::Recordset* LRCS)
{
    EjecutaConsultaComun(false, SentenciaSQL, RecordsAffected, LRCS);
}

void DB_Dll::EjecutaConsultaRSQL(const QString& SentenciaSQL, long* RecordsAffected, ado::Recordset* LRCS)
{
    QString copia = SentenciaSQL;
    EjecutaConsultaComun(true, copia, RecordsAffected, LRCS);
}

void DB_Dll::EjecutaConsultaRSQL(QString& SentenciaSQL, long* RecordsAffected, ado::Recordset* LRCS)
{
    EjecutaConsultaComun(true, SentenciaSQL, RecordsAffected, LRCS);
}

// Common body of the four public forms; remota chooses whose error collection is read and how
// failures are treated. A failed statement does not leave as a VbError: on the main road it is
// left in gCnn.errors(), apart from native error 8152 outside a transaction, so a caller that
// needs the outcome has to look there.
void DB_Dll::EjecutaConsultaComun(bool remota, QString& SentenciaSQL, long* RecordsAffected, ado::Recordset* LRCS)
{
    long filasLocal = 0;
    long& filas = RecordsAffected ? *RecordsAffected : filasLocal;
    short intentos = 0;
    const QString admin = QStringLiteral("@Admin_");
    // A script that held a transaction is never repeated, also when a
    // failure left only its rest in SentenciaSQL.
    bool conTransaccion = false;
    // The test is on the text, so a script whose table name contains TRANS counts as well; that
    // errs towards not repeating.
    const auto tieneTrans = [&] { return conTransaccion || Contiene(SentenciaSQL, QStringLiteral("TRANS")); };
    const auto esOracle = [&] { return PosicionOracle() > 0; };
    // The connection whose errors are inspected: the main one, or the remote one.
    const auto errores = [&]() -> ado::Errors& { return (remota ? gDBRemota() : gDB()).gCnn.errors(); };

    pasos::Ejecuta(
        {
            [&] {
                // Scripts with both CREATE and DROP, and with neither DELETE nor the admin mark,
                // get their synonyms replaced. The rest lose the mark: "SELECT * FROM @Admin_T"
                // becomes "SELECT * FROM T".
                QString s = SentenciaSQL;
                const bool crea = Contiene(s, QStringLiteral("CREATE")) && Contiene(s, QStringLiteral("DROP"));
                if (!crea || Contiene(s, QStringLiteral("DELETE")) || Contiene(s, QStringLiteral("@ADMIN_")))
                    s = Reemplaza(s, admin, QString());
                else
                    s = SS_TSinonimos(s);
                SentenciaSQL = s;
            },
            [&] {
                if (remota && !esOracle() && !AsegurarConexion()) {
                    prompt::MsgBox(QStringLiteral("No hay conexión con el servidor. Intentá de nuevo en unos segundos."),
                                   prompt::vbExclamation + prompt::vbOKOnly);
                    throw pasos::FinRutina();
                }
            },
            [&] {
                if (esOracle()) {
                    // The road consumes the script; whether it held a
                    // transaction is known from the whole of it.
                    conTransaccion = conTransaccion || Contiene(SentenciaSQL, QStringLiteral("TRANS"));
                    EjecutaScriptOracle(SentenciaSQL, filas);
                } else {
                    ado::Recordset rs = gCnn.Execute(SentenciaSQL, &filas, -1);
                    if (LRCS)
                        *LRCS = rs;
                }
            },
            [&] {
                // A statement may succeed and still leave native error 8152 in the collection.
                // Outside a transaction it is cleared, so that callers who look there do not take
                // it for a failure.
                ado::Errors& errs = errores();
                if ((errs.Count() == 1 || errs.Count() == 2) && !tieneTrans() && errs.Item(0).NativeError == 8152)
                    errs.Clear();
            },
        },
        [&](const vb::VbError& e) {
            ado::Errors& errs = errores();
            // Remote statements are not repeated. The user sees a box unless the number is one of
            // the four listed or the script held a transaction; in those cases the routine ends
            // without a word.
            if (remota) {
                if (errs.Count() > 0 && !tieneTrans() && errs.Item(0).NativeError == 8152) {
                    errs.Clear();
                    return Accion::Salir;
                }
                const long n = e.number();
                if (n != ado::err::Unspecified && n != ado::err::CommandError && n != ado::err::NoSuchTable
                    && n != ado::err::IntegrityViolation && !tieneTrans())
                    prompt::MsgBox(vb::textoAMostrar(e.description()), prompt::vbCritical + prompt::vbOKOnly,
                                   QStringLiteral("Aviso al operador!!!"));
                return Accion::Salir;
            }
            // Every failure reaches the collection the callers read; a
            // connection that lost its transaction is not opened again.
            DejaErrorParaLaRutina(e);
            if (TransaccionPerdida())
                return Accion::Salir;
            if (errs.Count() > 0 && !tieneTrans()) {
                // Native error 11 goes to ReglaNativo11, which reopens the connection; intentos
                // lives for the whole call, so quick reopenings add up across repetitions. A
                // script with a transaction does not reach this point, because repeating it could
                // apply part of its work twice.
                const long nativo = errs.Item(0).NativeError;
                if (nativo == 11)
                    return ReglaNativo11(FormaNativo11::B, intentos) == Nativo11::Repetir ? Accion::Repetir
                                                                                           : Accion::Salir;
                if (nativo == 8152)
                    errs.Clear();
            }
            // Other provider errors stay in the collection for the caller.
            return Accion::Salir;
        });
}

// Returns whether gCnn is open at the end, opening it with gConnString if needed. It returns false
// at once when the connection is closed and a transaction was lost with it.
bool DB_Dll::AsegurarConexion()
{
    bool resultado = false;
    short repeticiones = 0;
    pasos::Ejecuta(
        {
            [&] {
                // Opened again behind the routine that owns the lost
                // transaction, the rest of its work would run in autocommit.
                if (gCnn.State() != ado::adStateOpen && TransaccionPerdida())
                    throw pasos::FinRutina();
                if (gCnn.State() != ado::adStateOpen)
                    gCnn.Open(gConnString, QString(), QString(), -1);
            },
            [&] {
                gOpenFlag = gCnn.State() == ado::adStateOpen;
                resultado = gOpenFlag;
            },
        },
        [&](const vb::VbError& e) {
            switch (EvaluaConexionPerdida(e, mIntentosAsegurarConexion, repeticiones,
                                          QStringLiteral("AsegurarConexion"))) {
            case 1:
                return Accion::Repetir;
            case 2:
                resultado = false;
                prompt::EndProgram();
            case 3:
                resultado = false;
                return Accion::Salir;
            default:
                break;
            }
            // A retry repeats the failed step; the other answers leave with false, which
            // AbrirRecordset turns into an error of its own.
            if (Utiles().AvisaError(e, QVariant(), QStringLiteral("AsegurarConexion")) == prompt::vbRetry)
                return Accion::Repetir;
            resultado = false;
            // The flag never reports an open connection that is not there.
            gOpenFlag = gCnn.State() == ado::adStateOpen;
            return Accion::Salir;
        });
    return resultado;
}

QString DB_Dll::FiltraSentencia(QString& sentencia)
{
    if (Contiene(sentencia, QStringLiteral("SET NOCOUNT")) || Contiene(sentencia, QStringLiteral("IF NOT EXIST")))
        sentencia = QString();
    return sentencia;
}

// Entries already in the collection are kept; the exception is copied in when there are none, so
// callers find at least one entry after a failure.
void DB_Dll::DejaErrorParaLaRutina(const vb::VbError& e)
{
    if (gCnn.errors().Count() > 0)
        return;
    ado::Error error;
    error.Number = e.info().Number;
    error.Description = e.info().Description;
    error.Source = e.info().Source;
    error.SQLState = e.info().SQLState;
    error.NativeError = e.info().NativeError;
    gCnn.errors().Append(error);
}

// ------------------------------------------------------------ lost connection

bool DB_Dll::ReintentaConectar()
{
    // Closes and opens gCnn once, without showing anything. A VbError becomes the answer false,
    // and gOpenFlag ends equal to the answer, which IntentaReconexion relies on.
    gOpenFlag = false;
    QString texto = gConnString;
    try {
        // A transaction lost with its session ends here, whether the
        // connection opens again or not: the routine that owned it is done
        // with it, and the reads after it open the connection again.
        if (gCnn.State() != ado::adStateClosed || gCnn.TransactionLost())
            gCnn.Close();
    } catch (const vb::VbError&) {
    }
    try {
        if (texto.isEmpty())
            texto = gCnn.ConnectionString();
        if (texto.isEmpty())
            return false;
        // The timeout is added to this copy, so gConnString keeps its own wording. The leading
        // semicolon closes a last clause that has none: "...;Pwd=x" becomes "...;Pwd=x;Connect
        // Timeout=5".
        if (!Contiene(texto, QStringLiteral("Connect Timeout=")))
            texto += QStringLiteral(";Connect Timeout=5");
        gCnn.setConnectionTimeout(5);
        gCnn.setCommandTimeout(10);
        gCnn.Open(texto, QString(), QString(), -1);
        gOpenFlag = gCnn.State() == ado::adStateOpen;
        return gOpenFlag;
    } catch (const vb::VbError&) {
        return false;
    }
}

// Builds an exception already marked as reported, so TratamientoErrores answers abort without a
// second box. It carries the first entry of the collection, or the closed-object error when the
// collection is empty.
vb::VbError LecturaInformada(const DB_Dll& db)
{
    const ado::Errors& errores = db.gCnn.errors();
    if (errores.Count() > 0) {
        const ado::Error& e = errores.Item(0);
        return vb::VbError::reported(vb::ErrInfo{e.Number, e.Description, e.Source, e.SQLState, e.NativeError});
    }
    return vb::VbError::reported(ado::objectClosed());
}

// Tells a lost connection from an ordinary failure. The unspecified error counts when its SQLState
// begins with 08, its native error is 11 or the connection is no longer open: "08S01" gives true,
// while "42000" on an open connection gives false. Numbers other than the three tested give false
// even with the connection closed.
bool EsConexionPerdida(const vb::ErrInfo& e, bool abierta)
{
    if (e.Number == ado::err::ObjectClosed || e.Number == ado::err::ConnectionRefused)
        return true;
    if (e.Number != ado::err::Unspecified)
        return false;
    return e.SQLState.startsWith(QLatin1String("08")) || e.NativeError == 11 || !abierta;
}

namespace {
// Clears the question-on-screen flag however the question ends.
struct Bandera {
    bool& b;
    explicit Bandera(bool& x) : b(x) { b = true; }
    ~Bandera() { b = false; }
};
} // namespace

// Decides what follows a failed step: 0 means the failure is not settled here, 1 that the
// connection is open again and the step may be repeated, 2 that the program should close, 3 that a
// transaction was lost. contador belongs to the object and carries over between operations;
// repeticiones belongs to one operation and stops it after kMaxRepeticiones reopenings.
int DB_Dll::EvaluaConexionPerdida(const vb::VbError& error, short& contador, short& repeticiones,
                                  const QString& rutina)
{
    // Inside a transaction a reopened session would go on in autocommit.
    if (TransaccionPerdida())
        return 3;
    if (!EsConexionPerdida(error.info(), gCnn.State() == ado::adStateOpen) || repeticiones >= kMaxRepeticiones)
        return 0;
    // One silent attempt is made per failure. From contador 0 a failed attempt leaves 1 and goes
    // on to the question; the next failure may try once more, leaving 2; after that the question
    // comes at once, until a reopening succeeds and sets 0.
    if (contador < 2) {
        ++contador;
        if (ReintentaConectar()) {
            contador = 0;
            ++repeticiones;
            return 1;
        }
    }
    // Another operation reached through the events let through while the
    // question is on screen does not ask a second time.
    if (mPreguntaEnPantalla)
        return 0;
    int respuesta = 0;
    {
        Bandera enPantalla(mPreguntaEnPantalla);
        respuesta = prompt::MsgBox(QStringLiteral("SE PERDIÓ LA CONEXION CON EL SERVIDOR. (") + vb::textoAMostrar(gDB().gServidor)
                                       + QStringLiteral(") ") + CRLF + CRLF
                                       + QStringLiteral("¿Querés que intentemos reconectar (Sí) ") + CRLF
                                       + QStringLiteral("o cerrar la aplicación (No)?"),
                                   prompt::vbYesNo + prompt::vbCritical, QStringLiteral("Conexión a la base de datos"));
    }
    if (respuesta != prompt::vbYes)
        return 2;
    if (IntentaReconexion(10, rutina)) {
        contador = 0;
        ++repeticiones;
        return 1;
    }
    return 2;
}

// Shows the reconnection window and tries until the connection opens or the user cancels. A round
// in which the attempts fail is followed by another of ten, with the window's flags reset;
// Reintentar cuts the round short and starts the next.
bool DB_Dll::IntentaReconexion(short intentos, const QString& rutina)
{
    // Failures inside the loop are part of it: they are passed over.
    const auto ignora = [](auto&& paso) {
        try {
            paso();
        } catch (const vb::VbError&) {
        }
    };
    bool exito = false;
    int n = intentos;
    for (;;) {
        frmReconectar& f = frmReconectar::instancia();
        f.Cancelar = false;
        f.Reintentar = false;
        f.lblMensaje->setText(QStringLiteral("Intentando reconectar con el servidor...") + CRLF + rutina);
        f.prgIntentos->setValue(0);
        f.repaint();
        f.show();
        f.repaint();
        DejaPasarMensajes();
        for (int i = 1; i <= n; ++i) {
            if (f.Cancelar || f.Reintentar)
                break;
            // With ten attempts the third sets the bar to 30. The retry button becomes available
            // on the last attempt of the round, when i equals n.
            f.prgIntentos->setValue(qRound(double(i) * 100.0 / double(n)));
            f.CmdReintentar->setEnabled(i == n);
            DejaPasarMensajes();
            bool abierta = false;
            ignora([&] { abierta = ReintentaConectar(); });
            if (abierta) {
                exito = true;
                break;
            }
            frmReconectar::espera(500);
            // Lets the clicks on the window arrive; the loop tests Cancelar and Reintentar at the
            // top of the next attempt.
            DejaPasarMensajes();
        }
        if (f.Cancelar || gOpenFlag) {
            frmReconectar::descarga();
            return exito;
        }
        f.prgIntentos->setValue(0);
        n = 10;
    }
}

// Returning from here means yes, and the callers simply try again; a no ends the program.
void DB_Dll::PreguntaNativo11()
{
    const QString texto = CRLF + CRLF + CRLF + QStringLiteral("Se perdio la conexion con la base de datos ")
                          + vb::textoAMostrar(gDB().gDBName) + CRLF + QStringLiteral(" Servidor ")
                          + vb::textoAMostrar(gDB().gServidor) + CRLF + CRLF
                          + QStringLiteral("Elija SI para reintentar conectarse") + CRLF
                          + QStringLiteral("Elija NO para cerrar la aplicacion") + CRLF + CRLF + CRLF;
    if (prompt::MsgBox(texto, prompt::vbYesNo + prompt::vbCritical, QStringLiteral("AVISO AL OPERADOR")) != prompt::vbYes)
        prompt::EndProgram();
}

// Reopens the connection after native error 11 and tells the caller whether to repeat its
// statement: Repetir allows it, Limite sends the caller on to its own treatment of the failure.
// Both forms keep trying until the connection is open again or the user ends the program from the
// question.
DB_Dll::Nativo11 DB_Dll::ReglaNativo11(FormaNativo11 forma, short& intentos)
{
    // Silent reopenings one after another, no window; the question only
    // when the server does not come back.
    const auto contado = [&] {
        // With intentos at 0 the first and second reopenings give Repetir and the third gives
        // Limite, which ends a series where the connection opens and drops again.
        ++intentos;
        return intentos < 3 ? Nativo11::Repetir : Nativo11::Limite;
    };
    if (ReintentaConectar())
        return contado();
    if (forma == FormaNativo11::A) {
        for (;;) {
            if (ReintentaConectar())
                return contado();
            PreguntaNativo11();
        }
    }
    for (;;) {
        // From 0, form B makes three attempts before the question. intentos is not set back, so
        // after a yes the inner loop makes one attempt, takes it from 3 to 4 and asks again.
        do {
            if (ReintentaConectar())
                return Nativo11::Repetir;
            ++intentos;
        } while (intentos < 3);
        PreguntaNativo11();
    }
}

// Shows an error, logs it with the answer and returns the button pressed, which callers pass to
// AccionDeRespuesta. An exception marked as reported gives abort without a box, and number 0
// returns 0 with neither box nor log.
int DB_Dll::TratamientoErrores(const vb::VbError& CodErr, std::optional<int> Botones, const QVariant& Rutina)
{
    if (CodErr.wasReported())
        return prompt::vbAbort;   // shown already
    const vb::ErrInfo e = CodErr.info();
    const QString mensaje = zkerr::Mensaje(e);
    const QString rutina = zkerr::ParteRutina(Rutina);
    const QString titulo = vb::textoAMostrar(e.Source) + rutina + QStringLiteral(" Aviso al operador!!! - 5 ");
    const int estilo = Botones.value_or(prompt::vbAbortRetryIgnore + prompt::vbCritical);
    if (e.Number == 0)
        return 0;
    const int respuesta = prompt::MsgBox(mensaje, estilo, titulo);
    // The log is opened after the box, only for a real error.
    zkerr::Log::DelAcceso(gLogErr, vb::App::Path())
        .Escribe(zkerr::Linea(zkerr::Ahora(), rutina, mensaje, QStringLiteral(" Respondió : "),
                              zkerr::PalabraRespuesta(respuesta, true)));
    return respuesta;
}

// ------------------------------------------------------------ row lookups

bool DB_Dll::ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                           ado::Recordset* LRCS, const QVariant& Tipodato, const QString& Condicion, bool SoloLectura)
{
    return ExisteEnTablaComun(false, Tabla, ValorBuscado, Campo, LRCS, Tipodato, Condicion, SoloLectura);
}

bool DB_Dll::ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                             ado::Recordset* LRCS, const QVariant& Tipodato, const QString& Condicion,
                             bool SoloLectura)
{
    return ExisteEnTablaComun(true, Tabla, ValorBuscado, Campo, LRCS, Tipodato, Condicion, SoloLectura);
}

// Builds the SELECT, opens it and answers whether it has a first row. The st form works on the
// main connection, without TOP 1 and without synonym or dialect changes; the other uses this
// object's connection. The steps are pushed one by one because the list depends on st and on
// whether the caller wants the recordset.
bool DB_Dll::ExisteEnTablaComun(bool st, const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                                ado::Recordset* LRCS, const QVariant& Tipodato, const QString& Condicion,
                                bool SoloLectura)
{
    bool resultado = false;
    QString sentencia;
    ado::Recordset rs;
    short intentos = 0;
    ado::Connection& conexion = st ? gDB().gCnn : gCnn;

    std::vector<std::function<void()>> lista;
    lista.push_back([&] {
        const int tipo = TipoDato(Tipodato);
        const QString cabeza = st ? QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)   WHERE ")
                                  : QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE ");
        // A condition replaces the search by value: Campo, ValorBuscado and Tipodato are then not
        // used. WHERE is added unless the condition brings it with a space on both sides, so "A=1"
        // becomes "... WHERE A=1".
        if (!Condicion.isEmpty()) {
            const QString j = Contiene(Condicion, QStringLiteral(" WHERE ")) ? QStringLiteral(" ") : QStringLiteral(" WHERE ");
            sentencia = (st ? QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)  ")
                            : QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock) "))
                        + j + Condicion;
        } else if (tipo == 8) {
            // Text is compared trimmed on both sides, so " AB " finds a column holding "AB  "; the
            // st form compares the value as it is given.
            sentencia = st ? cabeza + Campo + QStringLiteral(" =") + Comillas(ValorBuscado)
                           : QStringLiteral("SELECT TOP 1  * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(")
                                 + Campo + QStringLiteral(")) =") + Comillas(Trim(ValorBuscado));
        } else if (tipo == 7) {
            sentencia = cabeza + Campo + QStringLiteral(" = ") + Trim(ValorBuscado) + QStringLiteral(" ");
        } else if (EsNumerico(tipo)) {
            sentencia = cabeza + Campo + QStringLiteral(" = ") + NumeroSql(Val(ValorBuscado));
        } else {
            sentencia = cabeza + Campo + QStringLiteral(" = ") + ValorBuscado;
        }
    });
    if (!st)
        lista.push_back([&] { sentencia = SS_TSinonimos(sentencia); });
    if (LRCS) {
        lista.push_back([&] {
            // The caller's recordset may still be open from an earlier search and is closed before
            // it is used again. It stays open on return, for the caller to read and close.
            if (LRCS->State() != ado::adStateClosed)
                LRCS->Close();
        });
        lista.push_back([&] {
            // With SoloLectura false the caller's own cursor and lock types are kept, so a
            // recordset prepared for editing stays editable.
            LRCS->Open(sentencia, conexion, SoloLectura ? ado::adOpenForwardOnly : LRCS->CursorType(),
                       SoloLectura ? ado::adLockReadOnly : LRCS->LockType(), -1);
        });
        lista.push_back([&] { resultado = !LRCS->Bof(); });
    } else {
        lista.push_back([&] {
            rs.Open(st ? sentencia : ORACLE_Dicc(sentencia), conexion, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
        });
        lista.push_back([&] { resultado = !rs.Bof(); });
        lista.push_back([&] { rs.Close(); });
    }

    pasos::Ejecuta(lista, [&](const vb::VbError& e) {
        // The transaction of the routine went with the connection: its failure.
        if (TransaccionPerdida())
            return Accion::Salir;
        const ado::Errors& errs = gDB().gCnn.errors();
        if (errs.Count() > 0 && errs.Item(0).NativeError == 11
            && ReglaNativo11(FormaNativo11::A, intentos) == Nativo11::Repetir)
            return Accion::Repetir;
        const int r = prompt::MsgBox(vb::textoAMostrar(e.description()), prompt::vbAbortRetryIgnore + prompt::vbCritical,
                                     QStringLiteral("Aviso al Operador"));
        return AccionDeRespuesta(r);
    });
    return resultado;
}

// Reads one field of the first matching row and returns it as text. No row gives an empty text and
// a failed read an invalid QVariant, so the two can be told apart as long as IgnoraError is false.
QVariant DB_Dll::DatosTabla(const QString& Tabla, const QString& ValorBuscado, const QString& CampoDevuelto,
                            const QString& Campo, const QVariant& Tipodato, const QString& Condicion, bool UsaTrim,
                            bool IgnoraError)
{
    QVariant resultado;
    QString sentencia;
    ado::Recordset rs;
    short intentos = 0;

    pasos::Ejecuta(
        {
            [&] {
                // The type may also be a quote, the sign SQLValue uses for text, and counts as 8.
                // With UsaTrim the value " X1 " on the field nombre gives WHERE
                // LTRIM(RTRIM(nombre)) ='X1'.
                const int tipo = Tipodato.toString() == QLatin1String("'") ? 8 : TipoDato(Tipodato);
                // Here Condicion narrows the search by value, joined with AND when it is not
                // blank; in ExisteEnTablaComun it replaces that search.
                const QString a = Trim(Condicion).isEmpty() ? QString() : QStringLiteral(" AND ");
                const QString cabeza = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE ");
                if (tipo == 8 && UsaTrim)
                    sentencia = cabeza + QStringLiteral("LTRIM(RTRIM(") + Campo + QStringLiteral(")) =")
                                + Comillas(Trim(ValorBuscado)) + QStringLiteral(" ") + a + Condicion;
                else if (tipo == 8)
                    sentencia = cabeza + Campo + QStringLiteral(" =") + Comillas(ValorBuscado) + QStringLiteral(" ") + a
                                + Condicion;
                else if (tipo == 7)
                    // The date goes as the caller wrote it, as the other lookups take it.
                    sentencia = cabeza + Campo + QStringLiteral(" = ") + Trim(ValorBuscado) + QStringLiteral(" ") + a
                                + Condicion;
                else if (EsNumerico(tipo))
                    sentencia = cabeza + Campo + QStringLiteral(" = ") + NumeroSql(Val(ValorBuscado)) + a + Condicion;
                else
                    sentencia = cabeza + Campo + QStringLiteral(" = ") + ValorBuscado + a + Condicion;
            },
            [&] {
                // An open that failed was reported there: no second box. It
                // leaves no value (the empty text when errors are ignored); a
                // closed connection leaves none either.
                const bool abierto =
                    AbrirRecordset(sentencia, rs, &gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
                if (!gOpenFlag || !abierto) {
                    resultado = gOpenFlag && IgnoraError ? QVariant(QString(QLatin1String(""))) : QVariant();
                    throw pasos::FinRutina();
                }
            },
            [&] {
                if (rs.Bof())
                    resultado = QString(QLatin1String(""));
                else
                    resultado = TextoDe(Utiles().SinNulo(rs(CampoDevuelto).Value()));
            },
            [&] {
                if (rs.State() != ado::adStateClosed)
                    rs.Close();
            },
        },
        [&](const vb::VbError& e) {
            // Comes before IgnoraError, which would turn a memory refusal into an empty text and
            // hide it from the routine waiting for it.
            if (GuardaFaltaDeMemoria(e))
                return Accion::Salir;
            if (IgnoraError) {
                resultado = QString(QLatin1String(""));
                return Accion::Salir;
            }
            if (TransaccionPerdida())
                return Accion::Salir;
            const ado::Errors& errs = gDB().gCnn.errors();
            if (errs.Count() > 0 && errs.Item(0).NativeError == 11
                && ReglaNativo11(FormaNativo11::B, intentos) == Nativo11::Repetir)
                return Accion::Repetir;
            const int r = prompt::MsgBox(vb::textoAMostrar(e.description()), prompt::vbAbortRetryIgnore + prompt::vbCritical,
                                         QStringLiteral("Aviso al Operador"));
            return AccionDeRespuesta(r);
        });
    LanzaFaltaDeMemoria();
    return resultado;
}

namespace {
// Highest or lowest value: no synonyms, no dialect, no trap.
QVariant ValorExtremo(DB_Dll& db, ClsUtiles& utiles, const QString& sentencia, const QString& columna, bool comoLeido)
{
    ado::Recordset rs;
    rs.Open(sentencia, db.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    QVariant resultado;
    if (!rs.Bof()) {
        rs.MoveFirst();
        // MAX and MIN give one row even for an empty table, holding a null, which is why the value
        // passes through SinNulo before it is read as a number. Text is read from its start: "12A"
        // gives 12.
        const QVariant v = utiles.SinNulo(rs(columna).Value());
        resultado = comoLeido ? v : QVariant(NumeroDe(v));
    }
    rs.Close();
    return resultado;
}

QString ParteWhere(const QVariant& condicion, bool recortada)
{
    if (!condicion.isValid() || condicion.isNull())
        return QString();
    const QString c = TextoDe(condicion);
    if (Trim(c).isEmpty())
        return QString();
    return QStringLiteral(" WHERE ") + (recortada ? Trim(c) : c);
}
} // namespace

// When the query is repeated, the added exclusion is written into the caller's Condicion, so that
// variable can come back changed.
QVariant DB_Dll::BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo,
                             QVariant* Condicion)
{
    return BuscaMaximoInterno(QueTabla, QueCampo, Tipo, Condicion, false);
}

QVariant DB_Dll::BuscaMaximoInterno(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo,
                                    QVariant* Condicion, bool repetido)
{
    const QString sentencia = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla
                              + ParteWhere(Condicion ? *Condicion : QVariant(), true);
    ado::Recordset rs;
    rs.Open(sentencia, gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    if (rs.Bof())
        return QVariant();
    rs.MoveFirst();
    const QVariant mayor = Utiles().SinNulo(rs(QStringLiteral("MAYOR")).Value());
    // Article codes that begin with "0" are not numbered ones: look again
    // without them. One repetition settles it; a second one could find
    // another such value in a column other than the code and never end.
    if (!repetido && QueTabla.compare(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive) == 0
        && Trim(TextoDe(mayor)).startsWith(u'0')) {
        // If MAX gives "0123" on V_MA_ARTICULOS, the query runs again with this exclusion, placed
        // after "and" when there was a condition. Without a Condicion the new one lives in nueva,
        // which outlasts the nested call.
        const QString exclusion = QStringLiteral("substring(ltrim(idarticulo),1,1)<>'0'");
        QVariant nueva;
        if (!Condicion || !Condicion->isValid() || Condicion->isNull() || TextoDe(*Condicion).isEmpty())
            nueva = QStringLiteral(" ") + exclusion;
        else
            nueva = TextoDe(*Condicion) + QStringLiteral(" and ") + exclusion;
        if (Condicion)
            *Condicion = nueva;
        rs.Close();
        return BuscaMaximoInterno(QueTabla, QueCampo, Tipo, Condicion ? Condicion : &nueva, true);
    }
    // Type 7 keeps the value as read, since a date would be lost in the conversion to a number.
    return TipoDato(Tipo) == 7 ? mayor : QVariant(NumeroDe(mayor));
}

QVariant DB_Dll::BuscaMinimo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo,
                             const QVariant& Condicion)
{
    Q_UNUSED(Tipo);
    return ValorExtremo(*this, Utiles(),
                        QStringLiteral("SELECT MIN(") + QueCampo + QStringLiteral(") AS MENOR FROM ") + QueTabla
                            + QStringLiteral("  with(nolock) ") + ParteWhere(Condicion, true),
                        QStringLiteral("MENOR"), false);
}

// Like BuscaMaximo, but without the second query for codes that begin with 0, without touching the
// caller's condition, and with that condition added untrimmed.
QVariant DB_Dll::BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo,
                                   const QVariant& Condicion)
{
    Q_UNUSED(Tipo);
    return ValorExtremo(*this, Utiles(),
                        QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla
                            + ParteWhere(Condicion, false),
                        QStringLiteral("MAYOR"), false);
}

// ------------------------------------------------------------ literals and column types

QVariant DB_Dll::SQLValue2(const QVariant& valor, const QString& Tipo) const
{
    return SQLValue(valor, Tipo);
}

// Turns a value into the text of an SQL literal. "@" is an amount, "'" a quoted text, and other
// kinds go as they are. A null gives the word NULL except for amounts, where it counts as 0, which
// is why amounts are handled first. "L'AGUA" with "'" gives 'L''AGUA'.
QVariant DB_Dll::SQLValue(const QVariant& valor, const QString& Tipo) const
{
    const bool nulo = !valor.isValid() || valor.isNull();
    if (Tipo == QLatin1String("@")) {
        const double monto = nulo ? 0.0 : const_cast<DB_Dll*>(this)->Utiles().TextoAMoneda(TextoDe(valor)).toDouble();
        return NumeroSql(monto);
    }
    if (nulo)
        return QStringLiteral("NULL");
    if (Tipo == QLatin1String("'"))
        return Comillas(TextoDe(valor));
    return TextoDe(valor);
}

namespace {
bool EnLista(const QVariant& q, std::initializer_list<int> numeros)
{
    const int t = TipoDato(q);
    for (int n : numeros)
        if (t == n)
            return true;
    return false;
}
} // namespace

// The lists of these five tests share no number, so a column type belongs to one kind at most, and
// the order in which ValorSqlSegunTipo asks does not matter.
bool DB_Dll::adodate(const QVariant& Qtype) const { return EnLista(Qtype, {7, 133, 137, 134, 135, 64}); }
bool DB_Dll::ADOText(const QVariant& Qtype) const { return EnLista(Qtype, {8, 201, 203, 200, 202, 130, 129}); }
bool DB_Dll::ADONumeric(const QVariant& Qtype) const
{
    return EnLista(Qtype, {20, 14, 5, 3, 131, 4, 2, 16, 21, 19, 18, 17});
}
bool DB_Dll::ADOCurrency(const QVariant& Qtype) const { return EnLista(Qtype, {6}); }
bool DB_Dll::ADOBoolean(const QVariant& Qtype) const { return EnLista(Qtype, {11}); }
// The result fits the Tipo of SQLValue: a quote for dates and texts, and an empty text that leaves
// other values unquoted.
QString DB_Dll::ADOComilla(const QVariant& Qtype) const
{
    return adodate(Qtype) || ADOText(Qtype) ? QStringLiteral("'") : QString();
}

// ------------------------------------------------------------ object names and schema

void DB_Dll::QConsulta(const QString&, const QVariant&, const QString&, const QString&, const QString&, const QVariant&)
{
}

void DB_Dll::QGridConsulta(const QString&, const QString&, const QString&, const QVariant&, const QVariant&) {}

// Splits a name at its dot: "dbo.CLIENTES" gives "dbo" for part 0 and "CLIENTES" for other parts.
// With two dots rnPart is not looked at: "BASE.dbo.CLIENTES" loses its first piece, in the
// caller's variable too, and gives "dbo.CLIENTES".
QString DB_Dll::stSTF(QString& rsName, short rnPart)
{
    const int punto = InStr(rsName, QStringLiteral("."));
    if (punto == 0)
        return rsName;
    if (InStr(punto + 1, rsName, QStringLiteral(".")) > 0) {
        StripOwner(rsName);
        return rsName;
    }
    return rnPart == 0 ? Left(rsName, punto - 1) : Mid(rsName, punto + 1);
}

QString DB_Dll::AddBrackets(const QString& rObjName) const
{
    if (rObjName.contains(u' ') && !rObjName.startsWith(u'['))
        return u'[' + rObjName + u']';
    return rObjName;
}

// Expects a space before the arrow: in "TABLA -> X" the arrow is at position 7, counted from 1,
// and the first 5 characters remain.
QString DB_Dll::StripConnect(const QString& rsTblName) const
{
    const int p = InStr(rsTblName, QStringLiteral("->"));
    return p > 0 ? Left(rsTblName, p - 2) : rsTblName;
}

// The opening bracket alone is tested; the first and the last character are then both dropped, so
// "[Mi Tabla]" of 10 characters gives the 8 between.
QString DB_Dll::StripBrackets(const QString& rsObjName) const
{
    if (rsObjName.startsWith(u'['))
        return Mid(rsObjName, 2, int(rsObjName.size()) - 2);
    return rsObjName;
}

// Cuts at the first dot and changes the caller's variable: "BASE.dbo.T" becomes "dbo.T", which is
// what stSTF counts on.
QString DB_Dll::StripOwner(QString& rsTblName) const
{
    const int p = InStr(rsTblName, QStringLiteral("."));
    if (p > 0)
        rsTblName = Mid(rsTblName, p + 1);
    return rsTblName;
}

QString DB_Dll::StripFileName(const QString& rsFileName) const
{
    // Ignores its own errors: a name without a backslash gives "".
    const qsizetype p = rsFileName.lastIndexOf(u'\\');
    return p < 0 ? QString() : rsFileName.left(p);
}

namespace {
// Whether a row of the catalogue holds the name in the column (trimmed,
// ignoring case); reads from the first row on.
bool HayFilaCon(ado::Recordset& rs, const QString& columna, const QString& nombre)
{
    // Needs a recordset with rows; both callers leave before this when Bof is true.
    rs.MoveFirst();
    while (!rs.Eof()) {
        if (Trim(TextoDe(rs(columna).Value())).compare(nombre, Qt::CaseInsensitive) == 0)
            return true;
        rs.MoveNext();
    }
    return false;
}
} // namespace

// Reads the connection's list of tables and compares the names in code. A catalogue that stays
// unreadable gives false, the same as a missing table.
bool DB_Dll::ExisteTablaDB(const QString& Tabla)
{
    bool resultado = false;
    ado::Recordset rs;
    pasos::Ejecuta(
        {
            [&] { rs = gCnn.OpenSchema(ado::adSchemaTables); },
            [&] {
                if (rs.Bof())
                    throw pasos::FinRutina();
                resultado = HayFilaCon(rs, QStringLiteral("TABLE_NAME"), Trim(Tabla));
            },
        },
        [&](const vb::VbError& e) {
            const int r = gDB().TratamientoErrores(e, std::nullopt, QStringLiteral("VerificaCampos"));
            return AccionDeRespuesta(r);
        });
    return resultado;
}

bool DB_Dll::ExisteCampoDB(const QString& Tabla, const QString& Campo)
{
    // With an Oracle provider the column is taken to exist without a look, which also keeps
    // VerCampoDB from running AddField there.
    if (Contiene(gDB().gProveedor, QStringLiteral("ORACLE")))
        return true;
    bool resultado = false;
    ado::Recordset rs;
    pasos::Ejecuta(
        {
            [&] {
                // The criteria are catalogue, schema, table and column, in that order; the empty
                // ones leave schema and column open, and the column is searched row by row below.
                rs = gCnn.OpenSchema(ado::adSchemaColumns, QVariantList{gDBName, QVariant(), Tabla, QVariant()});
            },
            [&] {
                if (rs.Bof())
                    throw pasos::FinRutina();
                resultado = HayFilaCon(rs, QStringLiteral("COLUMN_NAME"), Trim(Campo));
            },
        },
        [&](const vb::VbError& e) {
            const int r = gDB().TratamientoErrores(e, std::nullopt, QStringLiteral("VerificaCampos"));
            return AccionDeRespuesta(r);
        });
    return resultado;
}

// ValorDefault goes between the parentheses as it is written, so a text default needs its own
// quotes. A table T with a column C and the default 0 gets CONSTRAINT DF_T_C DEFAULT (0).
void DB_Dll::AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                      const std::optional<QVariant>& ValorDefault)
{
    QString sentencia;
    pasos::Ejecuta(
        {
            [&] {
                sentencia = QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") + Campo + QStringLiteral(" ")
                            + Tipo + (PermiteNulos ? QStringLiteral(" Null ") : QStringLiteral(" Not Null "));
                if (ValorDefault)
                    sentencia += QStringLiteral(" CONSTRAINT DF_") + Trim(Tabla) + QStringLiteral("_") + Trim(Campo)
                                 + QStringLiteral(" DEFAULT (") + TextoDe(*ValorDefault) + QStringLiteral(")");
            },
            [&] {
                long cero = 0;
                EjecutaConsultaSQL(sentencia, &cero, nullptr);
            },
        },
        [&](const vb::VbError& e) {
            const int r = gDB().TratamientoErrores(e, std::nullopt, QStringLiteral("errAddField"));
            return AccionDeRespuesta(r);
        });
}

bool DB_Dll::VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar, const QString& Tipo,
                        bool PermiteNulos, const std::optional<QVariant>& ValorDefault)
{
    // Agregar is tested last, so the catalogue is read even when it is false. The result is true
    // in each case and does not say whether the column was there or was added.
    if (ExisteTablaDB(Tabla) && !ExisteCampoDB(Tabla, Campo) && Agregar)
        AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
    return true;
}

// ------------------------------------------------------------ shared-module helpers

namespace {
// The suite's technicians program stores the article picture's path as its photograph.
const QString kProgramaTecnicos = QStringLiteral("KeloTecnicos");
} // namespace

// Chooses how a value is written from the type of its column in Rs and adds it to the statement
// under construction through AgregaCampoValor. Campo may come back changed in the caller's
// variable: without brackets, or with another name.
void ValorSqlSegunTipo(const ado::Recordset& Rs, QString& Campo, const QString& Valor, bool NuevaSentencia)
{
    Campo.remove(QLatin1Char('['));
    Campo.remove(QLatin1Char(']'));
    if (vb::App::EXEName().compare(kProgramaTecnicos, Qt::CaseInsensitive) == 0
        && Campo.compare(QLatin1String("RutaImagen"), Qt::CaseInsensitive) == 0)
        Campo = QStringLiteral("Fotografia");
    const ado::Field campo = const_cast<ado::Recordset&>(Rs)(Campo);
    const int tipo = campo.Type();
    DB_Dll& db = gDB();
    const QString comilla = QStringLiteral("'");
    if (db.ADOText(tipo)) {
        if (Trim(Valor).isEmpty()) {
            AgregaCampoValor(Campo, QStringLiteral("Null"), comilla, NuevaSentencia);
        } else {
            const long ancho = campo.DefinedSize();
            // Columns narrower than 30 are treated as codes: a column of 4 sends the value through
            // FormatoCodigo with 4, while one of 50 takes the trimmed text.
            if (ancho < 30)
                AgregaCampoValor(Campo, gUtiles().FormatoCodigo(Valor, static_cast<int>(ancho)), comilla,
                                 NuevaSentencia);
            else
                AgregaCampoValor(Campo, Trim(Valor), comilla, NuevaSentencia);
        }
    } else if (db.ADONumeric(tipo) || db.ADOCurrency(tipo)) {
        AgregaCampoValor(Campo, Valor, QStringLiteral("@"), NuevaSentencia);
    } else if (db.ADOBoolean(tipo)) {
        // The default is true, so an unknown text is stored as 1; an empty one is read as "0" and
        // stored as 0.
        AgregaCampoValor(Campo, TextoABooleano(Valor, true) ? QStringLiteral("1") : QStringLiteral("0"), comilla,
                         NuevaSentencia);
    } else if (db.adodate(tipo)) {
        AgregaCampoValor(Campo, EsFecha(Valor) ? Valor : QStringLiteral("Null"), comilla, NuevaSentencia);
    } else {
        AgregaCampoValor(Campo, Valor, comilla, NuevaSentencia);
    }
}

// Adapts a piece of SQL when the main connection string mentions oracle, and returns it as it is
// otherwise. A single word is treated as a function name, where LEN becomes LENGTH.
QString AdaptaSqlOracle(const QString& sql)
{
    QString copia = sql;
    if (!Contiene(gDB().gConnString, QStringLiteral("oracle")))
        return copia;
    if (gUtiles().CantidadPalabras(copia) <= 1)
        return copia.compare(QLatin1String("LEN"), Qt::CaseInsensitive) == 0 ? QStringLiteral("LENGTH") : copia;
    if (!Contiene(copia, QStringLiteral("top ")))
        return copia;
    // For "SELECT top 5 * FROM T" k is 8, limite is " 5 " and resto is " FROM T", so the limit
    // moves to a ROWNUM condition behind the table. This suits statements with a star after the
    // count and no clauses of their own after the table.
    const int k = InStr(copia, QStringLiteral("top"));
    const QString antes = Left(copia, k - 1);
    const QString despues = Mid(copia, k + 3);
    const int asterisco = InStr(despues, QStringLiteral("*"));
    const QString limite = Left(despues, asterisco - 1);
    const QString resto = Mid(despues, asterisco + 1);
    return antes + QStringLiteral(" * ") + resto + QStringLiteral(" WHERE ROWNUM <= ") + limite;
}
