/*
 * Signs the user in to the web application by trading this run's credentials for a ticket, then
 * starts the browser with it. AbreKeloCoreDirecto splits the address and loops over
 * AbreModuloKeloCore, which checks the data, gets the ticket from PideTicketKeloCore and launches.
 * Failures climb back as text in Mensaje plus the flag RequiereIdBase, and only the outer function
 * decides whether to show them. Errors thrown as vb::VbError are turned into text or a box by the
 * functions that catch them. Connection, sign-in and time-outs come from the shared gDB(),
 * gGlobal() and gTiemposKeloCore().
 */
#include "startup/KeloCore.h"

#include <QSysInfo>
#include <QUrl>

#include "data/DB_Dll.h"
#include "data/TextoSql.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsIni.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/TextoAMostrar.h"
#include "startup/config/Cfg.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/Navegador.h"
#include "startup/config/PedidoHttp.h"

using textosql::Trim;

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kTitulo = QStringLiteral("KeloCore");

// The support telephone of the id messages: HQ742vt.INI [KeloCore] TelefonoSoporte.
QString telefonoSoporte()
{
    return gIni().LeeIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("KeloCore"), QStringLiteral("TelefonoSoporte"),
                         QStringLiteral("+54 9 351 555-0100"));
}

QString nombreEquipo()
{
    // COMPUTERNAME is a Windows variable; where it is not set, the host name known to Qt stands
    // in.
    const QString e = qEnvironmentVariable("COMPUTERNAME");
    return e.isEmpty() ? QSysInfo::machineHostName() : e;
}

// The most a ticket answer may hold: a ticket is a short text that goes into
// the browser's address.
constexpr qint64 kTopeTicket = 64 * 1024;

struct RespuestaTicket {
    bool llego = false;   // an HTTP answer came back (any status)
    int estado = 0;
    QString cuerpo;       // the body of a 2xx answer; other bodies are not read
    QString error;        // why no answer came back
};

// Used twice for one request: as the filter that decides whether a body is read, and afterwards to
// decide whether the bytes count as a ticket. Both must agree, so change the range here only.
bool exito(int estado)
{
    return estado >= 200 && estado <= 299;
}

// POST, synchronous, with the time-outs of gTiemposKeloCore: the answer
// within their sum, each piece of it within the receiving time-out.
RespuestaTicket postSincronico(const QString& url, const QByteArray& cuerpo)
{
    const TiemposKeloCore& t = gTiemposKeloCore();
    // With the default values this is 5000 + 5000 + 10000 + 30000 = 50000 ms for the whole
    // exchange.
    const int total = t.resolucion + t.conexion + t.envio + t.recepcion;
    // The extra parentheses matter: without them the line would declare a function named pedido
    // instead of building an object.
    pedidohttp::Pedido pedido((QUrl(url)));
    pedido.post = true;
    pedido.cuerpo = cuerpo;
    pedido.cabeceras = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}, {"Accept", "text/plain"}};
    pedido.sinProxy = true;
    pedido.leeCuerpo = exito;
    // The pieces are joined as raw bytes and decoded once at the end, since a UTF-8 character may
    // be split between two pieces.
    QByteArray leido;
    bool falla = false;
    const pedidohttp::Resultado r = pedidohttp::Envia(
        pedido, pedidohttp::Tiempos{total, t.recepcion, total}, kTopeTicket,
        [&](int, const QByteArray& pieza) {
            leido += pieza;
            return true;
        },
        falla);
    RespuestaTicket respuesta;
    if (r.ok) {
        respuesta.llego = true;
        respuesta.estado = r.estado;
        if (exito(r.estado))
            respuesta.cuerpo = QString::fromUtf8(leido);
    } else if (r.falla == pedidohttp::Falla::Vencida) {
        // An expired wait gets its own text in Spanish; any other failure keeps the reason given
        // by the HTTP layer.
        respuesta.error = QStringLiteral("Se agotó el tiempo de espera de la respuesta.");
    } else {
        respuesta.error = r.error;
    }
    return respuesta;
}

