/* The start program's net: RedDeSenales.h. */
#define _GNU_SOURCE
#include "app/RedDeSenales.h"

#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "app/Cargador.h"
#include "app/FinDelInicio.h"
#include "data/RegistroZkErrC.h"

volatile sig_atomic_t gFase;

/* The signals of code that cannot go on: memory that is not there or cannot
 * be read (a file cut short under a mapping), code that is no code (a block
 * of zeros where an update stopped), and the program's own abort (a check
 * of the heap, Qt's fatal word; an exception nothing caught is told by the
 * program itself, whose abort then passes the net by). */
static const int kSenales[] = {SIGBUS, SIGSEGV, SIGILL, SIGABRT};
enum { kNumSenales = sizeof kSenales / sizeof kSenales[0], kAbort = 3 };
/* Each signal's words where a library or a file is to blame (none for an
 * abort), and where the program's own code is. */
static const char* const kQueSenal[kNumSenales] = {
    "la memoria de un archivo que ya no está entero (SIGBUS)",
    "un acceso a memoria no válido (SIGSEGV)",
    "una instrucción no válida (SIGILL)",
    NULL,
};
static const char* const kQueSenalDelPrograma[kNumSenales] = {
    "un acceso a memoria no válido (SIGBUS)",
    "un acceso a memoria no válido (SIGSEGV)",
    "una instrucción no válida (SIGILL)",
    "el programa se detuvo ante un error que no pudo atender (SIGABRT)",
};
static struct sigaction gAntes[kNumSenales];

/* The ends the net tells while the program runs: for each signal, a
 * library's or a file's and the program's own, and the stack that did not
 * reach, at the start and afterwards. */
static Fin gFinPorSenal[kNumSenales];
static Fin gFinDelPrograma[kNumSenales];
static Fin gFinSinPilaAlInicio;
static Fin gFinSinPila;
static long gDesfase;
static int gYaDicho;
/* The thread that tells it: a signal that comes to that same thread while
 * it ends (the abort of a sanitizer's report it handed the fault to, a fault
 * of the telling itself) ends the program as that signal would, rather than
 * waiting for an end that thread can no longer give. */
static volatile long gQuienDice;

/* Whether the signal was sent by another process (kill, sigqueue, tgkill
 * from outside): no fault of the program's, left to its own end. */
static int enviadaPorOtro(const siginfo_t* info)
{
    return info && info->si_code <= 0 && info->si_pid != getpid();
}

/* ---------------------------------------------- what lies at an address */

/* What the process has mapped at an address, by the list of its mappings
 * (/proc/self/maps, read with the system's calls alone): what it is, where
 * its mapping ends, and whether it may be read and run as code. */
enum { kNadaConocido = 0, kMemoriaSinArchivo, kArchivo, kBiblioteca };
typedef struct {
    int hay;
    uintptr_t hasta;
    int lee;
    int ejecuta;
} Mapeo;

/* A line of that list: "start-end perms offset dev inode path". */
static char gMapas[PATH_MAX * 2 + 256];

/* The hexadecimal number at `*c`, `*c` left after it. */
static uintptr_t hexadecimal(const char** c)
{
    uintptr_t n = 0;
    for (;; ++*c) {
        const char d = **c;
        if (d >= '0' && d <= '9')
            n = n * 16 + (uintptr_t)(d - '0');
        else if (d >= 'a' && d <= 'f')
            n = n * 16 + (uintptr_t)(d - 'a' + 10);
        else
            return n;
    }
}

/* Whether the file `ruta` of a mapping is a shared library: its name holds
 * ".so" at its end or before a version (libc.so.6) or a note of the system
 * (" (deleted)"). */
static int esBiblioteca(const char* ruta)
{
    const char* nombre = strrchr(ruta, '/');
    for (const char* c = nombre ? nombre : ruta; (c = strstr(c, ".so")) != NULL; c += 3)
        if (c[3] == '\0' || c[3] == '.' || c[3] == ' ')
            return 1;
    return 0;
}

/* Passes `*l` over the blanks at it. */
static void pasaBlancos(const char** l)
{
    while (**l == ' ')
        ++*l;
}

/* What the line `l` of the list says lies at `donde`, into `m`; 0 where its
 * mapping does not hold it. */
