#include "app/MensajesDeQt.h"

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "app/Cargador.h"
#include "app/MemoriaAgotada.h"
#include "data/RegistroZkErr.h"
#include "data/ReportaError.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/LimitesMemoria.h"
#include "platform/vb/TextoAMostrar.h"

namespace mensajesqt {

namespace {

constexpr char kSinPantalla[] =
    "El programa no puede abrir su ventana: no se pudo iniciar la pantalla gráfica (el complemento \"%1\" de Qt). "
    "Revise que el programa corra en una sesión gráfica y vuelva a abrirlo.";
constexpr char kErrorDeQt[] =
    "Qt encontró un error del que el programa no puede seguir y el programa se cierra sin haber terminado lo que "
    "estaba haciendo (la base de datos quedó como estaba). Detalle: %1";

// VB's "internal error", for Qt's.
constexpr long kErrorInterno = 51;

// The name of the screen plugin Qt could not load or find, from its warning; and
// whether the plugin was loaded and found no X server to connect to (then
// the screen is missing, whatever the limit of the memory).
char gPantalla[64] = "xcb";
std::atomic<bool> gSinServidor{false};

QtMessageHandler gManejadorAnterior = nullptr;

// Whether a window of the program's was shown.
std::atomic<bool> gVentanaMostrada{false};

// One of Qt's messages as a line of ZKERR.LOG, passed over (its words as a
// text from outside is logged: any secret masked, controls as blanks). Its
// failures are passed over.
void anota(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    try {
        QFile log;
        if (zkerr::Abre(log, RutaLogReportaError()))
            zkerr::Escribe(log, zkerr::Linea(zkerr::Ahora(), zkerr::ParteRutina(QString::fromLatin1(memoria::kRutinaInicio)),
                                             QStringLiteral("Aviso de Qt: ")
                                                 + vb::textoAMostrar(qFormatLogMessage(tipo, contexto, texto)),
                                             QStringLiteral(" Sin aviso : "), zkerr::PalabraRespuesta(prompt::vbIgnore, false)));
    } catch (...) {
    }
}

void alMensajeDeQt(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    if (texto.startsWith(QLatin1String("Could not load the Qt platform plugin \""))
        || texto.startsWith(QLatin1String("Could not find the Qt platform plugin \""))) {
        const QByteArray nombre = texto.section(QLatin1Char('"'), 1, 1).toLatin1().left(sizeof gPantalla - 1);
        std::memcpy(gPantalla, nombre.constData(), size_t(nombre.size()) + 1);
    }
    if (texto.startsWith(QLatin1String("could not connect to display")))
        gSinServidor.store(true);
    if (tipo != QtFatalMsg) {
        // What Qt says of its own, before the window (the debug messages
        // someone turned on go where they went).
        if (tipo != QtDebugMsg && !gVentanaMostrada.load())
            anota(tipo, contexto, texto);
        else if (gManejadorAnterior)
            gManejadorAnterior(tipo, contexto, texto);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contexto, texto)));
        return;
    }
    memoria::LiberaReserva();
    if (texto.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
        if (vb::limites::espacioLimitado() && !gSinServidor.load())
            memoria::TerminaSinVentana(memoria::kErrorSinMemoria, QString::fromUtf8(memoria::kSinMemoriaParaVentanas),
                                       memoria::kRutinaInicio);
        memoria::TerminaSinVentana(kErrorInterno, QString::fromUtf8(kSinPantalla).arg(QString::fromLatin1(gPantalla)),
                                   memoria::kRutinaInicio);
    }
    memoria::TerminaSinVentana(kErrorInterno, QString::fromUtf8(kErrorDeQt).arg(texto.simplified()),
                               memoria::kRutinaInicio);
}

// Notes the first window shown, and then stops looking.
class PrimeraVentana : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
            gVentanaMostrada.store(true);
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

void Instala()
{
    gManejadorAnterior = qInstallMessageHandler(alMensajeDeQt);
}

void SigueLaPrimeraVentana(QApplication& app)
{
    app.installEventFilter(new PrimeraVentana(&app));
}

} // namespace mensajesqt