// The hint goes by status alone. Exact codes are tested before the 500 to 599 range, and whatever
// is left, such as 302 or 418, gets the general text. The results are string literals, so the
// pointer stays valid, and the caller decodes them as UTF-8.
const char* pista(long estado)
{
    if (estado == 400)
        return "La solicitud llego a KeloCore, pero algun dato enviado no es valido. Revisar nombres de campos y modulo.";
    if (estado == 401 || estado == 403)
        return "KeloCore rechazo las credenciales o permisos. Revisar usuario/clave del sistema y credenciales SQL.";
    if (estado == 404)
        return "No existe el endpoint en esa URL. Revisar serverBaseUrl, puerto y que KeloCore tenga publicado POST "
               "/api/vb6/auth-ticket.";
    if (estado == 405)
        return "El endpoint existe, pero no acepta POST. Revisar la ruta /api/vb6/auth-ticket en KeloCore.";
    if (estado == 428)
        return "Falta configurar Cfg(\"KELOCORE_IDBASE\") en este equipo (Id de la base en KELO_CENTRAL).";
    if (estado >= 500 && estado <= 599)
        return "KeloCore recibio la solicitud pero fallo del lado servidor. Revisar logs de KeloCore.";
    return "Revisar respuesta HTTP y logs de KeloCore.";
}

// Runs one statement on the main connection; the first error it left, thrown.
void ejecutaOFalla(const QString& sql)
{
    // Failure is looked for in the connection's error list, not in a result of the call. Throwing
    // lets PideIdBaseCentral stop before its next statement.
    gDB().EjecutaConsultaSQL(sql);
    const ado::Errors& errores = gDB().gCnn.errors();
    if (errores.Count() > 0)
        throw vb::VbError(errores.Item(0).Number, errores.Item(0).Description);
}

} // namespace

TiemposKeloCore& gTiemposKeloCore()
{
    // One object for the whole run, handed out by reference: a changed time-out holds for the
    // requests that follow.
    static TiemposKeloCore t;
    return t;
}

QString CodificaUrlUtf8(const QString& Texto)
{
    QString r;
    // Two hexadecimal digits padded with a zero, so byte 10 gives "%0A" and not "%A".
    const auto byte = [&r](unsigned b) { r += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); };
    for (const QChar c : Texto) {
        const unsigned u = c.unicode();
        // The ranges are compared by number on purpose. QChar's own letter test would also accept
        // "ñ", which has to be encoded.
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.'
            || u == '_' || u == '~') {
            r += c;
        } else if (u == ' ') {
            r += QStringLiteral("%20");
        } else if (u < 128) {
            byte(u);
        } else if (u < 2048) {
            // Two bytes, for units 128 to 2047. "ñ" is 241: 241 / 64 = 3 gives C3, and the low six
            // bits, 49, give B1.
            byte(0xC0 + u / 64);
            byte(0x80 + (u & 0x3F));
        } else {
            // Three bytes, for units from 2048 up. "€" is 8364: 8364 / 4096 = 2 gives E2, the
            // middle six bits are 2 and give 82, the low six are 44 and give AC.
            byte(0xE0 + u / 4096);
            byte(0x80 + ((u / 64) & 0x3F));
            byte(0x80 + (u & 0x3F));
        }
    }
    return r;
}

QString BaseDeUrl(const QString& Url)
{
    const qsizetype p = Url.indexOf(QLatin1String("://"));
    if (p < 0)
        return QString();
    // The search starts after the three characters of "://", otherwise its own slashes would end
    // the base. An address without a later slash is returned whole.
    const qsizetype barra = Url.indexOf(QLatin1Char('/'), p + 3);
    return barra < 0 ? Url : Url.left(barra);
}

QString ModuloDeUrl(const QString& Url)
{
    // The base is a literal prefix of the address, so its length is where the rest begins.
    // ModuloDeUrl depends on BaseDeUrl never altering the text.
    const QString base = BaseDeUrl(Url);
    if (base.isEmpty())
        return QString();
    QString resto = Url.mid(base.size());
    if (resto.startsWith(QLatin1Char('/')))
        resto = resto.mid(1);
    // Both cuts are tried, so the earlier mark wins whichever comes first: "/ventas?id=5#x" and
    // "/ventas#x?id=5" both leave "ventas".
    for (QChar c : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype p = resto.indexOf(c);
        if (p >= 0)
            resto.truncate(p);
    }
    return resto.trimmed();
}

