/*
 * Runs the start-up sequence: reads the parameters into locals and gGlobal(), opens gDB(),
 * prepares lookups and settings, checks the user and records the access. Steps go through a
 * StepRunner, whose handler either skips a failed step or ends the program; the user check has its
 * own try instead. Opening, preparation and check sit in one loop, because the login form may name
 * another database or server, and then they must be repeated there. Later steps read what earlier
 * ones stored, so their order matters.
 */
#include "startup/VerificaConexion.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "data/Auditoria.h"
#include "data/DB_Dll.h"
#include "data/ReportaError.h"
#include "data/TextoSql.h"
#include "data/frmAcceso.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "platform/ado/ConnectionString.h"
#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsIni.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/App.h"
#include "platform/vb/Format.h"
#include "platform/vb/StepRunner.h"
#include "platform/vb/VbError.h"
#include "startup/ActualizaEsquema.h"
#include "startup/ArchivoTienda.h"
#include "startup/FormularioAcceso.h"
#include "startup/KeloCore.h"
#include "startup/ParametrosInicio.h"
#include "startup/UsuarioValido.h"
#include "startup/config/BarraEstado.h"
#include "startup/config/Cfg.h"
#include "startup/config/ModGlobal.h"
#include "ui/Dll_Display.h"
#include "ui/UiContext.h"

