// DB_Dll: the one gateway between the program and its databases.
//
// Each instance holds one connection (gCnn) and the data it was opened from.
// The shared instances are reached through gDB() (main connection of the
// signed-in user), gDBZK() (statistics database), gDBRemota() (a
// point-of-sale or group database) and gDBConsultas() (second connection of
// the lookup dialog); each is created on first use.
//
// Optional by-reference arguments that the routine may change are pointers
// (nullptr = not passed); text arguments the routine rewrites in place are
// QString&, with a const overload for callers that hand a temporary.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ado/Ado.h"
#include "platform/vb/VbError.h"

class ClsDialogo;
class ClsUtiles;

// What the data-access object reads from the subsystems above it (the
// sign-in globals and the preloaded settings live there). The start-up code
// plugs its globals in; each function may be left empty (reads as "" / false).
struct EntornoDatos {
    std::function<QString()> usuarioLogeado;   // gUsuarioLogeado
    std::function<QString()> claveUsuario;     // gClaveUsuario
    std::function<bool()> ssConfidencialidad;  // gSSConfidencialidad
    std::function<QString()> parametroAdicional;  // gParametroAdicional
    // FechaServidor: the database server's current date and time; when
    // absent (or invalid) the workstation's clock is used.
    std::function<QDateTime()> fechaServidor;
};
EntornoDatos& gEntornoDatos();

class DB_Dll {
public:
    // While one lives, memory refused to a read (AbrirRecordset, DatosTabla)
    // is not told in the read's own box: the read throws it (ado's out of
    // memory, not told yet), for the routine that asked to tell it in its
    // own box and to try its work again. For a routine whose work holds the
    // memory that may be given back (a list shown, replaced by the one it reads).
    class FaltaDeMemoriaDeLaRutina {
    public:
        FaltaDeMemoriaDeLaRutina();
        ~FaltaDeMemoriaDeLaRutina();
        FaltaDeMemoriaDeLaRutina(const FaltaDeMemoriaDeLaRutina&) = delete;
        FaltaDeMemoriaDeLaRutina& operator=(const FaltaDeMemoriaDeLaRutina&) = delete;
    };

    DB_Dll();
    ~DB_Dll();
    DB_Dll(const DB_Dll&) = delete;
    DB_Dll& operator=(const DB_Dll&) = delete;

    // ---- public variables -------------------------------------------------
    ClsDialogo& CmdDlg();          // open-file dialog of the Access file, created on first use
    bool gOpenFlag = false;
    QVariant gIgnoraPassWord;      // read as yes/no; Null and empty count as no
    ado::Connection gCnn;
    ado::Recordset glrcs;
    QVariant gCursorLocation;
    QString gProveedor;
    QString gDsn;
    QString gServidor;
    QString gDBName;
    QString gUsuario;
    bool gEsAdmin = false;
    QString gUserPassWord;
    QString gConnString;
    QString gExtended;
    QString gLogErr;
    bool ParametrosSQL = false;