// Builds the text from its arguments alone. It takes the system user but neither password nor the
// SQL user, and that should stay so, because the result is shown on screen.
QString MensajeErrorTicket(long estado, const QString& urlLlamada, const QString& base, const QString& modulo,
                           const QString& servidor, const QString& baseDatos, const QString& usuarioSistema,
                           const QString& respuesta)
{
    QStringList l = {QStringLiteral("No se pudo obtener el ticket de KeloCore."),
                     QString(),
                     QStringLiteral("HTTP: ") + QString::number(estado),
                     QStringLiteral("URL llamada: ") + urlLlamada,
                     QStringLiteral("URL base: ") + base,
                     QStringLiteral("Modulo: ") + modulo,
                     QStringLiteral("Servidor/Base SQL: ") + servidor + QStringLiteral(" / ") + baseDatos,
                     QStringLiteral("Usuario sistema: ") + usuarioSistema,
                     QString(),
                     QStringLiteral("Pista: ") + QString::fromUtf8(pista(estado))};
    QString m = l.join(kCRLF);
    // A blank answer adds no heading, which is the case for the call from PideTicketKeloCore.
    if (!Trim(respuesta).isEmpty())
        m += kCRLF + kCRLF + QStringLiteral("Respuesta KeloCore:") + kCRLF + respuesta;
    return m;
}

QString PideTicketKeloCore(const QString& serverBaseUrl, const QString& modulo, const QString& servidorSql,
                           const QString& baseDatos, const QString& usuarioSql, const QString& passwordSql,
                           const QString& usuarioSistema, const QString& passwordSistema, const QString& nombreSesion,
                           const QString& idBaseCentral, bool& RequiereIdBase, QString& Mensaje)
{
    // The path is appended as it is, so serverBaseUrl must come without a final slash;
    // AbreModuloKeloCore drops one before calling.
    const QString llamada = serverBaseUrl + QStringLiteral("/api/vb6/auth-ticket");
    // Each value is encoded on its own, so a "&" or "=" inside a password cannot start another
    // field: "a&b" travels as "a%26b". The field names are fixed text and need no encoding.
    QString cuerpo = QStringLiteral("servidor=") + CodificaUrlUtf8(servidorSql) + QStringLiteral("&baseDatos=")
                     + CodificaUrlUtf8(baseDatos) + QStringLiteral("&usuarioSql=") + CodificaUrlUtf8(usuarioSql)
                     + QStringLiteral("&passwordSql=") + CodificaUrlUtf8(passwordSql) + QStringLiteral("&usuarioSistema=")
                     + CodificaUrlUtf8(usuarioSistema) + QStringLiteral("&passwordSistema=")
                     + CodificaUrlUtf8(passwordSistema) + QStringLiteral("&modulo=") + CodificaUrlUtf8(modulo);
    // The session name and the central id are optional: when blank, the field is left out instead
    // of being sent empty.
    if (!Trim(nombreSesion).isEmpty())
        cuerpo += QStringLiteral("&nombreSesion=") + CodificaUrlUtf8(nombreSesion);
    if (!Trim(idBaseCentral).isEmpty())
        cuerpo += QStringLiteral("&idBaseCentral=") + CodificaUrlUtf8(idBaseCentral);
    const RespuestaTicket r = postSincronico(llamada, cuerpo.toUtf8());
    // Without an answer there is no status, so RequiereIdBase is left as the caller set it. The
    // message names the address, module and database, but no password.
    if (!r.llego) {
        Mensaje = QStringLiteral("No se pudo solicitar el ticket a KeloCore.") + kCRLF + QStringLiteral("URL: ") + llamada
                  + kCRLF + QStringLiteral("Modulo: ") + modulo + kCRLF + QStringLiteral("Base: ") + servidorSql
                  + QStringLiteral(" / ") + baseDatos + kCRLF + QStringLiteral("Detalle: ") + r.error;
        return QString();
    }
    if (exito(r.estado))
        return Trim(r.cuerpo);
    // Set on every answered failure, so that 428 turns it on and any other status turns it off.
    RequiereIdBase = r.estado == 428;
    // What the server sent with a failure is not shown beside the request:
    // the status and its hint say what to look at.
    Mensaje = MensajeErrorTicket(r.estado, llamada, serverBaseUrl, modulo, servidorSql, baseDatos, usuarioSistema,
                                 QString());
    return QString();
}

