/* The start program's net: RedDeSenales.h. */
#define _GNU_SOURCE
#include "app/RedDeSenales.h"

#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "app/Cargador.h"
#include "app/FinDelInicio.h"
#include "data/RegistroZkErrC.h"

volatile sig_atomic_t gFase;

/* The signals of code that cannot go on: memory that is not there or cannot
 * be read (a file cut short under a mapping), and code that is no code (a
 * block of zeros where an update stopped). */
static const int kSenales[] = {SIGBUS, SIGSEGV, SIGILL};
enum { kNumSenales = sizeof kSenales / sizeof kSenales[0] };
static const char* const kQueSenal[kNumSenales] = {
    "la memoria de un archivo que ya no está entero (SIGBUS)",
    "un acceso a memoria no válido (SIGSEGV)",
    "una instrucción no válida (SIGILL)",
};
static struct sigaction gAntes[kNumSenales];

/* The ends the net tells while the program runs: one for each signal, and
 * the stack that did not reach, at the start and afterwards. */
static Fin gFinPorSenal[kNumSenales];
static Fin gFinSinPilaAlInicio;
static Fin gFinSinPila;
static long gDesfase;
static int gYaDicho;

/* The main thread's stack: where it starts (the start program's first
 * frame; what lies above it is the program's arguments and environment)
 * and the most it may take (ulimit -s; 0 for no limit). A segmentation fault
 * at an address from there down to past that much (and the gap the system
 * keeps below a stack) is the stack run out. */
static uintptr_t gInicioDePila;
static uintptr_t gPilaPermitida;
static const uintptr_t kHuecoBajoLaPila = (uintptr_t)2 << 20;

/* The handler's own stack: the load may fail for want of stack, and so may
 * the program (of the thread that started it). */
static char gPilaDeLaRed[64 * 1024] __attribute__((aligned(16)));

static int indiceDe(int senal)
{
    for (int i = 0; i < kNumSenales; ++i)
        if (kSenales[i] == senal)
            return i;
    return 0;
}

/* Whether the fault of `senal` at `donde` is the main thread's stack run
 * out. */
static int sinPila(int senal, const siginfo_t* info)
{
    if (senal != SIGSEGV || !info || !gPilaPermitida)
        return 0;
    const uintptr_t donde = (uintptr_t)info->si_addr;
    return donde < gInicioDePila && gInicioDePila - donde <= gPilaPermitida + kHuecoBajoLaPila;
}

/* Hands the signal to the handler that was there before the net (a
 * sanitizer's), if it was one. */
static void pasaAlAnterior(int i, int senal, siginfo_t* info, void* contexto)
{
    const struct sigaction* antes = &gAntes[i];
    if (antes->sa_flags & SA_SIGINFO) {
        if (antes->sa_sigaction)
            antes->sa_sigaction(senal, info, contexto);
    } else if (antes->sa_handler != SIG_DFL && antes->sa_handler != SIG_IGN) {
        antes->sa_handler(senal);
    }
}

/* The end the signal has without a handler: raised again, it comes as the
 * handler returns (a fault comes again by itself). */
static void terminaComoLaSenal(int senal)
{
    struct sigaction porOmision;
    memset(&porOmision, 0, sizeof porOmision);
    porOmision.sa_handler = SIG_DFL;
    sigemptyset(&porOmision.sa_mask);
    sigaction(senal, &porOmision, NULL);
    raise(senal);
}

static void alCaerEnLaRed(int senal, siginfo_t* info, void* contexto)
{
    const int i = indiceDe(senal);
    const int pila = sinPila(senal, info);
    if (gFase != kCorriendo) {
        /* The start: an end that could not be loaded, code 1; before the
         * load's end was made ready, only the stack's is told. */
        if (pila || gFase == kCargando) {
            escribeFin(pila ? &gFinSinPilaAlInicio : &gFin);
            _exit(kSalidaSinCargar);
        }
        terminaComoLaSenal(senal);
        return;
    }
    if (__atomic_exchange_n(&gYaDicho, 1, __ATOMIC_SEQ_CST)) {
        /* Another thread tells it, and ends the program. */
        for (;;)
            pause();
    }
    Fin* fin = pila ? &gFinSinPila : &gFinPorSenal[i];
    kelo_sella_linea(fin->linea, gDesfase);
    escribeFin(fin);
    pasaAlAnterior(i, senal, info, contexto);
    terminaComoLaSenal(senal);
}

