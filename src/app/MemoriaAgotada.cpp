#include "app/MemoriaAgotada.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/mman.h>
#endif

#include "platform/ado/Ado.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/PaginasGrandes.h"

namespace memoria {

namespace {

// The message, as it goes to the error output too (written there before
// anything else is tried, with nothing allocated for it).
constexpr char kTexto[] =
    "La memoria del programa se agotó y el programa se cierra: lo que estaba haciendo no se terminó y no se grabó "
    "nada de ello (la base de datos quedó como estaba). Cierre otros programas o pida menos datos (un período más "
    "corto) y vuelva a abrirlo.";

// Under a limit of the address space, the room kept for the end: mapped
// and never touched (it takes no memory, only addresses), handed back before
// the message box is made (its window, its fonts, its painting).
constexpr size_t kReserva = size_t(32) << 20;
void* gReserva = nullptr;

// The stack of Qt's painting thread: its fills need a few kilobytes.
constexpr int kPilaPintura = 2 << 20;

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
// and the reserve.
void preparaAntesDeQt()
{
    if (!vb::paginas::espacioLimitado())
        return;
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
    tomaReserva();
}

// Qt hands the larger fills of its painting to the threads of its global
// pool, and waits for them; a thread the pool cannot make leaves its part
// undone and the painting waiting for ever. Under a limit of the address
// space the pool's one thread is made now, while there is room, and kept.
void preparaPintura()
{
    if (!vb::paginas::espacioLimitado())
        return;
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setStackSize(kPilaPintura);
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(1);
    static QSemaphore hecho;
    pool->start([] { hecho.release(); });
    if (!hecho.tryAcquire(1, 5000))
        std::fputs("No se pudo preparar el hilo de dibujo del programa.\n", stderr);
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
    ado::Connection::AbandonTransactions();
    if (qApp && QThread::currentThread() != qApp->thread()) {
        // Another thread's: the windows are not its to touch, nor the
        // program's objects, which the window's thread may be using.
        std::fflush(nullptr);
        std::_Exit(kSalidaSinMemoria);
    }
    if (qApp) {
        try {
            prompt::MsgBox(TextoSinMemoria(), prompt::vbOKOnly + prompt::vbCritical);
        } catch (const prompt::ProgramEnded&) {
            throw;
        } catch (const std::exception&) {
            // told on the error output already
        }
    }
    prompt::EndProgram(kSalidaSinMemoria);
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
    preparaAntesDeQt();
    gAnterior = std::set_terminate(alTerminar);
    try {
        Aplicacion app(argc, argv);
        try {
            preparaPintura();
            return cuerpo();
        } catch (const std::bad_alloc&) {
            termina();   // with the application, which shows the message
        }
    } catch (const std::bad_alloc&) {
        termina();
    }
}

} // namespace memoria