static int loQueDice(const char* l, uintptr_t donde, Mapeo* m)
{
    const uintptr_t desde = hexadecimal(&l);
    if (*l++ != '-')
        return 0;
    const uintptr_t hasta = hexadecimal(&l);
    if (donde < desde || donde >= hasta)
        return 0;
    pasaBlancos(&l);
    m->hasta = hasta;
    m->lee = l[0] == 'r';
    m->ejecuta = l[0] && l[1] && l[2] == 'x';
    /* Past perms, offset and dev to the inode. */
    for (int campo = 0; campo < 3 && *l; ++campo) {
        pasaBlancos(&l);
        while (*l && *l != ' ')
            ++l;
    }
    pasaBlancos(&l);
    unsigned long long nodo = 0;
    for (; *l >= '0' && *l <= '9'; ++l)
        nodo = nodo * 10 + (unsigned long long)(*l - '0');
    pasaBlancos(&l);
    if (nodo == 0 || *l != '/')
        m->hay = kMemoriaSinArchivo;
    else
        m->hay = esBiblioteca(l) ? kBiblioteca : kArchivo;
    return 1;
}

/* What lies at `donde`: nothing known where the list cannot be read or maps
 * nothing there. */
static Mapeo queHayEn(uintptr_t donde)
{
    Mapeo m;
    memset(&m, 0, sizeof m);
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return m;
    size_t largo = 0;
    for (;;) {
        const ssize_t r = read(fd, gMapas + largo, sizeof gMapas - 1 - largo);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        largo += (size_t)r;
        size_t desde = 0;
        for (char* fin; (fin = memchr(gMapas + desde, '\n', largo - desde)) != NULL;) {
            *fin = '\0';
            const int hallado = loQueDice(gMapas + desde, donde, &m);
            desde = (size_t)(fin + 1 - gMapas);
            if (hallado)
                goto hallado;
        }
        memmove(gMapas, gMapas + desde, largo - desde);
        largo -= desde;
        if (largo == sizeof gMapas - 1)
            largo = 0;   /* a line longer than any: passed over */
    }
hallado:
    close(fd);
    return m;
}

/* Whether the two bytes of code at `donde`, inside the mapping `m`, are `a`
 * and `b` (read only where the mapping may be read and holds both). */
static int codigoEs(uintptr_t donde, const Mapeo* m, unsigned char a, unsigned char b)
{
    if (!m->lee || donde + 2 > m->hasta)
        return 0;
    const unsigned char* c = (const unsigned char*)donde;
    return c[0] == a && c[1] == b;
}

/* Whether the illegal instruction at `donde` is one the compiler puts where
 * the program's own code asks to stop (__builtin_trap, a path that must not
 * be reached: ud2), not code damaged. */
static int esUnaTrampa(uintptr_t donde, const Mapeo* m)
{
#if defined(__x86_64__) || defined(__i386__)
    return codigoEs(donde, m, 0x0f, 0x0b);
#else
    (void)donde;
    (void)m;
    return 0;
#endif
}

/* The instruction a signal's handler interrupted (its context); 0 where it
 * cannot be read here. */
static uintptr_t instruccionDe(const void* contexto)
{
    const ucontext_t* uc = contexto;
    if (!uc)
        return 0;
#if defined(__x86_64__)
    return (uintptr_t)uc->uc_mcontext.gregs[REG_RIP];
#elif defined(__i386__)
    return (uintptr_t)uc->uc_mcontext.gregs[REG_EIP];
#elif defined(__aarch64__)
    return (uintptr_t)uc->uc_mcontext.pc;
#else
    return 0;
#endif
}

/* Where the program's own library lies in memory (dejaLaRed): it was
 * checked whole and sealed before it was loaded, and a fault in it, or in
 * what it wrote to, is the program's. */
static uintptr_t gProgramaDesde, gProgramaHasta;

static int delPrograma(uintptr_t donde)
{
    return donde >= gProgramaDesde && donde < gProgramaHasta;
}

/* Whether a library or a file other than the program's own is to blame for
 * the fault `senal`, judged by the instruction that faulted (`contexto`) and
 * the address it reached (`info`):
 * - a bus error at an address inside a file's mapping: the file was cut
 *   short under it (a library's or a data file's);
 * - an illegal instruction in a library's code, other than the compiler's
 *   trap: its code is no code;
 * - a segmentation fault where the instruction lies in a library and is no
 *   instruction: a block of zeros (an update or a copy that stopped there),
 *   or an address of its data, not of its code, jumped to.
 * Any other fault is the program's, wherever the address it reached lies: a
 * write into the read-only data or code of a library (the program's or
 * Qt's), an access through a null or a wild pointer, inside a library's
 * code or not, a jump to where nothing is mapped. */
