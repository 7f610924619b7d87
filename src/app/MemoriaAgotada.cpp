#include "app/MemoriaAgotada.h"

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <thread>
#ifdef Q_OS_UNIX
#include <sys/mman.h>
#endif

#include "app/Cargador.h"
#include "app/MensajesDeQt.h"
#include "data/RegistroZkErrC.h"
#include "data/ReportaError.h"
#include "platform/ado/Ado.h"
#include "platform/prompt/Prompt.h"
#include "platform/vb/LimitesMemoria.h"
#include "platform/vb/TextoAMostrar.h"
#include "platform/vb/VbError.h"

namespace memoria {

namespace {

// The message, as it goes to the error output too (written there before
// anything else is tried, with nothing allocated for it).
constexpr char kTexto[] =
    "La memoria del programa se agotó y el programa se cierra: lo que estaba haciendo no se terminó y no se grabó "
    "nada de ello (la base de datos quedó como estaba). Cierre otros programas o pida menos datos (un período más "
    "corto) y vuelva a abrirlo.";

// The routine that tells memory that ran out (VB's error 7, Cargador.h).
const char* const kRutinaSinMemoria = "MemoriaAgotada";

// The reserve: mapped and never touched (it takes no memory, only
// addresses); where 16 MB are not to be had, half as much, down to 1 MB
// (what the line of ZKERR.LOG needs, and then some).
constexpr size_t kReserva = size_t(16) << 20;
constexpr size_t kReservaMinima = size_t(1) << 20;
void* gReserva = nullptr;
size_t gTamanoReserva = 0;

// The memory a message box needs (its window, its fonts, its painting:
// some 3 MB), and then some.
constexpr size_t kMemoriaParaCaja = size_t(8) << 20;

// One line of ZKERR.LOG (the reporter's, in the temporary folder) for an
// end told without a box, written as the start program writes its own, with
// nothing taken from the heap but the text's UTF-8: the memory may be gone.
// Its failures are passed over.
void anotaSinCaja(long numero, const QString& texto, const char* rutina)
{
    QByteArray utf8;
    try {
        utf8 = vb::textoAMostrar(texto).toUtf8();   // as the reporter shows a text
    } catch (...) {
        try {
            utf8 = texto.toUtf8();
        } catch (...) {
            return;
        }
    }
    kelo_anota_sin_aviso(numero, rutina, utf8.constData());
}

// A sentence of an end on the error output, as the log shows it: any secret
// it quotes masked, its controls as blanks (an escape sequence in a name it
// quotes reaches no terminal).
void alaSalidaDeErrores(const QString& texto)
{
    QByteArray bytes;
    try {
        bytes = vb::textoAMostrar(texto).toLocal8Bit();
    } catch (...) {
        bytes = texto.toLocal8Bit();
    }
    std::fputs(bytes.constData(), stderr);
    std::fputc('\n', stderr);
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
            TerminaConCaja(kErrorSinMemoria, TextoSinMemoria(), kRutinaSinMemoria, true);
        },
        Qt::QueuedConnection);
    // A thread of Qt's painting pool: the box's painting may hand work to
    // the pool, which must not wait for this one.
    if (QThreadPool* pool = QThreadPool::globalInstance(); pool->contains(QThread::currentThread()))
        pool->setMaxThreadCount(pool->maxThreadCount() + 1);
    for (int i = 0; i < 200 && !gTomadaPorLaVentana.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!gTomadaPorLaVentana.load())
        TerminaSinVentana(kErrorSinMemoria, TextoSinMemoria(), kRutinaSinMemoria, true);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

std::terminate_handler gAnterior = nullptr;

// What ends the program outside every handler of it (an exception out of a
// function that throws none, or out of a thread): memory that ran out ends
// it as everywhere else; any other exception as the one before tells it
// (app/FinPorExcepcion.h), after Qt's messages kept.
void alTerminar()
{
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            Termina();
        } catch (...) {
        }
        mensajesqt::AnotaLosPendientes();
    }
    if (gAnterior)
        gAnterior();
    std::abort();
}

} // namespace

QString TextoSinMemoria()
{
    return QString::fromUtf8(kTexto);
}

void TomaReserva()
{
#ifdef Q_OS_UNIX
    for (size_t tamano = kReserva; !gReserva && tamano >= kReservaMinima; tamano /= 2) {
        void* p = mmap(nullptr, tamano, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) {
            gReserva = p;
            gTamanoReserva = tamano;
        }
    }
#endif
}

void LiberaReserva()
{
#ifdef Q_OS_UNIX
    if (gReserva)
        munmap(gReserva, gTamanoReserva);
    gReserva = nullptr;
    gTamanoReserva = 0;
#endif
}

void TerminaSinVentana(long numero, const QString& texto, const char* rutina, bool dicho)
{
    LiberaReserva();
    mensajesqt::AnotaLosPendientes();
    if (!dicho)
        alaSalidaDeErrores(texto);
    anotaSinCaja(numero, texto, rutina);
    std::fflush(nullptr);
    std::_Exit(kSalidaSinMemoria);
}

void TerminaConCaja(long numero, const QString& texto, const char* rutina, bool dicho)
{
    LiberaReserva();
    mensajesqt::AnotaLosPendientes();
    // A box made without the memory it needs may end the program inside Qt
    // with no word.
    if (!qApp || vb::limites::memoriaLibre() < kMemoriaParaCaja)
        TerminaSinVentana(numero, texto, rutina, dicho);
    if (!dicho)
        alaSalidaDeErrores(texto);
    try {
        ReportaErrorDelFin(vb::VbError(numero, texto), QVariant(QString::fromLatin1(rutina)));
    } catch (const prompt::ProgramEnded&) {
        throw;
    } catch (const std::exception&) {
        // The box could not be shown: told on the error output already.
        anotaSinCaja(numero, texto, rutina);
    }
    prompt::EndProgram(kSalidaSinMemoria);
}

void Termina()
{
    static std::atomic<bool> terminando{false};
    std::fputs(kTexto, stderr);
    std::fputc('\n', stderr);
    if (terminando.exchange(true)) {
        // The memory ran out again on the way out: nothing more is tried.
        std::fflush(nullptr);
        std::_Exit(kSalidaSinMemoria);
    }
    LiberaReserva();
    // The transactions of this thread's connections.
    ado::Connection::AbandonTransactions();
    if (qApp && QThread::currentThread() != qApp->thread()) {
        // Another thread's: the windows are not its to touch, nor the
        // program's objects, which the window's thread may be using.
        terminaDesdeOtroHilo();
    }
    TerminaConCaja(kErrorSinMemoria, TextoSinMemoria(), kRutinaSinMemoria, true);
}

void InstalaFinSinMemoria()
{
    gAnterior = std::set_terminate(alTerminar);
}

bool Aplicacion::notify(QObject* receptor, QEvent* evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (const std::bad_alloc&) {
        Termina();
    }
}

} // namespace memoria