int AbreEdgeModoApp(const QString& Url)
{
    // The caller tests for a value above 32, so 33 and 0 are just the two sides of that limit.
    return AbreEnNavegador({QStringLiteral("--app=") + Url}, Url) ? 33 : 0;
}

bool AbreModuloKeloCore(QString serverBaseUrl, QString modulo, const QString& servidorSql, const QString& baseDatos,
                        const QString& usuarioSql, const QString& passwordSql, const QString& usuarioSistema,
                        const QString& passwordSistema, const QString& nombreSesion, const QString& idBaseCentral,
                        bool& RequiereIdBase, QString& Mensaje)
{
    // Both outputs are reset first, since PideTicketKeloCore does not write them on every path,
    // and a value left from an earlier attempt would be misread.
    Mensaje.clear();
    RequiereIdBase = false;
    try {
        // Trimming comes before the slash test, because a trailing blank would hide the slash.
        // Both parameters are copies, so the caller's texts do not change.
        serverBaseUrl = Trim(serverBaseUrl);
        modulo = Trim(modulo);
        if (serverBaseUrl.endsWith(QLatin1Char('/')))
            serverBaseUrl.chop(1);
        // The order of this table is the order of checking, and only the first missing value is
        // reported. Blanks count as missing, but the values themselves are sent untrimmed. The
        // pointers refer to the parameters, so serverBaseUrl and modulo are seen already trimmed.
        const std::pair<const QString*, const char*> requeridos[] = {
            {&serverBaseUrl, "Falta serverBaseUrl."},
            {&modulo, "Falta modulo."},
            {&servidorSql, "Falta servidor SQL."},
            {&baseDatos, "Falta base de datos."},
            {&usuarioSql, "Falta usuario SQL."},
            {&passwordSql, "Falta clave SQL."},
            {&usuarioSistema, "Falta usuario del sistema."},
            {&passwordSistema, "Falta clave del sistema."},
        };
        for (const auto& [valor, falta] : requeridos)
            if (Trim(*valor).isEmpty()) {
                Mensaje = QString::fromUtf8(falta);
                return false;
            }
        const QString ticket = PideTicketKeloCore(serverBaseUrl, modulo, servidorSql, baseDatos, usuarioSql, passwordSql,
                                                  usuarioSistema, passwordSistema, nombreSesion, idBaseCentral,
                                                  RequiereIdBase, Mensaje);
        // An empty ticket with no message means the server answered with success but a blank body;
        // only then is the general text needed.
        if (ticket.isEmpty()) {
            if (Mensaje.isEmpty())
                Mensaje = QStringLiteral("KeloCore no devolvio ticket.");
            return false;
        }
        // The ticket is encoded because characters such as "+" or "&" have a meaning of their own
        // in a query.
        const QString url = serverBaseUrl + QStringLiteral("/vb6/consume?t=") + CodificaUrlUtf8(ticket);
        const int codigo = AbreEdgeModoApp(url);
        if (codigo > 32)
            return true;
        Mensaje = QStringLiteral("No se pudo abrir KeloCore en modo app de Edge.") + kCRLF + QStringLiteral("URL: ") + url
                  + kCRLF + QStringLiteral("Comando: msedge --app=") + url + kCRLF
                  + QStringLiteral("Codigo ShellExecute: ") + QString::number(codigo);
        return false;
    } catch (const vb::VbError& e) {
        Mensaje = QStringLiteral("No se pudo abrir KeloCore.") + kCRLF + vb::textoAMostrar(e.description());
        return false;
    }
}