static int culpaDeUnArchivo(int senal, const siginfo_t* info, const void* contexto)
{
    if (senal == SIGABRT || !info)
        return 0;
    if (senal == SIGBUS) {
        const uintptr_t donde = (uintptr_t)info->si_addr;
        const int hay = delPrograma(donde) ? kNadaConocido : queHayEn(donde).hay;
        return hay == kBiblioteca || hay == kArchivo;
    }
    uintptr_t pc = instruccionDe(contexto);
    if (!pc && senal == SIGILL)
        pc = (uintptr_t)info->si_addr;
    if (!pc || delPrograma(pc))
        return 0;
    const Mapeo m = queHayEn(pc);
    if (m.hay != kBiblioteca)
        return 0;
    if (senal == SIGILL)
        return !esUnaTrampa(pc, &m);
    return !m.ejecuta || codigoEs(pc, &m, 0x00, 0x00);
}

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
    if (enviadaPorOtro(info)) {
        terminaComoLaSenal(senal);
        return;
    }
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
    const long hilo = syscall(SYS_gettid);
    if (__atomic_exchange_n(&gYaDicho, 1, __ATOMIC_SEQ_CST)) {
        if (gQuienDice == hilo) {
            terminaComoLaSenal(senal);
            return;
        }
        /* Another thread tells it, and ends the program. */
        for (;;)
            pause();
    }
    gQuienDice = hilo;
    Fin* fin = pila                                      ? &gFinSinPila
               : culpaDeUnArchivo(senal, info, contexto) ? &gFinPorSenal[i]
                                                         : &gFinDelPrograma[i];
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

static void alAbandonarLaCarga(int senal, siginfo_t* info, void* contexto)
{
    (void)contexto;
    if (gFase != kCargando || enviadaPorOtro(info)) {
        terminaComoLaSenal(senal);
        return;
    }
    escribeFin(quedanDirecciones() ? &gFinAbandono : &gFinAbandonoSinMemoria);
    _exit(kSalidaSinCargar);
}

/* ------------------------------------------------ the loader that gives up */

/* The system's loader ends the process itself where a library's data for it
 * make no sense (a table of relocations damaged: a block of zeros in it),
 * with its words in English and code 127, before the load returns. During
 * the load the error output is a pipe no one reads: the loader's write of
 * its last words raises SIGPIPE before it can end the process, and the
 * start ends as for any library that could not be loaded. Writes of the
 * libraries' own code (their constructors') fail quietly there, as their
 * words went nowhere before. */
static struct sigaction gAntesDelCargador;
static sigset_t gMascaraAntesDeLaCarga;
static Fin gFinDelCargador;
static char gDetalleDelCargador[PATH_MAX + 256];

/* Where the system's loader lies in memory (its own ELF headers, at the
 * base the system gives); 0 and 0 where that is not known. */
static uintptr_t gCargadorDesde, gCargadorHasta;

static void ubicaElCargador(void)
{
    const uintptr_t base = (uintptr_t)getauxval(AT_BASE);
    if (!base)
        return;
    const ElfW(Ehdr)* c = (const ElfW(Ehdr)*)base;
    const ElfW(Phdr)* p = (const ElfW(Phdr)*)(base + c->e_phoff);
    uintptr_t hasta = 0;
    for (unsigned i = 0; i < c->e_phnum; ++i)
        if (p[i].p_type == PT_LOAD && p[i].p_vaddr + p[i].p_memsz > hasta)
            hasta = p[i].p_vaddr + p[i].p_memsz;
    gCargadorDesde = base;
    gCargadorHasta = base + hasta;
}

static void alEscribirSinLector(int senal, siginfo_t* info, void* contexto)
{
    (void)senal;
    (void)info;
    const uintptr_t donde = instruccionDe(contexto);
    if (gFase != kCargando || (donde && (donde < gCargadorDesde || donde >= gCargadorHasta)))
        return;   /* a library's own words: nowhere */
    escribeFin(&gFinDelCargador);
    _exit(kSalidaSinCargar);
}