void tiendeRed(void* inicio)
{
    struct rlimit limite;
    gInicioDePila = (uintptr_t)inicio;
    gPilaPermitida = getrlimit(RLIMIT_STACK, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY
                         ? (uintptr_t)limite.rlim_cur
                         : 0;
    stack_t pila;
    memset(&pila, 0, sizeof pila);
    pila.ss_sp = gPilaDeLaRed;
    pila.ss_size = sizeof gPilaDeLaRed;
    sigaltstack(&pila, NULL);
    struct sigaction a;
    memset(&a, 0, sizeof a);
    a.sa_sigaction = alCaerEnLaRed;
    a.sa_flags = SA_ONSTACK | SA_SIGINFO;
    sigfillset(&a.sa_mask);
    gFase = kRevisando;
    for (int i = 0; i < kNumSenales; ++i)
        sigaction(kSenales[i], &a, &gAntes[i]);
    preparaFin(&gFinSinPilaAlInicio, kErrorSinPila, kRutinaInicio, kSinPila, NULL);
}

/* ------------------------------------------------- a library that gives up */

/* A library the program needs may end the process itself while it is loaded,
 * from its own constructor: GLib's ends it (an abort, or a breakpoint's trap)
 * where the memory it asks for is refused, after its own words in English on
 * the error output. During the load those signals end the start as any
 * library that could not be loaded does, with code 1: for want of memory
 * where a block of addresses as large as the heap asks the system for can
 * no longer be had (under a limit of the address space every mapping
 * counts), else as a library that ended the load. The libraries' own words go nowhere meanwhile: the error output
 * carries the program's sentence alone. */
static const int kSenalesDeAbandono[] = {SIGABRT, SIGTRAP};
enum { kNumAbandono = sizeof kSenalesDeAbandono / sizeof kSenalesDeAbandono[0] };
static struct sigaction gAntesDelAbandono[kNumAbandono];
static Fin gFinAbandono;
static Fin gFinAbandonoSinMemoria;
static char gDetalleAbandono[PATH_MAX + 256];

/* Whether a block of 1 MB of addresses can still be had (nothing of it is
 * touched, and it is given back at once): the least the C library's heap
 * asks the system for where it cannot grow in place. */
static int quedanDirecciones(void)
{
    const size_t largo = (size_t)1 << 20;
    void* bloque = mmap(NULL, largo, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (bloque == MAP_FAILED)
        return 0;
    munmap(bloque, largo);
    return 1;
}

static void alAbandonarLaCarga(int senal)
{
    if (gFase != kCargando) {
        terminaComoLaSenal(senal);
        return;
    }
    escribeFin(quedanDirecciones() ? &gFinAbandono : &gFinAbandonoSinMemoria);
    _exit(kSalidaSinCargar);
}

void callaLaCarga(const char* ruta)
{
    snprintf(gDetalleAbandono, sizeof gDetalleAbandono,
             "%s: una de las bibliotecas que el programa necesita terminó el programa mientras se cargaba.", ruta);
    preparaFin(&gFinAbandono, kErrorAlCargar, kRutinaInicio, kNoSeCargo, gDetalleAbandono);
    preparaFin(&gFinAbandonoSinMemoria, kErrorSinMemoria, kRutinaInicio, kSinMemoriaParaVentanas, NULL);
    const int copia = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nada = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (copia >= 0 && nada >= 0 && dup2(nada, STDERR_FILENO) == STDERR_FILENO)
        gSalida = copia;
    else if (copia >= 0)
        close(copia);
    if (nada >= 0)
        close(nada);
    struct sigaction a;
    memset(&a, 0, sizeof a);
    a.sa_handler = alAbandonarLaCarga;
    a.sa_flags = SA_ONSTACK;
    sigfillset(&a.sa_mask);
    for (int i = 0; i < kNumAbandono; ++i)
        sigaction(kSenalesDeAbandono[i], &a, &gAntesDelAbandono[i]);
}

void terminaLaCarga(void)
{
    for (int i = 0; i < kNumAbandono; ++i)
        sigaction(kSenalesDeAbandono[i], &gAntesDelAbandono[i], NULL);
    if (gSalida != STDERR_FILENO) {
        dup2(gSalida, STDERR_FILENO);
        close(gSalida);
        gSalida = STDERR_FILENO;
    }
}

void dejaLaRed(void)
{
    gDesfase = kelo_desfase_local();
    for (int i = 0; i < kNumSenales; ++i)
        preparaFin(&gFinPorSenal[i], kErrorInterno, kRutinaFallaGrave, kFallaGrave, kQueSenal[i]);
    preparaFin(&gFinSinPila, kErrorSinPila, kRutinaFallaGrave, kSinPila, NULL);
    gFase = kCorriendo;
}