namespace {

QString gArchivoAyuda;

constexpr int kSalidaCancelada = 0;
constexpr int kSalidaFallida = 1;

bool Igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Closes the notice window before the program ends. It does not return, which is why
// IntentosDeInicio can have it as its last statement and give no value.
[[noreturn]] void Termina(int codigo)
{
    gCartel().CartelCerrar();
    prompt::EndProgram(codigo);
}

// A file at the path, its name matched without regard to case.
bool ExisteArchivoSinMayusculas(const QString& ruta)
{
    // What was found is tested with isFile, so a folder of that name does not count. A request for
    // consultas.zkd is met by CONSULTAS.ZKD in the same folder.
    const QFileInfo fi(ruta);
    const QString hallado = vb::findFile(fi.path(), fi.fileName());
    return !hallado.isEmpty() && QFileInfo(hallado).isFile();
}

// Continuar: the user passed the check and the open connection stays. VolverAConectar: the user
// passed too, but the form names another database or server, so the caller must open that one and
// check again.
enum class ResultadoIntentos { Continuar, VolverAConectar };

// Up to three more tries on the login form after a failed user check.
ResultadoIntentos IntentosDeInicio(float inicio)
{
    ModGlobal& g = gGlobal();
    DB_Dll& db = gDB();
    RegistraPerf(QStringLiteral("VerificaConexion UsuarioValido fallo"), inicio,
                 QStringLiteral("Usuario=") + g.gUsuarioLogeado);
    prompt::MsgBox(QStringLiteral("El usuario o clave en la base de datos es incorrecto!") + QStringLiteral("\r\n")
                       + QStringLiteral("Intentelo nuevamente"),
                   prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Atencion!"));
    for (int intento = 1; intento <= 3; ++intento) {
        frmAcceso& f = frmAcceso::Instancia();
        f.TxtDbName->setText(db.gDBName);
        f.TxtServidor->setText(db.gServidor);
        f.TxtUserId->setText(g.gUsuarioLogeado);
        f.TxtUserPassword->setText(g.gClaveUsuario);
        MuestraPlataforma(f, db.gServidor, 0);
        f.MostrarModal();
        if (!f.Aceptar)
            Termina(kSalidaCancelada);
        // The values checked are those in gGlobal(), not the text boxes, and the row is read over
        // the connection open now, even when another server was typed. A wrong user or password
        // uses up one of the three passes; a failed read throws out of the loop.
        if (!UsuarioValido(g.gUsuarioLogeado, g.gClaveUsuario)) {
            prompt::MsgBox(QStringLiteral("Usuario o Clave incorrecta"), prompt::vbInformation + prompt::vbOKOnly,
                           QStringLiteral("Atencion"));
            RegistraAccionCpte(QString(), QString(), QStringLiteral("0"), true, false, false,
                               QStringLiteral("Intento de inicio de sesion fallido"), QString(), false);
            continue;
        }
        // Compared without regard to case: "demo" typed for DEMO stays on the open connection. A
        // real difference is stored in gDB() before returning, because the caller opens again with
        // those values.
        if (Igual(f.TxtDbName->text(), db.gDBName) && Igual(f.TxtServidor->text(), db.gServidor))
            return ResultadoIntentos::Continuar;
        db.gDBName = f.TxtDbName->text();
        db.gServidor = f.TxtServidor->text();
        return ResultadoIntentos::VolverAConectar;
    }
    prompt::MsgBox(QStringLiteral("Demasiados intentos para iniciar sesion!") + QStringLiteral("\r\n")
                       + QStringLiteral("Comuniquese con el administrador de sistemas"),
                   prompt::vbCritical + prompt::vbOKOnly, QStringLiteral("Atencion!"));
    Termina(kSalidaFallida);
}

} // namespace

QString ArchivoAyudaPrograma() { return gArchivoAyuda; }

// Only cuts text; no name is resolved. The "/" is handled first, since a ":" may stand before it:
// "np:x/SRV01:1433" becomes "SRV01:1433" and then "SRV01", whereas cutting at ":" first would
// leave "np".
QString ObtieneIP(const QString& Servidor)
{
    QString r = Servidor;
    const qsizetype barra = r.indexOf(QLatin1Char('/'));
    if (barra >= 0)
        r = r.mid(barra + 1);
    const qsizetype dosPuntos = r.indexOf(QLatin1Char(':'));
    if (dosPuntos >= 0)
        r = r.left(dosPuntos);
    return r;
}

void VerificaConexion()
{
    QString conexion;
    VerificaConexion(false, QString(), conexion, 3);
}

void VerificaConexion(bool UltimoValor, const QString& Parametros, QString& ConnString, long lCursor)
{
    ModGlobal& g = gGlobal();
    ConectaEntornoDatos();
    InstalaFormularioAcceso();
    InstalaLanzadorKeloCore();
    ui::context().nombreBase = [] { return gDB().gDBName; };

    // Error 5 skips the failing step (the notice window stays closed); any
    // other failure is shown, written to ZKERR.LOG and ends the program.
    vb::StepRunner run([](const vb::VbError& e) -> int {
        gCartel().CartelCerrar();
        if (e.number() == vb::err::InvalidCall)
            return vb::StepIgnore;
        ReportaError(e, prompt::vbOKOnly + prompt::vbCritical, QVariant(QStringLiteral("VerificaConexion")));
        prompt::EndProgram(kSalidaFallida);
    });

    float inicio = 0;
    QString carpeta;
    QString texto;
    QStringList argumentos;
    QString servidor;
    QString base;
    QString usuario;
    QString password;

    run([&] {
        inicio = Timer();
        RegistraPerf(QStringLiteral("VerificaConexion inicio"), inicio,
                     QStringLiteral("UltimoValor=") + vb::CStr(QVariant(UltimoValor)));
    });
    const auto avisoInicio = [] {
        bool cancelado = false;
        gCartel().CartelMostrar(cancelado, QVariant(QStringLiteral("Iniciando Aplicacion")),
                                QVariant(vb::App::EXEName()), QVariant(QStringLiteral("Espere por favor")));
    };
    run([&] {
        gCartel().CartelInicio(QStringLiteral("Conectando Base de Datos"), 0);
        avisoInicio();
    });
    run([&] { carpeta = gUtiles().AgregaBarra(vb::App::Path()); });
    run([&] { gArchivoAyuda = carpeta + QStringLiteral("htmlhelp/kelovarplus.chm"); });
    run([&] {
        g.gCLetra = 0;
        g.gCFondo = 0xFFFFFF;
    });
    run([&] {
        // texto only decides whether there were parameters; argumentos is what gets read. The
        // command line stays split, so "@Server=" followed by "SRV01" is a pair and a value may
        // hold ";". Parametros becomes a single argument, which is read as "name=value;" text.
        texto = Parametros.isEmpty() ? ui::lineaComandoActual() : Parametros;
        // The launcher hands each value as an argument of its own.
        argumentos = Parametros.isEmpty() ? ArgumentosInicio() : QStringList{texto};
        // The stored connection is a fallback for a blank text. If a stored value cannot be
        // deciphered, error 5 skips the step before either variable changes, and the start goes on
        // as if without parameters.
        if (RecortaBlancos(texto).isEmpty() && UltimoValor) {
            texto = ParametrosUltimaConexion();
            argumentos = QStringList{texto};
        }
    });
    // Must come before the next step, which uses gClaveEquipo as the INI section name.
    run([&] { g.gClaveEquipo = ClaveEquipoDelSistema(); });
    run([&] {
        g.gFlatToolbars = vb::Val(gIni().LeeIni(QStringLiteral("HQ742vt.INI"), g.gClaveEquipo,
                                                QStringLiteral("FlatToolbars"), QStringLiteral("1")));
        ui::context().flatToolbars = g.gFlatToolbars;
    });

    // Taken once, before anything is opened. With a connection already open, the parameters and
    // the first opening are passed over, but the settings, the user check and the access record
    // still run.
    const bool yaConectado = gDB().gOpenFlag;
    if (!yaConectado) {
        // One step per parameter, so error 5 in one does not keep the others from being read.
        // Error 6, for a text over 32,767 characters, is not skipped and ends the program.
        run([&] { g.gParametroAdicional = LeeParametroInicio(argumentos, QStringLiteral("@ParametroAdicional")).value_or(QString()); });
        run([&] { g.gMenu = LeeParametroInicio(argumentos, QStringLiteral("@Menu")).value_or(QString()); });
        run([&] { servidor = LeeParametroInicio(argumentos, QStringLiteral("@Server")).value_or(QString()); });
        run([&] { base = LeeParametroInicio(argumentos, QStringLiteral("@DbName")).value_or(QString()); });
        run([&] { usuario = LeeParametroInicio(argumentos, QStringLiteral("@Usuario")).value_or(QString()); });
        // Comes after @Usuario is read because it falls back on it. A blank value counts as
        // missing: "@Usuario=ANA;@UsuarioLogeado=;" gives ANA.
        run([&] {
            const auto logeado = LeeParametroInicio(argumentos, QStringLiteral("@UsuarioLogeado"));
            if (!logeado || RecortaBlancos(*logeado).isEmpty())
                g.gUsuarioLogeado = RecortaBlancos(usuario);
            else
                g.gUsuarioLogeado = *logeado;
        });
        // A handed-over password wins; the command line is read only when there is none. With
        // neither, password stays empty and gClaveUsuario keeps its earlier value.
        run([&] {
            // This system's own programs get the password handed over, not
            // on their command line.
            auto clave = TomaClaveTraspasada();
            if (!clave)
                clave = LeeParametroInicio(argumentos, QStringLiteral("@Password"));
            if (clave) {
                password = *clave;
                g.gClaveUsuario = Igual(password, base) ? QStringLiteral("* *") : password;
            }
        });
        run([&] { g.gCaja = LeeParametroInicio(argumentos, QStringLiteral("@Caja")).value_or(QStringLiteral("1")); });
        // A leading "#" marks an Oracle server. It is removed before the next step passes servidor
        // to ObtieneIP: "#ORA1" becomes "ORA1". The connection text needs base, usuario and
        // password, so they are read above; it is built only when the caller gave none. Quoting
        // keeps a ";" inside a value from ending it early.
        run([&] {
            if (!RecortaBlancos(servidor).isEmpty() && servidor.startsWith(QLatin1Char('#'))) {
                servidor = servidor.mid(1);
                if (ConnString.isEmpty())
                    ConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + ado::quoteConnectionValue(base)
                                 + QStringLiteral(";User Id=") + ado::quoteConnectionValue(usuario) + QStringLiteral(";Password=")
                                 + ado::quoteConnectionValue(password) + QStringLiteral(";");
            }
        });
        run([&] {
            RegistraPerf(QStringLiteral("VerificaConexion parametros"), inicio,
                         QStringLiteral("Server=") + servidor + QStringLiteral(" Db=") + base
                             + QStringLiteral(" Usuario=") + usuario + QStringLiteral(" UsuarioLogeado=")
                             + g.gUsuarioLogeado);
            DB_Dll& db = gDB();
            db.gUsuario = base;
            db.gDBName = base;
            db.gUserPassWord = base;
            db.gServidor = ObtieneIP(servidor);
            RegistraPerf(QStringLiteral("VerificaConexion ObtieneIP"), inicio,
                         QStringLiteral("Servidor=") + servidor + QStringLiteral(" IP=") + db.gServidor);
        });
    }

    // On the first pass a connection is opened only when none was open; a repeated pass opens one
    // regardless.
    bool abrir = !yaConectado;
    for (;;) {
        if (abrir) {
            run([&] {
                const bool pide = RecortaBlancos(servidor).isEmpty() || RecortaBlancos(usuario).isEmpty();
                // An embedded file that is no shop: said once, as soon as it
                // is open, and nothing is read or written on it, nor does
                // anybody sign in on it.
                gDB().AlAbrirConexion([] {
                    // Registered before OpenServerADODB is called, so it is in place when the
                    // connection opens; set afterwards, it would miss that moment. nullopt lets
                    // the start go on.
                    if (const std::optional<QString> noEsTienda = ArchivoNoEsTienda(gDB())) {
                        gCartel().CartelCerrar();
                        prompt::MsgBox(*noEsTienda, prompt::vbCritical + prompt::vbOKOnly);
                        Termina(kSalidaFallida);
                    }
                });
                // Error 5 would only skip this step, so gOpenFlag is tested outside it: the steps
                // below need an open connection.
                gDB().OpenServerADODB(pide, lCursor, ConnString, true, true);
                RegistraPerf(QStringLiteral("VerificaConexion OpenServerADODB"), inicio,
                             QStringLiteral("OpenFlag=") + vb::CStr(QVariant(gDB().gOpenFlag)));
            });
            // OpenServerADODB has shown why (or the user left the form).
            if (!gDB().gOpenFlag)
                Termina(kSalidaFallida);
            // An embedded shop of an earlier schema is brought up to date.
            run([&] {
                if (ActualizaEsquemaBase(gDB()))
                    avisoInicio();
            });
            run([&] {
                VerificaConexionZK();
                RegistraPerf(QStringLiteral("VerificaConexion VerificaConexionZK"), inicio, QString());
            });
            run([&] {
                gDB().gCnn.setCommandTimeout(g.gTimeOut);
                gDB().gCnn.setIsolationLevel(256);
            });
        }
        if (!gDB().gDBName.isEmpty()) {
            run([&] {
                DB_Dll& db = gDB();
                g.gCadenaDsn = QStringLiteral("DSN=") + ado::quoteConnectionValue(db.gDBName) + QStringLiteral("; UID=")
                               + ado::quoteConnectionValue(db.gUsuario) + QStringLiteral("; PWD=")
                               + ado::quoteConnectionValue(db.gUserPassWord);
            });
            run([&] {
                gDB().gCnn.setDefaultDatabase(gDB().gDBName);
                Lib_ClsCons3& c = gConsultas();
                c.gConnString = gDB().gConnString;
                c.gUsarMascarasConsultas = true;
                c.gRutaMascaraConsultas = carpeta + QStringLiteral("consultas.zkd");
                // The path is set before this test, which reads it. A file already there, in
                // whatever case, is kept; the default masks are written only when none exists.
                if (!ExisteArchivoSinMayusculas(c.gRutaMascaraConsultas))
                    CreaMascarasConsultaDefault();
            });
            run([&] {
                gDB().gCnn.setDefaultDatabase(gDB().gDBName);
                if (!gDB().gDBName.isEmpty()) {
                    CfgMasUsadas(carpeta);
                    RegistraPerf(QStringLiteral("VerificaConexion CfgMasUsadas"), inicio, QString());
                }
            });
        }
        run([&] {
            if (g.gClaveUsuario != QLatin1String("* *"))
                return;
            const QString sql = QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = '")
                                + textosql::ComillasSql(g.gUsuarioLogeado)
                                + QStringLiteral("'");
            ado::Recordset rs;
            gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
            if (rs.State() != ado::adStateClosed && !rs.Eof()) {
                ClsUtiles& u = gUtiles();
                g.gClaveUsuario = u.Desencripta(u.SinNuloTexto(u.SinNulo(rs(QStringLiteral("Password")))));
            }
            gDB().CierraRecordset(rs);
        });

        // The user check is never skipped: a failure inside it ends the program.
        bool volver = false;
        // A plain try rather than run: the handler of run skips a step on error 5, which
        // Desencripta raises for a stored password it cannot read, and the start would then go on
        // without a completed check. Here error 5 ends the program like the others.
        try {
            if (!UsuarioValido(g.gUsuarioLogeado, g.gClaveUsuario))
                volver = IntentosDeInicio(inicio) == ResultadoIntentos::VolverAConectar;
        } catch (const vb::VbError& e) {
            gCartel().CartelCerrar();
            ReportaError(e, prompt::vbOKOnly + prompt::vbCritical, QVariant(QStringLiteral("VerificaConexion")));
            Termina(kSalidaFallida);
        }
        if (!volver)
            break;
        // Another database or server typed on the form: back to the opening
        // of the connection with them; the command-line values are not
        // applied again.
        abrir = true;
    }

    run([&] {
        RegistraPerf(QStringLiteral("VerificaConexion UsuarioValido ok"), inicio,
                     QStringLiteral("Usuario=") + g.gUsuarioLogeado);
    });
    run([&] {
        // Stands after the loop, so a start calls for one access record however many tries it
        // took, and only once the check has passed.
        RegistraIngresoTarea(QString());
        RegistraPerf(QStringLiteral("VerificaConexion RegistraIngresoTarea"), inicio, QString());
    });
    run([&] {
        gCartel().CartelCerrar();
        RegistraPerf(QStringLiteral("VerificaConexion fin"), inicio, QString());
    });
}