    // ---- row lookups ------------------------------------------------------
    QVariant BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo = QVariant(),
                         QVariant* Condicion = nullptr);
    QVariant BuscaMinimo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo = QVariant(),
                         const QVariant& Condicion = QVariant());

    // ---- opening ----------------------------------------------------------
    void OpenServerADODB(bool PideParametrosSQL = false, long lCursor = ado::adUseClient,
                         const QString& ConnString = QString(), bool ValidaAdmin = false, bool MuestraError = false);
    void OpenLocalADODB(const QString& ConnString = QString(), const QString& CadenaID = QString(),
                        const QString& CadenaPWD = QString());
    // A step the next OpenServerADODB of this instance runs once its
    // connection is open, before it reads anything there (the administrator
    // check reads the users' table): the start-up checks there that an
    // embedded file is a shop. Taken by that call alone; calls made meanwhile
    // (the login form's registration) do not run it. A failure of the step
    // refuses what was opened: with MuestraError its box gives the failure's
    // own message, without the advice about the login and the server, as it
    // does for data another program holds past the wait (ado::lockTimeout,
    // whose Yes tries again as it was, without the login form).
    void AlAbrirConexion(std::function<void()> paso) { alAbrir_ = std::move(paso); }

    bool ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado, const QString& Campo = QString(),
                         ado::Recordset* LRCS = nullptr, const QVariant& Tipodato = QVariant(),
                         const QString& Condicion = QString(), bool SoloLectura = false);
    bool ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo = QString(),
                       ado::Recordset* LRCS = nullptr, const QVariant& Tipodato = QVariant(),
                       const QString& Condicion = QString(), bool SoloLectura = false);
    // The text of column CampoDevuelto of the first matching row; "" when no
    // row matches; an invalid QVariant (the empty variant) when the
    // connection is not open after the open step, or when the open failed
    // (AbrirRecordset has shown it: no second box).
    QVariant DatosTabla(const QString& Tabla, const QString& ValorBuscado, const QString& CampoDevuelto,
                        const QString& Campo = QString(), const QVariant& Tipodato = QVariant(),
                        const QString& Condicion = QString(), bool UsaTrim = false, bool IgnoraError = false);

    // ---- column types -----------------------------------------------------
    bool adodate(const QVariant& Qtype) const;
    QString ADOComilla(const QVariant& Qtype) const;
    bool ADOText(const QVariant& Qtype) const;
    bool ADONumeric(const QVariant& Qtype) const;
    bool ADOCurrency(const QVariant& Qtype) const;
    bool ADOBoolean(const QVariant& Qtype) const;

    // ---- statements and recordsets ----------------------------------------
    void CierraRecordset(ado::Recordset& LrcsTemp);

    // ---- object names and schema ------------------------------------------
    void QConsulta(const QString& TB, const QVariant& Rsp, const QString& Cl1, const QString& Cl2,
                   const QString& CmpDisplay = QString(), const QVariant& SQLWHERE = QVariant());
    void QGridConsulta(const QString& Sentencia, const QString& CampoDevuelto1, const QString& gCnnString,
                       const QVariant& CampoDevuelto2 = QVariant(), const QVariant& CampoDevuelto3 = QVariant());
    QString stSTF(QString& rsName, short rnPart);
    QString AddBrackets(const QString& rObjName) const;
    QString StripConnect(const QString& rsTblName) const;
    QString StripBrackets(const QString& rsObjName) const;
    QString StripOwner(QString& rsTblName) const;
    QString StripFileName(const QString& rsFileName) const;

    void EjecutaConsultaSQL(QString& SentenciaSQL, long* RecordsAffected = nullptr, ado::Recordset* LRCS = nullptr);
    void EjecutaConsultaSQL(const QString& SentenciaSQL, long* RecordsAffected = nullptr,
                            ado::Recordset* LRCS = nullptr);
    void EjecutaConsultaRSQL(QString& SentenciaSQL, long* RecordsAffected = nullptr, ado::Recordset* LRCS = nullptr);
    void EjecutaConsultaRSQL(const QString& SentenciaSQL, long* RecordsAffected = nullptr,
                             ado::Recordset* LRCS = nullptr);
    // True when LRCS is open on return. False when it is not: the failure
    // has been reported already (the error box of this operation), so the
    // caller ends its read without telling the user again (a routine that
    // cannot go on throws LecturaInformada).
    bool AbrirRecordset(QString& SentenciaSQL, ado::Recordset& LRCS, const ado::Connection* Conexionactiva = nullptr,
                        long CursorType = ado::adOpenForwardOnly, long LockType = ado::adLockReadOnly,
                        long Options = -1, bool ConvOracle = true);
    bool AbrirRecordset(const QString& SentenciaSQL, ado::Recordset& LRCS,
                        const ado::Connection* Conexionactiva = nullptr, long CursorType = ado::adOpenForwardOnly,
                        long LockType = ado::adLockReadOnly, long Options = -1, bool ConvOracle = true);

    // ---- dialects ---------------------------------------------------------
    QString ORACLE_Dicc(const QString& valor);

    QVariant BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo = QVariant(),
                               const QVariant& Condicion = QVariant());

    // ---- provider names ---------------------------------------------------
    QString pJETOLEDB40() const { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    QString pJETOLEDB35() const { return QStringLiteral("Microsoft.Jet.OLEDB.3.51"); }
    QString pSQLOLEDB() const { return QStringLiteral("SQLOLEDB"); }

    // ---- literals ---------------------------------------------------------
    // Tipo "'" quoted text (apostrophes inside doubled), "@" number with a
    // dot as decimal separator (Null is 0), anything else the text as is;
    // Null gives NULL unquoted except for "@". Always a text.
    QVariant SQLValue2(const QVariant& valor, const QString& Tipo = QString()) const;
    QVariant SQLValue(const QVariant& valor, const QString& Tipo = QString()) const;

    // ---- schema changes ---------------------------------------------------
    void AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                  const std::optional<QVariant>& ValorDefault = std::nullopt);
    bool ExisteTablaDB(const QString& Tabla);
    bool ExisteCampoDB(const QString& Tabla, const QString& Campo);
    bool VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar = false, const QString& Tipo = QString(),
                    bool PermiteNulos = false, const std::optional<QVariant>& ValorDefault = std::nullopt);

    QString SS_TSinonimos(const QString& sql);
    // Programs whose table of warehouses is not restricted to the user's
    // (the stock card) say so at start: V_TA_DEPOSITO then keeps its name.
    // Off unless set; the same for every instance.
    static void setExentoDeposito(bool exento);
    static bool ExentoDeposito();

    // ---- error reporting --------------------------------------------------
    QVariant ArchivoErrores() const { return gLogErr; }
    void setArchivoErrores(const QVariant& vNewValue) { gLogErr = vNewValue.toString(); }
    // Shows the error (default style 18: Abort, Retry, Ignore, stop icon)
    // titled "<source> - <Rutina> Aviso al operador!!! - 5 ", appends a line
    // to gLogErr (or ZKERR.LOG in the program's folder) and returns the
    // answer; 0 without a box or line when the number is 0.
    int TratamientoErrores(const vb::VbError& CodErr, std::optional<int> Botones = std::nullopt,
                           const QVariant& Rutina = QVariant());

    // AsegurarConexion: the connection open on return. A session lost with
    // its transaction (gCnn.TransactionLost) is not opened again behind the
    // routine that owns the transaction: false, without a message, until the
    // routine ends its transaction.
    bool AsegurarConexion();
    // Closes and opens the connection again: the owner's way out of a lost
    // session. It also ends a lost transaction, even when the connection does
    // not open again (the next operation then opens it, or says why not).
    bool ReintentaConectar();

    // Times one operation repeats its statement after reopening the connection.
    static constexpr short kMaxRepeticiones = 3;

