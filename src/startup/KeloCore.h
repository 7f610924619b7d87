// The companion web application (module ModKeloCore): a browser command
// "msedge --app=<address>" whose address carries "directo=1" is not opened
// as it stands. The application's server (the address's scheme, host and
// port) is asked for a one-time ticket with this run's connection and
// sign-in (POST <base>/api/vb6/auth-ticket, form-encoded), and the browser
// opens in application mode on <base>/vb6/consume?t=<ticket>, so the user
// arrives signed in. A 428 answer asks once for this database's id in the
// central database (KELOCORE_IDBASE) and tries again.
//
// HTTP runs synchronously (a local event loop) with time-outs. Passwords go
// only in the request body: never in an address, a message or a log.
//
// Prompts: the boxes titled "KeloCore" (stop icon) with the reason of a
// failure; the id question and its three answers.
#pragma once

#include <QString>

// Time-outs of the ticket request, in milliseconds: resolving and connecting
// (together), sending, and receiving (no answer for that long ends it).
struct TiemposKeloCore {
    int resolucion = 5000;
    int conexion = 5000;
    int envio = 10000;
    int recepcion = 30000;
};
TiemposKeloCore& gTiemposKeloCore();

// The launcher's entry: true when the command carried a direct address of
// the companion application (whether or not it could be opened), false when
// it did not. Failures end in a box when MostrarMensajes.
bool AbreKeloCoreDirecto(const QString& Comando, bool MostrarMensajes);

// Installs AbreKeloCoreDirecto as the program launcher's direct launch.
void InstalaLanzadorKeloCore();

// Asks for the central database id and stores it in KELOCORE_IDBASE; true
// when a valid id (a whole number above 0) was stored.
bool PideIdBaseCentral();

// Opens a module: asks for the ticket and starts the browser on it. True
// when the browser started; otherwise Mensaje says why, and RequiereIdBase
// tells that the server wants the central id.
bool AbreModuloKeloCore(QString serverBaseUrl, QString modulo, const QString& servidorSql, const QString& baseDatos,
                        const QString& usuarioSql, const QString& passwordSql, const QString& usuarioSistema,
                        const QString& passwordSistema, const QString& nombreSesion, const QString& idBaseCentral,
                        bool& RequiereIdBase, QString& Mensaje);

// The ticket, or "" with Mensaje (and RequiereIdBase on status 428).
QString PideTicketKeloCore(const QString& serverBaseUrl, const QString& modulo, const QString& servidorSql,
                           const QString& baseDatos, const QString& usuarioSql, const QString& passwordSql,
                           const QString& usuarioSistema, const QString& passwordSistema, const QString& nombreSesion,
                           const QString& idBaseCentral, bool& RequiereIdBase, QString& Mensaje);

// The message of a failed ticket request, with the hint for the status.
QString MensajeErrorTicket(long estado, const QString& urlLlamada, const QString& base, const QString& modulo,
                           const QString& servidor, const QString& baseDatos, const QString& usuarioSistema,
                           const QString& respuesta);

// Starts the browser in application mode on the address ("--app=" + the
// address as one argument): 33 when it started (above 32, the shell's
// convention for success), 0 when no browser could be started.
int AbreEdgeModoApp(const QString& Url);

// RFC 3986 percent-encoding of each 16-bit unit over UTF-8: A-Z a-z 0-9
// - . _ ~ stay, every other byte is %XX (upper case); "a b/ñ" -> "a%20b%2F%C3%B1".
QString CodificaUrlUtf8(const QString& Texto);
// Scheme, "://" and host with port, up to the first "/" after "://"; ""
// without "://".
QString BaseDeUrl(const QString& Url);
// The address after the base, one leading "/" dropped, cut before "?" and
// "#", trimmed; "" when there is no base.
QString ModuloDeUrl(const QString& Url);
