#include "app/MensajesDeQt.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QWidget>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Cargador.h"
#include "app/MemoriaAgotada.h"
#include "data/RegistroZkErr.h"
#include "data/RegistroZkErrC.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/LimitesMemoria.h"
#include "platform/vb/Text1252.h"
#include "platform/vb/TextoAMostrar.h"

namespace mensajesqt {

namespace {

constexpr char kSinPantalla[] =
    "El programa no puede abrir su ventana: no se pudo iniciar la pantalla gráfica (el complemento \"%1\" de Qt). "
    "Revise que el programa corra en una sesión gráfica y vuelva a abrirlo.";
constexpr char kErrorDeQt[] =
    "Qt encontró un error del que el programa no puede seguir y el programa se cierra sin haber terminado lo que "
    "estaba haciendo (la base de datos quedó como estaba). Detalle: %1";

// The name of the screen plugin Qt could not load or find, from its warning;
// and whether a library Qt loads (its screen plugin, or one the plugin
// needs) failed for want of memory, from the loader's words Qt quotes.
char gPantalla[64] = "xcb";
std::atomic<bool> gCargaSinMemoria{false};
// Whether a plugin's file could not be mapped for want of memory (Qt cannot
// read which plugin it is), and whether Qt then found no plugin of the name
// asked for: the plugin asked for may be the one it could not read.
std::atomic<bool> gArchivoSinMemoria{false};
std::atomic<bool> gPantallaNoEncontrada{false};

QtMessageHandler gManejadorAnterior = nullptr;

// Whether a window of the program's was shown.
std::atomic<bool> gVentanaMostrada{false};

// Qt's messages said before the first window, as lines of ZKERR.LOG
// (Windows-1252, each CR LF ended), kept until the program either shows a
// window (they go: nothing came of them) or ends without one (they are
// written before its own line). Up to a cap: what comes after is left out.
QMutex gMutexPendientes;
QByteArray gPendientes;
constexpr qsizetype kTopePendientes = qsizetype(256) << 10;

// Keeps one of Qt's messages as its line of ZKERR.LOG, passed over (its
// words as a text from outside is logged: any secret masked, controls as
// blanks). Its failures are passed over.
void guarda(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    try {
        const QByteArray linea = vb::toWindows1252(
            zkerr::Linea(zkerr::Ahora(), zkerr::ParteRutina(QString::fromLatin1(memoria::kRutinaInicio)),
                         QStringLiteral("Aviso de Qt: ") + vb::textoAMostrar(qFormatLogMessage(tipo, contexto, texto)),
                         QStringLiteral(" Sin aviso : "), zkerr::PalabraRespuesta(prompt::vbIgnore, false))
            + QStringLiteral("\r\n"));
        const QMutexLocker cierre(&gMutexPendientes);
        if (!gVentanaMostrada.load() && gPendientes.size() + linea.size() <= kTopePendientes)
            gPendientes += linea;
    } catch (...) {
    }
}

// The category of Qt's libraries loaded and unloaded (its plugins among
// them): its debug output says why a library could not be loaded, in the
// loader's words. The program turns it on to read those words; where the
// rules in force did not turn it on too (QT_LOGGING_RULES,
// QT_DEBUG_PLUGINS), its debug output is read and not shown.
constexpr char kCategoriaBibliotecas[] = "qt.core.library";
// The category of Qt's plugin loader, which warns of a plugin's file it
// could not map.
constexpr char kCategoriaComplementos[] = "qt.core.plugin.loader";
QLoggingCategory::CategoryFilter gFiltroAnterior = nullptr;
std::atomic<bool> gBibliotecasPedidas{false};

void filtraCategorias(QLoggingCategory* categoria)
{
    if (gFiltroAnterior)
        gFiltroAnterior(categoria);
    if (std::strcmp(categoria->categoryName(), kCategoriaBibliotecas) == 0) {
        gBibliotecasPedidas.store(categoria->isDebugEnabled());
        categoria->setEnabled(QtDebugMsg, true);
    }
}

// Reads what Qt's loader says of a library it could not load, and what its
// plugin loader says of a plugin's file it could not map to read what the
// plugin is (every platform plugin refused so, Qt finds none to start).
void leeCarga(const QString& texto)
{
    const bool sinCargar = texto.contains(QLatin1String("cannot load:"));
    if (!sinCargar && !texto.contains(QLatin1String("failed to map to memory:")))
        return;
    const QByteArray palabras = texto.toUtf8();
    if (kelo_falta_memoria_al_cargar(palabras.constData(), vb::limites::espacioLimitado()))
        (sinCargar ? gCargaSinMemoria : gArchivoSinMemoria).store(true);
}

void alMensajeDeQt(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    const bool deBibliotecas = contexto.category && std::strcmp(contexto.category, kCategoriaBibliotecas) == 0;
    if (contexto.category && std::strcmp(contexto.category, kCategoriaComplementos) == 0)
        leeCarga(texto);
    if (deBibliotecas && tipo == QtDebugMsg) {
        leeCarga(texto);
        if (!gBibliotecasPedidas.load())
            return;
    }
    if (texto.startsWith(QLatin1String("Could not load the Qt platform plugin \""))
        || texto.startsWith(QLatin1String("Could not find the Qt platform plugin \""))) {
        const QByteArray nombre = texto.section(QLatin1Char('"'), 1, 1).toLatin1().left(sizeof gPantalla - 1);
        std::memcpy(gPantalla, nombre.constData(), size_t(nombre.size()) + 1);
        gPantallaNoEncontrada.store(texto.startsWith(QLatin1String("Could not find the Qt platform plugin \"")));
    }
    if (tipo != QtFatalMsg) {
        // What Qt says of its own, before the window (the debug messages
        // someone turned on go where they went).
        if (tipo != QtDebugMsg && !gVentanaMostrada.load())
            guarda(tipo, contexto, texto);
        else if (gManejadorAnterior)
            gManejadorAnterior(tipo, contexto, texto);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contexto, texto)));
        return;
    }
    memoria::LiberaReserva();
    if (texto.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
        // Memory, where the plugin (or a library it needs) could not be
        // loaded for want of it, or it was not found where a plugin's file
        // could not be read for want of it; else the screen, naming the
        // plugin (one Qt does not have, one that found no X server).
        if (gCargaSinMemoria.load() || (gArchivoSinMemoria.load() && gPantallaNoEncontrada.load()))
            memoria::TerminaSinVentana(memoria::kErrorSinMemoria, QString::fromUtf8(memoria::kSinMemoriaParaVentanas),
                                       memoria::kRutinaInicio);
        memoria::TerminaSinVentana(memoria::kErrorInterno,
                                   QString::fromUtf8(kSinPantalla).arg(QString::fromLatin1(gPantalla)),
                                   memoria::kRutinaInicio);
    }
    memoria::TerminaSinVentana(memoria::kErrorInterno, QString::fromUtf8(kErrorDeQt).arg(texto.simplified()),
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
            {
                const QMutexLocker cierre(&gMutexPendientes);
                gVentanaMostrada.store(true);
                gPendientes = QByteArray();
            }
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

void Instala()
{
    gManejadorAnterior = qInstallMessageHandler(alMensajeDeQt);
    gFiltroAnterior = QLoggingCategory::installFilter(filtraCategorias);
    // Every end through exit() (main's return, the prompt layer's end, Qt's
    // own where its X connection broke) writes what is kept: nothing once a
    // window was shown.
    std::atexit(AnotaLosPendientes);
}

void SigueLaPrimeraVentana(QApplication& app)
{
    app.installEventFilter(new PrimeraVentana(&app));
}

void AnotaLosPendientes()
{
    // Written with nothing more taken from the heap: the memory may be gone.
    QByteArray lineas;
    {
        const QMutexLocker cierre(&gMutexPendientes);
        lineas.swap(gPendientes);
    }
    if (lineas.isEmpty())
        return;
    KeloCarpetasZkErr carpetas;
    if (kelo_carpetas_zkerr(&carpetas))
        kelo_escribe_zkerr(&carpetas, 0, lineas.constData(), size_t(lineas.size()));
}

} // namespace mensajesqt