private:
    // Outcome of the lost-connection rule keyed on native error 11.
    enum class Nativo11 { Repetir, Limite };
    enum class FormaNativo11 { A, B };

    QString FiltraSentencia(QString& sentencia);
    // Where "ORACLE" stands in gCnn's connection string (from 1, 0 when it
    // does not): searched again only when the string changed, not on every
    // statement.
    int PosicionOracle() const;
    mutable QString cadenaOracle_;
    mutable int posicionOracle_ = -1;   // -1: not searched yet
    // The connection lost the transaction of the routine running on it: no
    // silent reopening may go on in autocommit.
    bool TransaccionPerdida() const { return gCnn.TransactionLost(); }
    // The failure e left in gCnn.errors() for the routine (a closed
    // connection's 3704 is raised without reaching the collection).
    void DejaErrorParaLaRutina(const vb::VbError& e);
    void EjecutaScriptOracle(QString& script, long& filas);
    // 0 = not a lost connection (report it the usual way), 1 = open again
    // (repeat the failing step), 2 = close the program, 3 = the connection
    // was lost inside a transaction: nothing is opened again or repeated and
    // nothing is shown, the failure is the routine's (its error stays in
    // gCnn.errors()). Only a real connection
    // failure counts (3704, 3709, or 0x80004005 with a connection-class SQL
    // state, native 11 or the connection found closed); repeticiones counts
    // the repetitions of the calling operation, and past kMaxRepeticiones the
    // error is reported the usual way, so no failure repeats a statement
    // without end.
    int EvaluaConexionPerdida(const vb::VbError& error, short& contador, short& repeticiones, const QString& rutina);
    // The rule keyed on native error 11 of the main connection; intentos is
    // the per-call attempt counter.
    Nativo11 ReglaNativo11(FormaNativo11 forma, short& intentos);
    // The question of the native-11 rule; returns on Yes, ends the program on No.
    void PreguntaNativo11();
    // The reconnect loop with its window frmReconectar; true when the
    // connection is open on return.
    bool IntentaReconexion(short intentos, const QString& rutina);

    std::function<void()> alAbrir_;   // see AlAbrirConexion
    // Set while the opening reads the signed-in user's row (the
    // administrator check): AbrirRecordset keeps a failure of the read here
    // instead of telling it in its box, and the opening refuses what it
    // opened, told in the connection's box.
    std::optional<vb::ErrInfo>* mFallaLecturaApertura = nullptr;

    QString ArmaCadenaServidor();
    bool PideParametros();
    QVariant BuscaMaximoInterno(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo,
                                QVariant* Condicion, bool repetido);
    bool ExisteEnTablaComun(bool st, const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                            ado::Recordset* LRCS, const QVariant& Tipodato, const QString& Condicion,
                            bool SoloLectura);
    void EjecutaConsultaComun(bool remota, QString& SentenciaSQL, long* RecordsAffected, ado::Recordset* LRCS);
    bool ElegirArchivoAccess();
    ClsUtiles& Utiles();

    std::unique_ptr<ClsDialogo> mCmdDlg;
    std::unique_ptr<ClsUtiles> mUtiles;
    // Silent reconnection attempts of AbrirRecordset and AsegurarConexion,
    // and the flag telling that the lost-connection question is on screen.
    short mIntentosAbrirRecordset = 0;
    short mIntentosAsegurarConexion = 0;
    bool mPreguntaEnPantalla = false;
};

