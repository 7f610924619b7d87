// The launchers seen from outside: what a sibling program receives and reads
// back, and the companion web application's ticket road against a local
// HTTP server.
#include "InicioFixture.h"
#include "support/CertificadosPrueba.h"
#include "support/ProgramaGrabador.h"
#include "support/ServidorPrueba.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>

#include "data/DB_Dll.h"
#include "platform/prompt/ScriptedPrompt.h"
#include "platform/vb/App.h"
#include "startup/KeloCore.h"
#include "startup/ParametrosInicio.h"
#include "startup/config/MenuExes.h"
#include "startup/config/ModGlobal.h"
#include "startup/config/Navegador.h"

namespace {


// A local HTTP server: keeps each request and answers from a queue; an
// empty queue leaves the request without an answer (a server that hangs).
class ServidorHttp : public QObject {
public:
    // One prepared answer; lee adds the headers when it sends it.
    struct Respuesta {
        int estado;
        QByteArray cuerpo;
    };
    struct Pedido {
        QByteArray linea;     // "POST /api/... HTTP/1.1"
        // Holds the request line as well as the headers, without the blank line that ends them.
        QByteArray cabeceras;
        QByteArray cuerpo;
    };
    ServidorHttp()
    {
        // Port 0 lets the system pick a free one, so listening has to come before serverPort is
        // read for the base address.
        servidor_.listen(QHostAddress::LocalHost, 0);
        base_ = QStringLiteral("http://127.0.0.1:%1").arg(servidor_.serverPort());
        connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time. The slots run in the test's own thread, which means a request is served only
            // while the caller lets events be processed.
            while (QTcpSocket* s = servidor_.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { lee(s); });
        });
    }
    QString base() const { return base_; }
    // Stops accepting connections, so later requests are refused. base() goes on giving the same
    // address because it was stored at the start.
    void cierra() { servidor_.close(); }
    // Used from the front, one for each complete request.
    std::deque<Respuesta> respuestas;
    QList<Pedido> pedidos;