// Each way of returning false has already shown its own box, which AbreKeloCoreDirecto relies on
// to stay quiet afterwards.
bool PideIdBaseCentral()
{
    const QString tel = telefonoSoporte();
    const QString consulta = QStringLiteral("Consultale al administrador del sistema o escribinos por WhatsApp al ") + tel;
    try {
        const QString pregunta =
            QStringLiteral("Este equipo todavia no tiene configurado el Id de base de KeloCore SaaS.") + kCRLF + kCRLF
            + QStringLiteral("Es el numero que identifica esta base en KELO_CENTRAL (Admin > Bases dentro de KeloCore).")
            + kCRLF + kCRLF + QStringLiteral("Si no lo sabes, consultale al administrador del sistema o escribinos por WhatsApp al ")
            + tel + QStringLiteral(".");
        const QString r = Trim(prompt::InputBox(pregunta, QStringLiteral("KeloCore - Falta un dato de configuracion")));
        if (r.isEmpty()) {
            prompt::MsgBox(QStringLiteral("No se configuro el Id de base.") + kCRLF + consulta
                               + QStringLiteral(" para poder abrir este modulo."),
                           prompt::vbInformation, kTitulo);
            return false;
        }
        if (!vb::IsNumeric(r)) {
            prompt::MsgBox(QStringLiteral("El Id de base tiene que ser un numero.") + kCRLF + consulta + QStringLiteral("."),
                           prompt::vbExclamation, kTitulo);
            return false;
        }
        // IsNumeric only settles that the text is a number; zero and negative values are turned
        // away here.
        const qint32 n = vb::CLng(r);
        if (n <= 0) {
            prompt::MsgBox(QStringLiteral("El Id de base no es valido."), prompt::vbExclamation, kTitulo);
            return false;
        }
        // The statements below are built from the converted number, not from what was typed, so no
        // quote can reach the SQL.
        const QString valor = QString::number(n);
        // The first statement adds the row only when the key is missing, and the second sets the
        // value in either case. After an insert the update just writes the same number again.
        ejecutaOFalla(QStringLiteral("IF NOT EXISTS(SELECT 1 FROM TA_CONFIGURACION WHERE CLAVE = 'KELOCORE_IDBASE') ")
                      + QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', 'KELOCORE_IDBASE', '")
                      + valor + QStringLiteral("')"));
        ejecutaOFalla(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '") + valor
                      + QStringLiteral("' WHERE CLAVE = 'KELOCORE_IDBASE'"));
        return true;
    } catch (const vb::VbError& e) {
        prompt::MsgBox(QStringLiteral("No se pudo guardar el Id de base.") + kCRLF + vb::textoAMostrar(e.description()),
                       prompt::vbCritical,
                       kTitulo);
        return false;
    }
}

bool AbreKeloCoreDirecto(const QString& Comando, bool MostrarMensajes)
{
    try {
        const QString url = UrlDeComandoEdge(Comando);
        // Returning false hands the command back to the launcher as not direct. The mark is looked
        // for anywhere in the address, in upper or lower case.
        if (url.isEmpty() || !url.contains(QLatin1String("directo=1"), Qt::CaseInsensitive))
            return false;
        const QString base = BaseDeUrl(url);
        const QString modulo = ModuloDeUrl(url);
        if (base.isEmpty() || modulo.isEmpty())
            return false;
        const ModGlobal& g = gGlobal();
        const DB_Dll& db = gDB();
        // Program, user and machine joined by bars, sent as the session name.
        const QString etiqueta = vb::App::EXEName() + QLatin1Char('|') + g.gUsuarioLogeado + QLatin1Char('|') + nombreEquipo();
        // Limits the question to one per launch. Without it, a server that kept answering 428
        // would keep the user in the loop.
        bool preguntado = false;
        for (;;) {
            // Read inside the loop, so the second attempt picks up the id that PideIdBaseCentral
            // has just stored.
            const QString id = Trim(Cfg(QStringLiteral("KELOCORE_IDBASE"), nullptr, kGrupoDatos));
            bool requiere = false;
            QString mensaje;
            if (AbreModuloKeloCore(base, modulo, db.gServidor, db.gDBName, db.gUsuario, db.gUserPassWord,
                                   g.gUsuarioLogeado, g.gClaveUsuario, etiqueta, id, requiere, mensaje))
                return true;
            if (requiere && !preguntado) {
                preguntado = true;
                if (PideIdBaseCentral())
                    continue;
                // The user already saw why no id was stored, so mensaje is not shown on top of
                // that.
                return true;
            }
            if (MostrarMensajes)
                prompt::MsgBox(mensaje, prompt::vbCritical, kTitulo);
            // True although the module did not open: the address was a direct one, and false would
            // tell the launcher otherwise. The exception path below returns true for the same
            // reason.
            return true;
        }
    } catch (const vb::VbError& e) {
        if (MostrarMensajes)
            prompt::MsgBox(QStringLiteral("No se pudo abrir KeloCore.") + kCRLF + vb::textoAMostrar(e.description()),
                           prompt::vbCritical,
                           kTitulo);
        return true;
    }
}

void InstalaLanzadorKeloCore()
{
    setLanzadorDirecto(AbreKeloCoreDirecto);
}
