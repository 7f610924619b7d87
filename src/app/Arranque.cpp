#include "app/Arranque.h"

#include <QAccessible>
#include <QSemaphore>
#include <QThreadPool>
#include <new>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef Q_OS_UNIX
#include <pthread.h>
#endif

#include "app/Cargador.h"
#include "app/MemoriaAgotada.h"
#include "app/MensajesDeQt.h"
#include "data/RegistroZkErr.h"
#include "data/RegistroZkErrC.h"
#include "platform/vb/LimitesMemoria.h"
#include "platform/vb/Text1252.h"

namespace arranque {

namespace {

// Why a program could not open its window (its memory: Cargador.h).
constexpr char kSinHilos[] =
    "El sistema no permite al programa crear los hilos de ejecución que necesita para abrir su ventana (no hay "
    "memoria suficiente o se llegó al límite de procesos): el programa se cierra sin haber hecho nada. Cierre otros "
    "programas y vuelva a abrirlo.";

// The stack of the threads made without one of their own (Qt's painting,
// X event and D-Bus threads, the stores' threads): their work needs a few
// kilobytes. Under a limit of the address space each thread's stack counts
// whole; the system's default is 8 MB.
constexpr size_t kPilaDeHilos = size_t(2) << 20;

[[noreturn]] void sinHilos()
{
    memoria::TerminaSinVentana(memoria::kErrorSinMemoria, QString::fromUtf8(kSinHilos), memoria::kRutinaInicio);
}

// Before anything else runs (threads, Qt), under a limit of the address
// space, or where no limit of the memory groups can be read
// (vb::limites::modoCauteloso): one heap for every thread (each heap of its own keeps 64 MB of
// addresses, most of them never used, and the program has a dozen threads),
// threads with small stacks, windows drawn without the X server's shared
// memory (its segments are mapped into the program, and one that cannot be
// mapped leaves a window unpainted), and the reserve.
void preparaAntesDeQt()
{
    if (!vb::limites::modoCauteloso())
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
    // What the lines of ZKERR.LOG need (the code page's converter of the
    // error box's line, the time zones of both lines), loaded now: where the
    // end leaves no room, a library or a file can no longer be loaded then.
    vb::toWindows1252(zkerr::Linea(zkerr::Ahora(), QString(), QStringLiteral("ñ"), QString(), QString()));
    char linea[256];
    kelo_linea_sin_aviso(linea, sizeof linea, 0, "", "", nullptr);
    memoria::TomaReserva();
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

// Qt hands the larger fills of its painting to the threads of its global
// pool, and waits for them; a thread the pool cannot make leaves its part
// undone and the painting waiting for ever. Under a limit of the address
// space (or where the groups' limits cannot be read) the pool's one thread is made now, while there is room, and kept; a
// program that cannot make it cannot paint, and ends.
void preparaPintura()
{
    if (!vb::limites::modoCauteloso())
        return;
    if (!puedeHacerHilo(kPilaDeHilos))
        sinHilos();
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setStackSize(kPilaDeHilos);
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(1);
    static QSemaphore hecho;
    pool->start([] { hecho.release(); });
    if (!hecho.tryAcquire(1, 5000))
        sinHilos();
}

// The accessibility bridge of the X screen reaches the session's D-Bus from
// the first change of a window's text, and waits for the thread of its D-Bus
// connection: where that thread cannot be made, for ever. The bridge is made
// now, once a thread can be made; a program that cannot make one ends.
void preparaAccesibilidad()
{
    if (!puedeHacerHilo())
        sinHilos();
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
    memoria::TerminaConCaja(memoria::kErrorSinMemoria, QString::fromUtf8(memoria::kSinMemoriaParaVentanas),
                            memoria::kRutinaInicio);
}

} // namespace

int Ejecuta(int& argc, char** argv, const std::function<int()>& cuerpo)
{
    mensajesqt::Instala();
    preparaAntesDeQt();
    memoria::InstalaFinSinMemoria();
    if (!puedeHacerHilo())
        sinHilos();
    try {
        memoria::Aplicacion app(argc, argv);
        mensajesqt::SigueLaPrimeraVentana(app);
        try {
            preparaPintura();
            preparaAccesibilidad();
            compruebaMemoriaParaVentanas();
            return cuerpo();
        } catch (const std::bad_alloc&) {
            memoria::Termina();   // with the application, which shows the message
        }
    } catch (const std::bad_alloc&) {
        memoria::Termina();
    }
}

} // namespace arranque