private:
    // Runs on every arrival of data and returns early until the whole request is there. Only then
    // is it recorded and, if an answer is queued, answered.
    void lee(QTcpSocket* s)
    {
        // Kept per socket, because a request may arrive in several pieces and connections must not
        // mix.
        QByteArray& b = buffers_[s];
        b += s->readAll();
        const qsizetype fin = b.indexOf("\r\n\r\n");
        if (fin < 0)
            return;
        const QByteArray cab = b.left(fin);
        // Remains 0 when the header is missing, so such a request is complete at its blank line.
        qsizetype largo = 0;
        // Splitting at the line feed leaves a carriage return at the end of each line, which
        // trimmed() removes. The header name with its colon is 15 characters long, hence mid(15).
        for (const QByteArray& l : cab.split('\n'))
            if (l.toLower().startsWith("content-length:"))
                largo = l.mid(15).trimmed().toLongLong();
        // The 4 is the blank line's "\r\n\r\n". With headers ending at 100 and a length of 20, the
        // request is complete at 124 bytes.
        if (b.size() < fin + 4 + largo)
            return;
        // Recorded before looking for an answer, so a request that is left hanging can still be
        // counted.
        pedidos.append({cab.left(cab.indexOf("\r\n")), cab, b.mid(fin + 4, largo)});
        b.clear();
        // The connection stays open without a reply, which the client can only end by its own
        // time-out.
        if (respuestas.empty())
            return;
        const Respuesta r = respuestas.front();
        respuestas.pop_front();
        // The length is taken from the body itself, so the client can tell that it received all of
        // it.
        s->write("HTTP/1.1 " + QByteArray::number(r.estado) + " X\r\nContent-Type: text/plain\r\nContent-Length: "
                 + QByteArray::number(r.cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + r.cuerpo);
        // Qt sends what is still waiting to be written before it closes the connection.
        s->disconnectFromHost();
    }
    QTcpServer servidor_;
    QString base_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// Keeps every message box; answers input boxes with a text (none: cancelled).
class Respondedor : public Anota {
public:
    // No value means that the user cancelled, which differs from confirming an empty text.
    explicit Respondedor(std::optional<QString> entrada = std::nullopt) : entrada_(std::move(entrada)) {}
    // Writes down the question before answering, so tests can check how many times the user was
    // asked, also after a cancel.
    QString inputBox(const QString& text, const QString&, const QString&, bool* ok) override
    {
        preguntas << text;
        if (ok)
            *ok = entrada_.has_value();
        return entrada_.value_or(QString());
    }
    QStringList preguntas;

private:
    std::optional<QString> entrada_;
};

// Puts the real launcher and the standard waiting times in place, and restores shared state
// afterwards, since shortened times or an installed direct launcher would otherwise reach the next
// test.
class LanzadoresTest : public InicioTest {
protected:
    void SetUp() override
    {
        InicioTest::SetUp();
        setManejadorMenuExes({});
        gTiemposKeloCore() = TiemposKeloCore{};
    }
    void TearDown() override
    {
        gTiemposKeloCore() = TiemposKeloCore{};
        setLanzadorDirecto({});
        InicioTest::TearDown();
    }
};

TEST_F(LanzadoresTest, WhatTheLauncherPassesIsReadBackByTheStartUp)
{
    // Created in the application folder of this test; the launcher is given "hermano.exe" and must
    // find the program without the extension.
    const QString programa = app_.file(QStringLiteral("hermano"));
    testsupport::escribeProgramaGrabador(programa, app_.file(QStringLiteral("args.out")));
    // The second set holds the separators, quotes and names of the argument format itself. A user
    // containing ";@Caja=9" must not be read as a cash desk, and a cash desk whose value is
    // "@Caja=" must not be taken for a name.
    struct Caso {
        const char* nombre;
        QString servidor, base, usuario, clave, extra, caja;
    } casos[] = {
        {"plain", QStringLiteral("(sqlite)\\demo"), QStringLiteral("DEMO"), QStringLiteral("ANA"), QStringLiteral("* *"),
         QStringLiteral("V_TA_RUBROS"), QStringLiteral("2")},
        {"hostile", QStringLiteral("SRV;1 \"x\""), QStringLiteral("VEN'TAS;DROP"), QStringLiteral("JOSÉ ÑANDÚ;@Caja=9"),
         QStringLiteral("p;w=\"'ü @x"), QStringLiteral("a;\"b\"=c'ñ"), QStringLiteral("@Caja=")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Without this the second case could read the arguments recorded by the first.
        QFile::remove(app_.file(QStringLiteral("args.out.listo")));
        gDB().gServidor = c.servidor;
        gDB().gDBName = c.base;
        gGlobal().gUsuarioLogeado = c.usuario;
        gGlobal().gClaveUsuario = c.clave;
        gGlobal().gCaja = c.caja;
        QString objetivo = QStringLiteral("SHELL:hermano.exe");
        // The launcher drops the first word and writes the rest back into this variable, which is
        // why it is compared again after the call.
        QString extra = QStringLiteral("consulta ") + c.extra;
        long resultado = 0;
        MenuExes(objetivo, extra, resultado);
        EXPECT_GT(resultado, 0);
        EXPECT_EQ(extra, c.extra);
        const QStringList args = testsupport::argumentosGrabados(app_.file(QStringLiteral("args.out")));
        for (const QString& v : {c.servidor, c.base, c.usuario, c.clave, c.extra, c.caja})
            EXPECT_TRUE(args.contains(v)) << v.toStdString();   // one argument each, unchanged
        // Turns a missing parameter into a visible text, so that it cannot be confused with one
        // that is present and empty.
        const auto lee = [&](const char* n) { return LeeParametroInicio(args, QString::fromLatin1(n)).value_or(QStringLiteral("<none>")); };
        EXPECT_EQ(lee("@Server"), c.servidor);
        EXPECT_EQ(lee("@DbName"), c.base);
        EXPECT_EQ(lee("@Usuario"), c.usuario);
        EXPECT_EQ(lee("@UsuarioLogeado"), c.usuario);
        EXPECT_EQ(lee("@Password"), c.clave);
        EXPECT_EQ(lee("@ParametroAdicional"), c.extra);
        EXPECT_EQ(lee("@Caja"), c.caja);
        // The launcher passes no such parameter, and the reader must say so instead of returning a
        // neighbouring value.
        EXPECT_EQ(lee("@Menu"), QStringLiteral("<none>"));
    }
    // Plain values also read back from the arguments joined into one text.
    const QString unido = QStringList{QStringLiteral(";"), QStringLiteral("@server="), QStringLiteral("SRV1"),
                                      QStringLiteral(";"), QStringLiteral("@Caja="), QStringLiteral("3"),
                                      QStringLiteral(";")}.join(QLatin1Char(' '));
    // The names are found whatever their case: "@server=" answers to @Server. In this joined form
    // the spaces and semicolons have to mark the limits, so it is tried with plain values only.
    EXPECT_EQ(LeeParametroInicio(QStringList{unido}, QStringLiteral("@Server")), QStringLiteral("SRV1"));
    EXPECT_EQ(LeeParametroInicio(QStringList{unido}, QStringLiteral("@Caja")), QStringLiteral("3"));
}

// Prepares everything the ticket request draws on: the connection's data, the user, the computer
// name, a local server and a recorder in the place of the browser. Tests differ mainly in what the
// server answers, and judge by the requests received, the boxes shown and the browser's arguments.
class KeloCoreTest : public LanzadoresTest {
protected:
    void SetUp() override
    {
        LanzadoresTest::SetUp();
        abreDemo();
        DB_Dll& db = gDB();
        // These fields and the user below reappear encoded in cuerpo(); a change here needs the
        // same change there.
        db.gServidor = QStringLiteral("(sqlite)\\demo");
        db.gDBName = QStringLiteral("DEMO");
        db.gUsuario = QStringLiteral("DEMO");
        db.gUserPassWord = QStringLiteral("Sql#Secreta");
        db.gEsAdmin = true;
        gGlobal().gUsuarioLogeado = QStringLiteral("ANA");
        // Made of characters that would break a form body if sent raw: a space, a letter outside
        // ASCII, an ampersand, an equals sign and a plus.
        gGlobal().gClaveUsuario = QStringLiteral("Clave ñ&=+");
        // With only this folder on the search path, the recorder named chromium is the browser
        // that gets found.
        path_ = std::make_unique<testsupport::EnvScope>("PATH", bin_.path());
        equipo_ = std::make_unique<testsupport::EnvScope>("COMPUTERNAME", QStringLiteral("PC-1"));
        testsupport::escribeProgramaGrabador(bin_.file(QStringLiteral("chromium")), bin_.file(QStringLiteral("nav.out")));
    }
    void TearDown() override
    {
        // The environment is restored before the base class cleans up, in the reverse order of its
        // setting.
        equipo_.reset();
        path_.reset();
        LanzadoresTest::TearDown();
    }
    // The marker is in capitals and followed by a fragment, and the address is quoted. The module
    // must still come out as ventas/pedidos, without query or fragment.
    QString comando() const
    {
        return QStringLiteral("msedge --app=\"") + http_.base() + QStringLiteral("/ventas/pedidos?DIRECTO=1#x\" --otra");
    }
    // The exact form body, with fields in the order sent and values as percent-encoded UTF-8. The
    // "ñ" becomes %C3%B1 and the plus %2B; a raw plus would be read as a space. The session name
    // joins program, user and computer with a bar, written %7C.
    QString cuerpo(const QString& extra = QString()) const
    {
        return QStringLiteral("servidor=%28sqlite%29%5Cdemo&baseDatos=DEMO&usuarioSql=DEMO&passwordSql=Sql%23Secreta"
                              "&usuarioSistema=ANA&passwordSistema=Clave%20%C3%B1%26%3D%2B&modulo=ventas%2Fpedidos"
                              "&nombreSesion=")
               + vb::App::EXEName() + QStringLiteral("%7CANA%7CPC-1") + extra;
    }
    // No message may carry a password.
    static void sinClaves(const QStringList& textos)
    {
        // The SQL password is sought both raw and percent-encoded. For the user's password its
        // first word is enough, as encoding leaves it unchanged.
        for (const QString& t : textos) {
            EXPECT_FALSE(t.contains(QStringLiteral("Sql#Secreta"))) << t.toStdString();
            EXPECT_FALSE(t.contains(QStringLiteral("Sql%23Secreta"))) << t.toStdString();
            EXPECT_FALSE(t.contains(QStringLiteral("Clave"))) << t.toStdString();
        }
    }
    ServidorHttp http_;
    testsupport::ScratchDir bin_;
    std::unique_ptr<testsupport::EnvScope> path_;
    std::unique_ptr<testsupport::EnvScope> equipo_;
};

TEST_F(KeloCoreTest, TheTicketOpensTheBrowserOnTheConsumingPage)
{
    // The outer spaces must be trimmed before the ticket is encoded: a+b/c= ends up in the address
    // as a%2Bb%2Fc%3D.
    http_.respuestas.push_back({200, "  a+b/c=  "});
    // Installs the handler through which MenuExes offers the command to the ticket road before
    // starting a browser.
    InstalaLanzadorKeloCore();
    EXPECT_EQ(MenuExes(comando(), QString()), 1);
    // An assertion that stops the test, because first() on an empty list is not allowed.
    ASSERT_EQ(http_.pedidos.size(), 1);
    const auto& p = http_.pedidos.first();
    EXPECT_EQ(p.linea, "POST /api/vb6/auth-ticket HTTP/1.1");
    EXPECT_TRUE(p.cabeceras.contains("Content-Type: application/x-www-form-urlencoded; charset=utf-8"));
    EXPECT_TRUE(p.cabeceras.contains("Accept: text/plain"));
    EXPECT_EQ(QString::fromUtf8(p.cuerpo), cuerpo());
    const QStringList nav = testsupport::argumentosGrabados(bin_.file(QStringLiteral("nav.out")));
    EXPECT_EQ(nav, QStringList{QStringLiteral("--app=") + http_.base() + QStringLiteral("/vb6/consume?t=a%2Bb%2Fc%3D")});
    // The browser gets the ticket and nothing else about the session; arguments are visible to
    // other programs.
    sinClaves(nav);
}

TEST_F(KeloCoreTest, A428AsksOnceForTheCentralIdAndSendsItAgain)
{
    // The answers are used in this order: the first request is turned down for lack of the id, and
    // its repetition gets the ticket.
    http_.respuestas.push_back({428, "falta id"});
    http_.respuestas.push_back({200, "T1"});
    prompt::ScriptedPrompt sp;
    // The answer has spaces around it; the id is sent and stored as plain 77.
    sp.expectInputBox(QStringLiteral("Este equipo todavia no tiene configurado el Id de base de KeloCore SaaS.\r\n\r\n"
                                     "Es el numero que identifica esta base en KELO_CENTRAL (Admin > Bases dentro de KeloCore).\r\n\r\n"
                                     "Si no lo sabes, consultale al administrador del sistema o escribinos por WhatsApp al "
                                     "+54 9 351 555-0100."),
                      QStringLiteral(" 77 "), QStringLiteral("KeloCore - Falta un dato de configuracion"));
    // Leaves only the statements of this call in the log, so the two found below must come from
    // storing the id.
    gDB().gCnn.clearStatementLog();
    EXPECT_TRUE(AbreKeloCoreDirecto(comando(), true));
    EXPECT_TRUE(sp.verify());
    ASSERT_EQ(http_.pedidos.size(), 2);
    EXPECT_EQ(QString::fromUtf8(http_.pedidos[0].cuerpo), cuerpo());
    // The repeated request is the same body with the id added at its end.
    EXPECT_EQ(QString::fromUtf8(http_.pedidos[1].cuerpo), cuerpo(QStringLiteral("&idBaseCentral=77")));
    // Inserts only when the key does not exist; together with the update below, the value ends up
    // stored whether or not there was a row before.
    EXPECT_TRUE(gDB().gCnn.statementLog().contains(
        QStringLiteral("IF NOT EXISTS(SELECT 1 FROM TA_CONFIGURACION WHERE CLAVE = 'KELOCORE_IDBASE') INSERT INTO "
                       "TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', 'KELOCORE_IDBASE', '77')")));
    EXPECT_TRUE(gDB().gCnn.statementLog().contains(
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '77' WHERE CLAVE = 'KELOCORE_IDBASE'")));
    // A single row with 77, so insert and update together did not create a duplicate.
    EXPECT_EQ(filas(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'KELOCORE_IDBASE'")),
              QStringList{QStringLiteral("77")});
    EXPECT_EQ(testsupport::argumentosGrabados(bin_.file(QStringLiteral("nav.out"))).value(0),
              QStringLiteral("--app=") + http_.base() + QStringLiteral("/vb6/consume?t=T1"));

    // A second 428 after the id was given is shown with its hint, without asking again.
    http_.respuestas.push_back({428, ""});
    http_.respuestas.push_back({428, ""});
    // The id stored earlier does not suppress the question: the server's 428 decides. The new
    // answer, 78, goes out with the second request.
    Respondedor r(QStringLiteral("78"));
    EXPECT_TRUE(AbreKeloCoreDirecto(comando(), true));
    // Two 428 answers but one question, which keeps a server that insists from asking the user
    // without end.
    EXPECT_EQ(r.preguntas.size(), 1);
    ASSERT_EQ(r.textos.size(), 1);
    EXPECT_EQ(r.textos.first(), QStringLiteral("No se pudo obtener el ticket de KeloCore.\r\n\r\nHTTP: 428\r\nURL llamada: ")
                                    + http_.base() + QStringLiteral("/api/vb6/auth-ticket\r\nURL base: ") + http_.base()
                                    + QStringLiteral("\r\nModulo: ventas/pedidos\r\nServidor/Base SQL: (sqlite)\\demo / DEMO\r\n"
                                                     "Usuario sistema: ANA\r\n\r\nPista: Falta configurar Cfg(\"KELOCORE_IDBASE\") en "
                                                     "este equipo (Id de la base en KELO_CENTRAL)."));
    EXPECT_EQ(r.titulos.first(), QStringLiteral("KeloCore"));
    EXPECT_EQ(r.estilos.first(), prompt::vbCritical);
    // Shows that the second request did carry the id, so the message is about an answer given
    // after it.
    EXPECT_TRUE(QString::fromUtf8(http_.pedidos.last().cuerpo).endsWith(QStringLiteral("&idBaseCentral=78")));
}

TEST_F(KeloCoreTest, AnswersToTheIdQuestion)
{
    const QString tel = QStringLiteral("+54 9 351 555-0100");
    // Each unusable answer has its own text and icon: cancelling is only information, while text
    // that is not a number and values below 1 are warnings.
    struct Caso {
        const char* respuesta;   // nullptr: cancelled
        QString mensaje;
        int estilo;
    } casos[] = {
        {nullptr, QStringLiteral("No se configuro el Id de base.\r\nConsultale al administrador del sistema o escribinos por WhatsApp al ")
                      + tel + QStringLiteral(" para poder abrir este modulo."), prompt::vbInformation},
        {"abc", QStringLiteral("El Id de base tiene que ser un numero.\r\nConsultale al administrador del sistema o escribinos por WhatsApp al ")
                    + tel + QStringLiteral("."), prompt::vbExclamation},
        {"0", QStringLiteral("El Id de base no es valido."), prompt::vbExclamation},
        {"-4", QStringLiteral("El Id de base no es valido."), prompt::vbExclamation},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.respuesta ? c.respuesta : "(cancel)");
        // One answer is enough, because a rejected id must not lead to a second request.
        http_.respuestas.push_back({428, ""});
        Respondedor r(c.respuesta ? std::optional<QString>(QString::fromLatin1(c.respuesta)) : std::nullopt);
        // True means that the command was taken care of, not that a page opened. The launcher
        // therefore does not go on to try the browser.
        EXPECT_TRUE(AbreKeloCoreDirecto(comando(), true));   // ends after the box, nothing more
        EXPECT_EQ(r.preguntas.size(), 1);
        EXPECT_EQ(r.textos, QStringList{c.mensaje});
        EXPECT_EQ(r.estilos, QList<int>{c.estilo});
        EXPECT_EQ(r.titulos, QStringList{QStringLiteral("KeloCore")});
    }
    // After all four answers the key is still missing: the id is checked before it is stored.
    EXPECT_TRUE(filas(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'KELOCORE_IDBASE'")).isEmpty());
}

TEST_F(KeloCoreTest, ServerFailuresAreExplained)
{
    // Short times, so that the case without an answer ends in about a second.
    gTiemposKeloCore() = TiemposKeloCore{200, 200, 200, 400};
    const QString pie = QStringLiteral("\r\nModulo: ventas/pedidos\r\nBase: (sqlite)\\demo / DEMO\r\nDetalle: ");
    struct Caso {
        const char* nombre;
        // Without a value the queue stays empty and the server keeps the connection open in
        // silence.
        std::optional<ServidorHttp::Respuesta> respuesta;   // none: the server never answers
        // Closes the server for good, so the case that uses it has to be the last of the list.
        bool cerrado;
        QString comienzo;
        QString final;
    } casos[] = {
        {"500", ServidorHttp::Respuesta{500, QByteArray(600, 'x')}, false,
         QStringLiteral("No se pudo obtener el ticket de KeloCore.\r\n\r\nHTTP: 500\r\n"),
         QStringLiteral("Pista: KeloCore recibio la solicitud pero fallo del lado servidor. Revisar logs de KeloCore.")},
        {"404", ServidorHttp::Respuesta{404, ""}, false, QStringLiteral("No se pudo obtener el ticket de KeloCore."),
         QStringLiteral("Pista: No existe el endpoint en esa URL. Revisar serverBaseUrl, puerto y que KeloCore tenga "
                        "publicado POST /api/vb6/auth-ticket.")},
        {"blank ticket", ServidorHttp::Respuesta{200, "   "}, false, QStringLiteral("KeloCore no devolvio ticket."),
         QStringLiteral("KeloCore no devolvio ticket.")},
        {"hangs", std::nullopt, false, QStringLiteral("No se pudo solicitar el ticket a KeloCore.\r\nURL: "),
         pie + QStringLiteral("Se agotó el tiempo de espera de la respuesta.")},
        {"refuses", std::nullopt, true, QStringLiteral("No se pudo solicitar el ticket a KeloCore.\r\nURL: "), pie},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Starts each case from an empty queue, so an answer that was not used cannot serve the
        // next one.
        http_.respuestas.clear();
        if (c.respuesta)
            http_.respuestas.push_back(*c.respuesta);
        if (c.cerrado)
            http_.cierra();
        Respondedor r;
        EXPECT_TRUE(AbreKeloCoreDirecto(comando(), true));
        ASSERT_EQ(r.textos.size(), 1);
        const QString m = r.textos.first();
        EXPECT_TRUE(m.startsWith(c.comienzo)) << m.toStdString();
        // When the connection is refused, the text after "Detalle: " is left unchecked, so the
        // expected part is looked for inside the message and not at its end.
        if (c.cerrado)
            EXPECT_TRUE(m.contains(c.final)) << m.toStdString();
        else
            EXPECT_TRUE(m.endsWith(c.final)) << m.toStdString();
        EXPECT_EQ(r.titulos.first(), QStringLiteral("KeloCore"));
        // The 500 case answers with 600 letters x; none of that body may show up in the message.
        EXPECT_FALSE(m.contains(QLatin1String("xxx"))) << m.toStdString();
        sinClaves({m});
    }
    // Covers all the cases above: not one of them may have started the browser.
    EXPECT_FALSE(QFile::exists(bin_.file(QStringLiteral("nav.out.listo"))));
}

// Servers that send too much, without end, a byte at a time, or an error
// page: the request ends within its cap and its deadline, and the message
// beside the request never holds what the server sent.
TEST_F(KeloCoreTest, HostileServersEndInAMessageWithoutTheirText)
{
    gTiemposKeloCore() = TiemposKeloCore{200, 200, 200, 400};   // 1 s in all, 400 ms between pieces
    // With neither a length nor chunks, the body lasts until the connection closes, so the client
    // cannot know its size beforehand.
    const QByteArray sinLargo = "HTTP/1.1 200 OK\r\nConnection: close";
    const QByteArray secreto = "<html>Traza interna: SECRETO del servidor</html>";
    const QString supera = QStringLiteral("Detalle: La respuesta del servidor supera el tamaño admitido");
    const QString vencido = QStringLiteral("Detalle: Se agotó el tiempo de espera de la respuesta.");
    const QString pista500 =
        QStringLiteral("Pista: KeloCore recibio la solicitud pero fallo del lado servidor. Revisar logs de KeloCore.");
    struct Caso {
        const char* nombre;
        QByteArray cabeceras;
        qint64 largo;     // -1: without end
        // At 50 ms for each byte, 200 bytes take 10 seconds. Every pause is below the limit of 400
        // ms between pieces, so only the limit of one second for the whole request can end it.
        int goteoMs;
        QString final;
    } casos[] = {
        {"300 MB declared", "HTTP/1.1 200 OK\r\nContent-Length: 300000000", 300000000, 0, supera},
        {"300 MB undeclared", sinLargo, 300000000, 0, supera},
        {"without end", sinLargo, -1, 0, supera},
        {"dripping", "HTTP/1.1 200 OK\r\nContent-Length: 200", 200, 50, vencido},
        {"error page", "HTTP/1.1 500 Error\r\nContent-Length: " + QByteArray::number(secreto.size()), secreto.size(),
         0, pista500},
        {"error page without end", "HTTP/1.1 500 Error\r\nConnection: close", -1, 0, pista500},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The stream server sends this text with its answers, which gives the check below a word
        // to look for.
        ServidorFlujo servidor(c.cabeceras, c.largo, secreto, c.goteoMs);
        Respondedor r;
        EXPECT_TRUE(AbreKeloCoreDirecto(
            QStringLiteral("msedge --app=") + servidor.base() + QStringLiteral("/ventas/pedidos?directo=1"), true));
        ASSERT_EQ(r.textos.size(), 1);
        const QString m = r.textos.first();
        EXPECT_TRUE(m.endsWith(c.final)) << m.toStdString();
        EXPECT_FALSE(m.contains(QLatin1String("SECRETO")) || m.contains(QLatin1String("Respuesta KeloCore")))
            << m.toStdString();
        // Applies to bodies declared longer than the text, which leaves out the endless ones (-1)
        // and the short error page. Fewer bytes sent than announced means that the client stopped
        // the transfer itself.
        if (c.largo > secreto.size())   // never read whole
            EXPECT_LT(servidor.enviados(), c.largo);
        sinClaves({m});
    }
    EXPECT_FALSE(QFile::exists(bin_.file(QStringLiteral("nav.out.listo"))));
}

// A ticket answer cut short (a longer length than was sent, chunks without
// the last one, a reset inside the body, a gzip body without its end) is no
// ticket: the browser does not open on a part of it.
TEST_F(KeloCoreTest, ATicketCutShortOpensNothing)
{
    // Longer than in the tests above, so that the cut is noticed as such and does not end as a
    // time-out.
    gTiemposKeloCore() = TiemposKeloCore{1000, 1000, 1000, 2000};
    const QByteArray ticket = "a+b/c=";
    const QByteArray gzip = QByteArray::fromBase64("H4sIAAAAAAACA0vUTtJPtgUAaSn9cAYAAAA=");   // "a+b/c=" in gzip, whole
    struct Caso {
        const char* nombre;
        // The exact bytes the server writes. The two lengths of 1000 promise far more than the 6
        // characters of the ticket, and the chunked one lacks the closing chunk of size 0.
        QByteArray salida;
        // Closing ends the stream in the normal way, while a reset breaks the connection; both
        // must give the same message. For gzip, 18 of 26 bytes are sent and declared, so the HTTP
        // length agrees and only the format's 8 closing bytes, checksum and size, are absent.
        ServidorCrudo::Fin fin;
    } casos[] = {
        {"a longer Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + ticket, ServidorCrudo::Fin::Cierra},
        {"chunks without the last one", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n" + ticket + "\r\n",
         ServidorCrudo::Fin::Cierra},
        {"reset inside the body", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + ticket, ServidorCrudo::Fin::Reinicia},
        {"gzip without its end", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 18\r\n\r\n" + gzip.left(18),
         ServidorCrudo::Fin::Cierra},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ServidorCrudo servidor(c.salida, c.fin);
        Respondedor r;
        EXPECT_TRUE(AbreKeloCoreDirecto(
            QStringLiteral("msedge --app=") + servidor.base() + QStringLiteral("/ventas/pedidos?directo=1"), true));
        ASSERT_EQ(r.textos.size(), 1);
        EXPECT_TRUE(r.textos.first().startsWith(QStringLiteral("No se pudo solicitar el ticket a KeloCore.")));
        EXPECT_TRUE(r.textos.first().endsWith(QStringLiteral("Detalle: La respuesta del servidor llegó incompleta")))
            << r.textos.first().toStdString();
        // A single connection: the request, which carries passwords, is not repeated after the
        // failure.
        EXPECT_EQ(servidor.atendidos(), 1);
    }
    EXPECT_FALSE(QFile::exists(bin_.file(QStringLiteral("nav.out.listo"))));
    // The same ticket whole, in gzip, opens the browser.
    ServidorCrudo entero("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 26\r\n\r\n" + gzip);
    // No box may appear this time, so the failures above are due to the cut and not to the
    // compression.
    Respondedor r;
    EXPECT_TRUE(AbreKeloCoreDirecto(QStringLiteral("msedge --app=") + entero.base() + QStringLiteral("/ventas/pedidos?directo=1"), true));
    EXPECT_TRUE(r.textos.isEmpty()) << r.textos.join('|').toStdString();
    EXPECT_EQ(testsupport::argumentosGrabados(bin_.file(QStringLiteral("nav.out"))),
              QStringList{QStringLiteral("--app=") + entero.base() + QStringLiteral("/vb6/consume?t=a%2Bb%2Fc%3D")});
}

// The ticket over HTTPS: the passwords in the request go only to a server
// whose certificate the client trusts. One it does not trust ends the
// request before anything is sent, and a redirect to plain HTTP is not
// followed; both end in a message, and nothing opens.
TEST_F(KeloCoreTest, OverHttpsThePasswordsGoOnlyToATrustedServer)
{
    gTiemposKeloCore() = TiemposKeloCore{1000, 1000, 1000, 2000};
    const ConfianzaPrueba confianza;
    // Returns whether the command was taken, which is true for failures too; the boxes and the
    // recorder tell how it ended.
    const auto abre = [](const QString& base) {
        return AbreKeloCoreDirecto(QStringLiteral("msedge --app=") + base + QStringLiteral("/ventas/pedidos?directo=1"), true);
    };
    // Gives a valid ticket at whatever address it is asked, so a request that did get through
    // would open the browser and fail the test.
    const auto ticket = [](const QString&) {
        RespuestaPrueba r;
        r.cuerpo = "T9";
        return r;
    };
    // Two certificates that must be refused, each with a new server so that its list of requests
    // starts empty.
    for (const QByteArray& certificado : {certificadosprueba::kPropio, certificadosprueba::kOtroNombre}) {
        ServidorPrueba ajeno(ticket);
        ajeno.cifra(certificado);
        Respondedor r;
        EXPECT_TRUE(abre(ajeno.base()));
        ASSERT_EQ(r.textos.size(), 1);
        EXPECT_TRUE(r.textos.first().startsWith(QStringLiteral("No se pudo solicitar el ticket a KeloCore.")));
        EXPECT_TRUE(r.textos.first().endsWith(QStringLiteral("Detalle: Error en la conexión segura con el servidor")))
            << r.textos.first().toStdString();
        // The refusal comes during the handshake, before the HTTP request with its passwords is
        // written.
        EXPECT_TRUE(ajeno.pedidos().isEmpty());
    }

    // The plain HTTP target of the redirect. It is declared before the server that refers to it,
    // so it still exists while that one is in use.
    ServidorPrueba claro(ticket);
    ServidorPrueba desvia([&](const QString& destino) {
        RespuestaPrueba r;
        // A 307 asks the client to repeat the same method and body at the new address, so
        // following it would send the passwords without encryption.
        r.estado = 307;
        r.cabeceras << qMakePair(QByteArray("Location"), (claro.base() + destino).toUtf8());
        return r;
    });
    desvia.cifra(certificadosprueba::kLocal);
    Respondedor r;
    EXPECT_TRUE(abre(desvia.base()));
    ASSERT_EQ(r.textos.size(), 1);
    // The redirect is reported like any other answer that is not a ticket, with its status number.
    EXPECT_TRUE(r.textos.first().startsWith(QStringLiteral("No se pudo obtener el ticket de KeloCore.\r\n\r\nHTTP: 307\r\n")))
        << r.textos.first().toStdString();
    EXPECT_EQ(desvia.pedidos(), QStringList{QStringLiteral("/api/vb6/auth-ticket")});
    // The target would have recorded a request; its empty list proves that the redirect was not
    // followed.
    EXPECT_TRUE(claro.pedidos().isEmpty());
    EXPECT_FALSE(QFile::exists(bin_.file(QStringLiteral("nav.out.listo"))));

    ServidorPrueba seguro(ticket);
    seguro.cifra(certificadosprueba::kLocal);
    Respondedor bien;
    EXPECT_TRUE(abre(seguro.base()));
    // The counterpart of the refusals: with the accepted certificate the same command opens
    // without a box.
    EXPECT_TRUE(bien.textos.isEmpty()) << bien.textos.join('|').toStdString();
    EXPECT_EQ(seguro.pedidos(), QStringList{QStringLiteral("/api/vb6/auth-ticket")});
    EXPECT_EQ(testsupport::argumentosGrabados(bin_.file(QStringLiteral("nav.out"))),
              QStringList{QStringLiteral("--app=") + seguro.base() + QStringLiteral("/vb6/consume?t=T9")});
}

TEST_F(KeloCoreTest, AddressesThatAreNotDirectGoToTheBrowserAsTheyAre)
{
    // Here false means "not mine": the command is left to the ordinary browser start, without a
    // box and without a request to the server. The marker, a module and --app= are all needed.
    for (const QString& c : {QStringLiteral("msedge --app=http://h:1/m"),            // no marker
                             QStringLiteral("msedge --app=http://h:1?directo=1"),    // no module
                             QStringLiteral("msedge http://h:1/m?directo=1")})       // no --app=
        EXPECT_FALSE(AbreKeloCoreDirecto(c, true)) << c.toStdString();
    EXPECT_TRUE(http_.pedidos.isEmpty());

    // The base is scheme, host and port. The module is the path without its first slash, cut at
    // the query or the fragment and trimmed, so "/ m #x?y" gives m. Without a scheme both are
    // empty.
    struct Caso {
        const char* url;
        const char* base;
        const char* modulo;
    } casos[] = {
        {"https://kelo.ejemplo:8443/ventas/pedidos?directo=1", "https://kelo.ejemplo:8443", "ventas/pedidos"},
        {"http://h:1", "http://h:1", ""},
        {"http://h:1/ m #x?y", "http://h:1", "m"},
        {"h/m", "", ""},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(BaseDeUrl(QString::fromLatin1(c.url)), QString::fromLatin1(c.base)) << c.url;
        EXPECT_EQ(ModuloDeUrl(QString::fromLatin1(c.url)), QString::fromLatin1(c.modulo)) << c.url;
    }
    // The slash is encoded too, so a module such as ventas/pedidos stays inside one form value.
    EXPECT_EQ(CodificaUrlUtf8(QStringLiteral("a b/ñ")), QStringLiteral("a%20b%2F%C3%B1"));
    // Letters, digits and ~ . _ - pass unchanged; the euro sign becomes its three UTF-8 bytes.
    EXPECT_EQ(CodificaUrlUtf8(QStringLiteral("~._-Z9€")), QStringLiteral("~._-Z9%E2%82%AC"));

    // A base with a trailing "/" loses exactly one before the addresses are built.
    http_.respuestas.push_back({200, "T"});
    // Starts as true so that the check below proves that the call cleared it.
    bool requiere = true;
    QString mensaje;
    // The trailing space goes first and then the slash; otherwise the request line would read
    // "//api". The two empty texts are the optional values.
    EXPECT_TRUE(AbreModuloKeloCore(http_.base() + QStringLiteral("/ "), QStringLiteral(" m "), QStringLiteral("s"),
                                   QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("U"),
                                   QStringLiteral("P"), QString(), QString(), requiere, mensaje));
    EXPECT_FALSE(requiere);
    EXPECT_EQ(http_.pedidos.last().linea, "POST /api/vb6/auth-ticket HTTP/1.1");
    // Optional values that are empty are left out with their names, so the body ends at the
    // module.
    EXPECT_EQ(http_.pedidos.last().cuerpo,
              "servidor=s&baseDatos=d&usuarioSql=u&passwordSql=p&usuarioSistema=U&passwordSistema=P&modulo=m");
    // A password of one space counts as missing; the call returns false and explains why in the
    // message.
    EXPECT_FALSE(AbreModuloKeloCore(http_.base(), QStringLiteral("m"), QStringLiteral("s"), QStringLiteral("d"),
                                    QStringLiteral("u"), QStringLiteral(" "), QStringLiteral("U"), QStringLiteral("P"),
                                    QString(), QString(), requiere, mensaje));
    EXPECT_EQ(mensaje, QStringLiteral("Falta clave SQL."));
}

} // namespace