void callaLaCarga(const char* ruta)
{
    snprintf(gDetalleAbandono, sizeof gDetalleAbandono,
             "%s: una de las bibliotecas que el programa necesita terminó el programa mientras se cargaba.", ruta);
    preparaFin(&gFinAbandono, kErrorAlCargar, kRutinaInicio, kNoSeCargo, gDetalleAbandono);
    preparaFin(&gFinAbandonoSinMemoria, kErrorSinMemoria, kRutinaInicio, kSinMemoriaParaVentanas, NULL);
    snprintf(gDetalleDelCargador, sizeof gDetalleDelCargador,
             "%s: la biblioteca o una de las que necesita está dañada: el sistema no pudo cargarla (sus datos para el "
             "cargador no son válidos).",
             ruta);
    preparaFin(&gFinDelCargador, kErrorAlCargar, kRutinaInicio, kNoSeCargo, gDetalleDelCargador);
    ubicaElCargador();
    struct sigaction a;
    memset(&a, 0, sizeof a);
    a.sa_sigaction = alAbandonarLaCarga;
    a.sa_flags = SA_ONSTACK | SA_SIGINFO;
    sigfillset(&a.sa_mask);
    for (int i = 0; i < kNumAbandono; ++i)
        sigaction(kSenalesDeAbandono[i], &a, &gAntesDelAbandono[i]);
    a.sa_sigaction = alEscribirSinLector;
    sigaction(SIGPIPE, &a, &gAntesDelCargador);
    sigset_t pipa;
    sigemptyset(&pipa);
    sigaddset(&pipa, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipa, &gMascaraAntesDeLaCarga);

    /* The error output: a pipe whose reading end is closed (SIGPIPE on the
     * loader's words); /dev/null where no pipe can be made. */
    const int copia = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    int nada = -1;
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) == 0) {
        close(tubo[0]);
        nada = tubo[1];
    } else {
        nada = open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    if (copia >= 0 && nada >= 0 && dup2(nada, STDERR_FILENO) == STDERR_FILENO)
        gSalida = copia;
    else if (copia >= 0)
        close(copia);
    if (nada >= 0)
        close(nada);
}

void terminaLaCarga(void)
{
    if (gSalida != STDERR_FILENO) {
        dup2(gSalida, STDERR_FILENO);
        close(gSalida);
        gSalida = STDERR_FILENO;
    }
    for (int i = 0; i < kNumAbandono; ++i)
        sigaction(kSenalesDeAbandono[i], &gAntesDelAbandono[i], NULL);
    sigaction(SIGPIPE, &gAntesDelCargador, NULL);
    sigprocmask(SIG_SETMASK, &gMascaraAntesDeLaCarga, NULL);
}

/* The extent of the loaded object whose segments hold the address `dato`
 * points to, into gProgramaDesde and gProgramaHasta. */
static int ubicaAlPrograma(struct dl_phdr_info* info, size_t tamano, void* dato)
{
    (void)tamano;
    const uintptr_t donde = *(const uintptr_t*)dato;
    uintptr_t desde = UINTPTR_MAX, hasta = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* p = &info->dlpi_phdr[i];
        if (p->p_type != PT_LOAD)
            continue;
        const uintptr_t inicio = info->dlpi_addr + p->p_vaddr;
        if (inicio < desde)
            desde = inicio;
        if (inicio + p->p_memsz > hasta)
            hasta = inicio + p->p_memsz;
    }
    if (donde < desde || donde >= hasta)
        return 0;
    const uintptr_t pagina = (uintptr_t)getpagesize();
    gProgramaDesde = desde & ~(pagina - 1);
    gProgramaHasta = (hasta + pagina - 1) & ~(pagina - 1);
    return 1;
}

void dejaLaRed(const void* delPrograma)
{
    uintptr_t donde = (uintptr_t)delPrograma;
    dl_iterate_phdr(ubicaAlPrograma, &donde);
    gDesfase = kelo_desfase_local();
    for (int i = 0; i < kNumSenales; ++i) {
        if (kQueSenal[i])
            preparaFin(&gFinPorSenal[i], kErrorInterno, kRutinaFallaGrave, kFallaGrave, kQueSenal[i]);
        preparaFin(&gFinDelPrograma[i], kErrorInterno, kRutinaFallaGrave, kFallaDelPrograma, kQueSenalDelPrograma[i]);
    }
    preparaFin(&gFinSinPila, kErrorSinPila, kRutinaFallaGrave, kSinPila, NULL);
    gFase = kCorriendo;
}
