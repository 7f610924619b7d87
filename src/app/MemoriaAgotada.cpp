#include "app/MemoriaAgotada.h"

#include <QAccessible>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef Q_OS_UNIX
#include <pthread.h>
#include <sys/mman.h>
#endif

#include "app/Cargador.h"
#include "data/RegistroZkErr.h"
#include "data/ReportaError.h"
#include "platform/ado/Ado.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/LimitesMemoria.h"
#include "platform/vb/Text1252.h"
#include "platform/vb/VbError.h"

namespace memoria {

namespace {

// The message, as it goes to the error output too (written there before
// anything else is tried, with nothing allocated for it).
constexpr char kTexto[] =
    "La memoria del programa se agotó y el programa se cierra: lo que estaba haciendo no se terminó y no se grabó "
    "nada de ello (la base de datos quedó como estaba). Cierre otros programas o pida menos datos (un período más "
    "corto) y vuelva a abrirlo.";

// Why a program could not open its window (its memory: Cargador.h).
constexpr char kSinHilos[] =
    "El sistema no permite al programa crear los hilos de ejecución que necesita para abrir su ventana (no hay "
    "memoria suficiente o se llegó al límite de procesos): el programa se cierra sin haber hecho nada. Cierre otros "
    "programas y vuelva a abrirlo.";
constexpr char kSinPantalla[] =
    "El programa no puede abrir su ventana: no se pudo iniciar la pantalla gráfica (el complemento \"%1\" de Qt). "
    "Revise que el programa corra en una sesión gráfica y vuelva a abrirlo.";
constexpr char kErrorDeQt[] =
    "Qt encontró un error del que el programa no puede seguir y el programa se cierra sin haber terminado lo que "
    "estaba haciendo (la base de datos quedó como estaba). Detalle: %1";

// The errors as the program's reporter tells them: VB's numbers for "out of
// memory" (Cargador.h) and "internal error", with the routine that tells
// them (an end at the start: "Inicio", Cargador.h).
constexpr long kErrorInterno = 51;
const char* const kRutinaSinMemoria = "MemoriaAgotada";

// Under a limit of the address space, the room kept for the end: mapped
// and never touched (it takes no memory, only addresses), handed back before
// the message box is made.
constexpr size_t kReserva = size_t(16) << 20;
void* gReserva = nullptr;

// The memory a message box needs (its window, its fonts, its painting:
// some 3 MB), and then some.
constexpr size_t kMemoriaParaCaja = size_t(8) << 20;

// The stack of the threads made without one of their own (Qt's painting,
// X event and D-Bus threads, the stores' threads): their work needs a few
// kilobytes. Under a limit of the address space each thread's stack counts
// whole; the system's default is 8 MB.
constexpr size_t kPilaDeHilos = size_t(2) << 20;

void tomaReserva()
{
#ifdef Q_OS_UNIX
    void* p = mmap(nullptr, kReserva, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    gReserva = p == MAP_FAILED ? nullptr : p;
#endif
}

void liberaReserva()
{
#ifdef Q_OS_UNIX
    if (gReserva)
        munmap(gReserva, kReserva);
    gReserva = nullptr;
#endif
}

// Before anything else runs (threads, Qt), under a limit of the address
// space: one heap for every thread (each heap of its own keeps 64 MB of
// addresses, most of them never used, and the program has a dozen threads),
// threads with small stacks, windows drawn without the X server's shared
// memory (its segments are mapped into the program, and one that cannot be
// mapped leaves a window unpainted), and the reserve.
void preparaAntesDeQt()
{
    if (!vb::limites::espacioLimitado())
        return;
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t pila;
    if (pthread_attr_init(&pila) == 0) {
        pthread_attr_setstacksize(&pila, kPilaDeHilos);
        pthread_setattr_default_np(&pila);
        pthread_attr_destroy(&pila);
    }
#endif
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // What the line of ZKERR.LOG needs (the code page's converter, the
    // time zone), loaded now: where the end leaves no room, a library can no
    // longer be loaded then.
    vb::toWindows1252(zkerr::Linea(zkerr::Ahora(), QString(), QStringLiteral("ñ"), QString(), QString()));
    tomaReserva();
}

// Whether a thread can be made now (with a stack of `pila` bytes, the
// default one with 0): it is made, and ends at once.
bool puedeHacerHilo(size_t pila = 0)
{
#ifdef Q_OS_UNIX
    pthread_attr_t a;
    if (pthread_attr_init(&a) != 0)
        return false;
    if (pila)
        pthread_attr_setstacksize(&a, pila);
    pthread_t hilo;
    const int r = pthread_create(&hilo, &a, [](void*) -> void* { return nullptr; }, nullptr);
    pthread_attr_destroy(&a);
    if (r != 0)
        return false;
    pthread_join(hilo, nullptr);
#endif
    return true;
}

// One line of ZKERR.LOG (the reporter's, in the temporary folder) for an
// end told without a box. Its failures are passed over.
void anotaSinCaja(long numero, const QString& texto, const char* rutina)
{
    try {
        QFile log;
        if (zkerr::Abre(log, RutaLogReportaError()))
            zkerr::Escribe(log, zkerr::Linea(zkerr::Ahora(), zkerr::ParteRutina(QString::fromLatin1(rutina)),
                                             zkerr::Mensaje(vb::ErrInfo{numero, texto, QString(), QString(), 0}),
                                             QStringLiteral(" Sin aviso : "), zkerr::PalabraRespuesta(prompt::vbAbort, false)));
    } catch (...) {
    }
}

// The end of a program that has no window to tell it in: the error output
// (unless `dicho` says it has it already) and ZKERR.LOG, and exit code 1 at
// once (nothing of the program's is undone: it did nothing yet, or what it
// did is beyond repair).
[[noreturn]] void terminaSinVentana(long numero, const QString& texto, const char* rutina, bool dicho = false)
{
    liberaReserva();
    if (!dicho) {
        std::fputs(texto.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
    anotaSinCaja(numero, texto, rutina);
    std::fflush(nullptr);
    std::_Exit(kSalidaSinMemoria);
}

// Tells the end on the error output and in the program's error box
// (ZKERR.LOG written as the box is answered), or without a box where there
// are no windows, and ends the program with exit code 1.
[[noreturn]] void terminaConCaja(long numero, const QString& texto, const char* rutina, bool dicho = false)
{
    liberaReserva();
    // A box made without the memory it needs may end the program inside Qt
    // with no word.
    if (!qApp || vb::limites::memoriaLibre() < kMemoriaParaCaja)
        terminaSinVentana(numero, texto, rutina, dicho);
    if (!dicho) {
        std::fputs(texto.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
    try {
        ReportaError(vb::VbError(numero, texto), prompt::vbOKOnly + prompt::vbCritical,
                     QVariant(QString::fromLatin1(rutina)));
    } catch (const prompt::ProgramEnded&) {
        throw;
    } catch (const std::exception&) {
        // The box could not be shown: told on the error output already.
        anotaSinCaja(numero, texto, rutina);
    }
    prompt::EndProgram(kSalidaSinMemoria);
}

// Qt hands the larger fills of its painting to the threads of its global
// pool, and waits for them; a thread the pool cannot make leaves its part
// undone and the painting waiting for ever. Under a limit of the address
// space the pool's one thread is made now, while there is room, and kept; a
// program that cannot make it cannot paint, and ends.
void preparaPintura()
{
    if (!vb::limites::espacioLimitado())
        return;
    if (!puedeHacerHilo(kPilaDeHilos))
        terminaSinVentana(kErrorSinMemoria, QString::fromUtf8(kSinHilos), kRutinaInicio);
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setStackSize(kPilaDeHilos);
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(1);
    static QSemaphore hecho;
    pool->start([] { hecho.release(); });
    if (!hecho.tryAcquire(1, 5000))
        terminaSinVentana(kErrorSinMemoria, QString::fromUtf8(kSinHilos), kRutinaInicio);
}

// The accessibility bridge of the X screen reaches the session's D-Bus from
// the first change of a window's text, and waits for the thread of its D-Bus
// connection: where that thread cannot be made, for ever. The bridge is made
// now, once a thread can be made; a program that cannot make one ends.
void preparaAccesibilidad()
{
    if (!puedeHacerHilo())
        terminaSinVentana(kErrorSinMemoria, QString::fromUtf8(kSinHilos), kRutinaInicio);
    QAccessible::isActive();
}

// The memory left for the windows: a program that has less than they need
// ends before it makes them (an allocation of Qt's that fails may end it on
// the spot, with no word).
void compruebaMemoriaParaVentanas()
{
    // The reserve is address space kept for the end: not the windows'.
    const size_t libre = vb::limites::memoriaLibre();
    if (libre == SIZE_MAX || libre >= kMemoriaParaVentanas)
        return;
    terminaConCaja(kErrorSinMemoria, QString::fromUtf8(kSinMemoriaParaVentanas), kRutinaInicio);
}

// The name of the screen plugin Qt could not load, from its warning.
char gPantalla[64] = "xcb";

QtMessageHandler gManejadorAnterior = nullptr;

// Qt's messages: a fatal one (Qt cannot go on: the screen plugin could not
// be loaded, say) ends the program as one that failed, in Spanish, where Qt
// would abort it with its English words; the others go on as they went.
void alMensajeDeQt(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    if (tipo == QtWarningMsg && texto.startsWith(QLatin1String("Could not load the Qt platform plugin \""))) {
        const QByteArray nombre = texto.section(QLatin1Char('"'), 1, 1).toLatin1().left(sizeof gPantalla - 1);
        std::memcpy(gPantalla, nombre.constData(), size_t(nombre.size()) + 1);
    }
    if (tipo != QtFatalMsg) {
        if (gManejadorAnterior)
            gManejadorAnterior(tipo, contexto, texto);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contexto, texto)));
        return;
    }
    liberaReserva();
    if (texto.contains(QLatin1String("no Qt platform plugin could be initialized"))) {
        if (vb::limites::espacioLimitado())
            terminaSinVentana(kErrorSinMemoria, QString::fromUtf8(kSinMemoriaParaVentanas), kRutinaInicio);
        terminaSinVentana(kErrorInterno, QString::fromUtf8(kSinPantalla).arg(QString::fromLatin1(gPantalla)),
                          kRutinaInicio);
    }
    terminaSinVentana(kErrorInterno, QString::fromUtf8(kErrorDeQt).arg(texto.simplified()), kRutinaInicio);
}

// The end where the memory ran out on a thread other than the window's: the
// window's thread is asked to tell it and end the program, as it does its
// own; this thread waits for that. A window's thread that does not take it
// within two seconds (it waits for this thread, say) leaves the end to this
// one: the error output and ZKERR.LOG only.
std::atomic<bool> gTomadaPorLaVentana{false};

[[noreturn]] void terminaDesdeOtroHilo()
{
    QMetaObject::invokeMethod(
        qApp,
        [] {
            gTomadaPorLaVentana.store(true);
            ado::Connection::AbandonTransactions();
            terminaConCaja(kErrorSinMemoria, TextoSinMemoria(), kRutinaSinMemoria, true);
        },
        Qt::QueuedConnection);
    // A thread of Qt's painting pool: the box's painting may hand work to
    // the pool, which must not wait for this one.
    if (QThreadPool* pool = QThreadPool::globalInstance(); pool->contains(QThread::currentThread()))
        pool->setMaxThreadCount(pool->maxThreadCount() + 1);
    for (int i = 0; i < 200 && !gTomadaPorLaVentana.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!gTomadaPorLaVentana.load())
        terminaSinVentana(kErrorSinMemoria, TextoSinMemoria(), kRutinaSinMemoria, true);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

[[noreturn]] void termina()
{
    static std::atomic<bool> terminando{false};
    std::fputs(kTexto, stderr);
    std::fputc('\n', stderr);
    if (terminando.exchange(true)) {
        // The memory ran out again on the way out: nothing more is tried.
        std::fflush(nullptr);
        std::_Exit(kSalidaSinMemoria);
    }
    liberaReserva();
    // The transactions of this thread's connections.
    ado::Connection::AbandonTransactions();
    if (qApp && QThread::currentThread() != qApp->thread()) {
        // Another thread's: the windows are not its to touch, nor the
        // program's objects, which the window's thread may be using.
        terminaDesdeOtroHilo();
    }
    terminaConCaja(kErrorSinMemoria, TextoSinMemoria(), kRutinaSinMemoria, true);
}

std::terminate_handler gAnterior = nullptr;

// What ends the program outside every handler of it (an exception out of a
// function that throws none, or out of a thread): memory that ran out ends
// it as everywhere else.
void alTerminar()
{
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            termina();
        } catch (...) {
        }
    }
    if (gAnterior)
        gAnterior();
    std::abort();
}

// The program's QApplication: memory that runs out in an event's handler
// ends the program there (Qt lets no exception through its event loop).
class Aplicacion : public QApplication {
public:
    Aplicacion(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receptor, QEvent* evento) override
    {
        try {
            return QApplication::notify(receptor, evento);
        } catch (const std::bad_alloc&) {
            termina();
        }
    }
};

} // namespace

QString TextoSinMemoria()
{
    return QString::fromUtf8(kTexto);
}

int Ejecuta(int& argc, char** argv, const std::function<int()>& cuerpo)
{
    gManejadorAnterior = qInstallMessageHandler(alMensajeDeQt);
    preparaAntesDeQt();
    gAnterior = std::set_terminate(alTerminar);
    if (!puedeHacerHilo())
        terminaSinVentana(kErrorSinMemoria, QString::fromUtf8(kSinHilos), kRutinaInicio);
    try {
        Aplicacion app(argc, argv);
        try {
            preparaPintura();
            preparaAccesibilidad();
            compruebaMemoriaParaVentanas();
            return cuerpo();
        } catch (const std::bad_alloc&) {
            termina();   // with the application, which shows the message
        }
    } catch (const std::bad_alloc&) {
        termina();
    }
}

} // namespace memoria