// Shared instances, created on first use.
DB_Dll& gDB();
DB_Dll& gDBZK();
DB_Dll& gDBRemota();
DB_Dll& gDBConsultas();
// Drops the main instance (and its connection); the next gDB() creates a new,
// unconnected one.
void LiberaGDB();
// Drops every shared instance (tests).
void ReiniciaInstanciasDB();

// The failure of a read whose recordset AbrirRecordset could not open (and
// has reported in its box), for a reader that cannot go on without its rows:
// the connection's first error (else 3704), marked as shown already, so every
// trap leaves its routine without a second message.
vb::VbError LecturaInformada(const DB_Dll& db);

// True for a real connection failure: 3704 or 3709, or the provider's
// unspecified failure 0x80004005 when its SQL state is of the connection class
// ("08..."), its native code is the server's network error 11, or the
// connection (abierta) is no longer open. A statement the engine refuses is
// an ordinary error, never a lost connection.
bool EsConexionPerdida(const vb::ErrInfo& error, bool abierta);

// Adds one column/value pair to the pending statement (AgregaCampoValor),
// its literal chosen by the column's type in Rs: text columns get Null for a
// blank value, the fixed-width code form below 30 characters and the trimmed
// text from 30 on; numeric and currency columns the number; Boolean columns
// '1' or '0'; date columns the text as typed when it reads as a date, else
// Null; any other type the quoted text. Campo loses its "[" and "]" (the
// caller's variable too). A column the recordset lacks raises its error.
void ValorSqlSegunTipo(const ado::Recordset& Rs, QString& Campo, const QString& Valor, bool NuevaSentencia);

// The single-statement Oracle form of the access record's query on gDB():
// "TOP n *" becomes "*" with " WHERE ROWNUM <= n" at the end; a lone "LEN"
// becomes "LENGTH"; unchanged on any other connection. A "top " text
// without "*" raises the invalid-argument error.
QString AdaptaSqlOracle(const QString& sql);
