#include "app/FinPorExcepcion.h"

#include <QByteArray>
#include <algorithm>
#include <QString>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

#include "app/Cargador.h"
#include "data/RegistroZkErrC.h"
#include "platform/vb/TextoAMostrar.h"

namespace memoria {

namespace {

// The detail of an exception that says nothing (none of the standard ones,
// or one whose words are empty), and of one whose words could not be made
// fit to be shown (no memory left for it).
constexpr char kSinPalabras[] = "una excepción que el programa no atendió";

// The sentence and the log's line, kept apart from the heap and the stack.
char gSalida[8192];
char gLinea[8192];
KeloCarpetasZkErr gCarpetas;

// Whether one thread tells an end already, and whether it is this one.
std::atomic<bool> gDiciendo{false};
thread_local bool tDiciendo = false;

// The abort, with no handler of the net's on the way: the default end of
// the signal (its core).
[[noreturn]] void abortaSinRed()
{
    struct sigaction porOmision {};
    porOmision.sa_handler = SIG_DFL;
    sigemptyset(&porOmision.sa_mask);
    sigaction(SIGABRT, &porOmision, nullptr);
    sigset_t abortar;
    sigemptyset(&abortar);
    sigaddset(&abortar, SIGABRT);
    pthread_sigmask(SIG_UNBLOCK, &abortar, nullptr);
    std::abort();
}

// The words of the exception in hand (UTF-8), masked and with their
// controls as blanks as every text from outside that the log holds, into
// `palabras`; kSinPalabras where it has none or they cannot be made so.
const char* palabrasDe(const std::exception_ptr& e, QByteArray& palabras)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        try {
            palabras = vb::textoAMostrar(QString::fromUtf8(x.what())).toUtf8();
        } catch (...) {
            return kSinPalabras;
        }
    } catch (...) {
    }
    const bool callada = std::all_of(palabras.cbegin(), palabras.cend(), [](char c) { return c == ' '; });
    return callada ? kSinPalabras : palabras.constData();
}

void escribe(const char* bytes, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(STDERR_FILENO, bytes, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        bytes += w;
        n -= size_t(w);
    }
}

// Installed as the program's shared object is loaded.
[[maybe_unused]] const std::terminate_handler gAnterior = std::set_terminate(TerminaPorExcepcion);

} // namespace

void TerminaPorExcepcion()
{
    const std::exception_ptr e = std::current_exception();
    if (!e)
        std::abort();
    if (tDiciendo)
        abortaSinRed();   // an end that failed on its way: nothing more is tried
    tDiciendo = true;
    if (gDiciendo.exchange(true)) {
        // Another thread tells it, and ends the program.
        for (;;)
            ::pause();
    }
    QByteArray palabras;
    const char* detalle = palabrasDe(e, palabras);

    const size_t largo = sizeof kFallaDelPrograma - 1;
    std::memcpy(gSalida, kFallaDelPrograma, largo);
    size_t n = largo + kelo_texto_visible(gSalida + largo, sizeof gSalida - 1 - largo, detalle);
    gSalida[n++] = '\n';
    escribe(gSalida, n);

    const size_t linea =
        kelo_linea_sin_aviso(gLinea, sizeof gLinea, kErrorInterno, kRutinaFallaGrave, kFallaDelPrograma, detalle);
    if (linea > 0 && kelo_carpetas_zkerr(&gCarpetas) > 0)
        kelo_escribe_zkerr(&gCarpetas, 0, gLinea, linea);
    abortaSinRed();
}

} // namespace memoria
