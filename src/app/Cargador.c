/* The start program of fichastock and of KeloArticulos: it needs the C library
 * alone, and loads the program proper, the shared object beside it
 * (KELO_PROGRAMA: libfichastock.so, libKeloArticulos.so, found from the
 * executable itself, whatever the name or link it was started by), and runs
 * its entry in this same process, with the same arguments and environment;
 * the program's answer is this one's exit code.
 *
 * The program's libraries (Qt, ICU's data, SQLite ...) are mapped then, and
 * where they cannot be, this program, which is running already, says why: the
 * system would otherwise end it before any code of it ran, in its own words.
 * Where the loader failed for want of memory (its words say so: Cargador.h),
 * it says so with the program's own sentence for that; else that the program
 * could not be loaded, with the loader's words.
 *
 * The program's own shared object is opened once, without waiting (a FIFO at
 * its name would hold an open for reading until a writer came), and checked
 * on that descriptor, one check after another, each with its own words: that
 * it is a regular file, a library of this machine, whole (what its headers
 * say it holds, against the file's size: a copy or an update that did not
 * finish, a full disk; the system maps a short file as if it were whole, and
 * the loader, reading past its end, would end the process with a bus error
 * and no word), and with its segments to load in order, none over another.
 * The loader then maps that very file, through the descriptor
 * (/proc/self/fd/N), whatever lies at its name by then: a library replaced
 * between the check and the load is never mapped unchecked.
 *
 * What cannot be checked so (a library the program needs, found by the
 * loader; code damaged inside a library of the right size) is caught by a net
 * held from the first thing the start program does to the end of the
 * program: a bus error, a segmentation fault or an illegal instruction writes
 * a sentence and a log line made ready beforehand, with calls that are safe
 * in a signal's handler; a segmentation fault in the main thread's stack
 * guard is the stack that did not reach (ulimit -s), and is told so. During
 * the start (the checks and the load) the program ends with code 1, as for
 * any library that could not be loaded; afterwards it ends as the signal
 * ends it (its default action: a core where the system keeps them), after
 * any handler that was there before (a sanitizer's). During the load an
 * abort or a breakpoint's trap (a library's constructor that gave up: GLib's
 * where its memory was refused) ends the start too, told as memory that did
 * not reach where no block of addresses can be had any more.
 *
 * Every end goes to the error output (the loader's words with their control
 * characters as blanks, as in the log) and as a line of ZKERR.LOG, in the
 * file the program's reporter writes to and as the program writes it for an
 * end told without a box (data/RegistroZkErrC.h: one rule and one line for
 * both; routine "Inicio", answered "Abortar", or "FallaGrave" for the net's
 * ends while the program runs, stamped with the moment of the signal).
 *
 * Nothing here takes memory from the heap, and the texts are kept in static
 * buffers, not on the stack: the process may have been given a stack of a
 * few kilobytes (ulimit -s). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Cargador.h"
#include "data/RegistroZkErrC.h"

#ifndef KELO_PROGRAMA
#error "KELO_PROGRAMA names the program's shared object"
#endif

/* Exit code of a program that could not start. */
enum { kSalidaSinCargar = 1 };

/* ------------------------------------------------------------ the end told */

/* An end, made ready before it is written: the text of the error output and
 * the line of ZKERR.LOG. */
typedef struct {
    char salida[8192];
    size_t largoSalida;
    char linea[8192];
    size_t largoLinea;
} Fin;

/* The log's folders, found once. */
static KeloCarpetasZkErr gLog;
static int gHayLog = -1;   /* not looked for yet */

/* Makes ready in `fin` the end of error `numero` of routine `rutina`, told
 * with `texto` and `detalle` (UTF-8): the error output's text (the detail's
 * controls as blanks), and the reporter's line for an end told without a
 * box, at this moment. */
static void preparaFin(Fin* fin, long numero, const char* rutina, const char* texto, const char* detalle)
{
    const size_t largo = strlen(texto);
    const size_t cabe = largo < sizeof fin->salida - 2 ? largo : sizeof fin->salida - 2;
    memcpy(fin->salida, texto, cabe);
    fin->largoSalida = cabe;
    if (detalle)
        fin->largoSalida += kelo_texto_visible(fin->salida + cabe, sizeof fin->salida - 1 - cabe, detalle);
    fin->salida[fin->largoSalida++] = '\n';

    if (gHayLog < 0)
        gHayLog = kelo_carpetas_zkerr(&gLog) > 0;
    fin->largoLinea = kelo_linea_sin_aviso(fin->linea, sizeof fin->linea, numero, rutina, texto, detalle);
}

/* Writes an end made ready: the error output, and the line appended to
 * ZKERR.LOG. Only calls that are safe in a signal's handler. */
/* The error output the ends are written to: a copy of it while the load
 * sends the libraries' own words elsewhere (callaLaCarga). */
static int gSalida = STDERR_FILENO;

static void escribeFin(const Fin* fin)
{
    for (const char* s = fin->salida; s < fin->salida + fin->largoSalida;) {
        const ssize_t w = write(gSalida, s, (size_t)(fin->salida + fin->largoSalida - s));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        s += w;
    }
    if (gHayLog > 0 && fin->largoLinea > 0)
        kelo_escribe_zkerr(&gLog, 0, fin->linea, fin->largoLinea);
}

/* The end of the start being told (also the net's, during the load). */
static Fin gFin;

/* Where the program stands, for the net: checking its library (its end not
 * made ready yet), loading it (gFin made ready), or running. */
enum { kRevisando = 0, kCargando = 1, kCorriendo = 2 };
static volatile sig_atomic_t gFase;

/* Tells `texto` and `detalle` on the error output and in ZKERR.LOG, and ends
 * with code 1. */
static void termina(long numero, const char* texto, const char* detalle)
{
    gFase = kRevisando;   /* gFin is being made ready again */
    preparaFin(&gFin, numero, kRutinaInicio, texto, detalle);
    escribeFin(&gFin);
    _exit(kSalidaSinCargar);
}

/* The words of an end found before the load, and of the net's. */
static char gDetalle[PATH_MAX + 512];

/* ------------------------------------------------------------------ the net */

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

/* Holds the net, first of all (from `inicio`, the start program's first
 * frame): until the load's end is made ready it tells only the stack that
 * did not reach. */
static void tiendeRed(void* inicio)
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

/* For the load of `ruta`: its ends made ready, the libraries' words sent
 * nowhere, and the signals they end the process with caught. */
static void callaLaCarga(const char* ruta)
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

/* The load over (done or not): the error output and those signals as they
 * were. */
static void terminaLaCarga(void)
{
    for (int i = 0; i < kNumAbandono; ++i)
        sigaction(kSenalesDeAbandono[i], &gAntesDelAbandono[i], NULL);
    if (gSalida != STDERR_FILENO) {
        dup2(gSalida, STDERR_FILENO);
        close(gSalida);
        gSalida = STDERR_FILENO;
    }
}

/* Keeps the net for the program's life, each end made ready. */
static void dejaLaRed(void)
{
    gDesfase = kelo_desfase_local();
    for (int i = 0; i < kNumSenales; ++i)
        preparaFin(&gFinPorSenal[i], kErrorInterno, kRutinaFallaGrave, kFallaGrave, kQueSenal[i]);
    preparaFin(&gFinSinPila, kErrorSinPila, kRutinaFallaGrave, kSinPila, NULL);
    gFase = kCorriendo;
}

/* --------------------------------------------------------- the library checked */

#if defined(__x86_64__)
#define KELO_MAQUINA EM_X86_64
#elif defined(__aarch64__)
#define KELO_MAQUINA EM_AARCH64
#elif defined(__i386__)
#define KELO_MAQUINA EM_386
#elif defined(__arm__)
#define KELO_MAQUINA EM_ARM
#elif defined(__powerpc64__)
#define KELO_MAQUINA EM_PPC64
#elif defined(__riscv)
#define KELO_MAQUINA EM_RISCV
#elif defined(__s390x__)
#define KELO_MAQUINA EM_S390
#endif

#if __SIZEOF_POINTER__ == 8
#define KELO_CLASE ELFCLASS64
#else
#define KELO_CLASE ELFCLASS32
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define KELO_ORDEN ELFDATA2LSB
#else
#define KELO_ORDEN ELFDATA2MSB
#endif

/* Reads the `n` bytes at `en` of `fd`: 1 when they were all there. */
static int leeEn(int fd, void* destino, size_t n, unsigned long long en)
{
    char* d = destino;
    while (n > 0) {
        if (en > (unsigned long long)LLONG_MAX)
            return 0;
        const ssize_t r = pread(fd, d, n, (off_t)en);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return 0;
        d += r;
        n -= (size_t)r;
        en += (unsigned long long)r;
    }
    return 1;
}

/* Takes `*fin` to the end of `largo` bytes from `desde`, where that is
 * further (a sum past any number: past any file). */
static void alcanza(unsigned long long* fin, unsigned long long desde, unsigned long long largo)
{
    const unsigned long long hasta = desde > ULLONG_MAX - largo ? ULLONG_MAX : desde + largo;
    if (hasta > *fin)
        *fin = hasta;
}

/* Why a file could not be opened, in the user's words. */
static const char* porQueNoSeAbre(int error)
{
    switch (error) {
    case ENOENT:
        return "no existe";
    case EACCES:
    case EPERM:
        return "no tiene permiso para leerla";
    case ELOOP:
        return "sus enlaces llevan de uno a otro sin llegar a un archivo";
    case ENAMETOOLONG:
        return "su nombre es demasiado largo";
    case ENOTDIR:
        return "una parte de su carpeta no es una carpeta";
    case ENXIO:
        return "en su lugar hay algo que no es un archivo";
    case EMFILE:
    case ENFILE:
        return "el sistema no permite abrir más archivos";
    case ENOMEM:
        return "no hay memoria suficiente";
    case EIO:
        return "el disco no se pudo leer";
    default:
        return "el sistema no lo permite";
    }
}

/* Opens the library at `ruta` for reading, without waiting for anything (a
 * FIFO's open would wait for a writer) and on a descriptor above the standard
 * ones. Answers the descriptor; -1, its words in gDetalle, where it cannot
 * be opened. */
static int abreBiblioteca(const char* ruta)
{
    int fd = open(ruta, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && fd <= STDERR_FILENO) {
        const int arriba = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        fd = arriba;
    }
    if (fd < 0)
        snprintf(gDetalle, sizeof gDetalle, "%s: no se puede abrir la biblioteca: %s.", ruta, porQueNoSeAbre(errno));
    return fd;
}

/* Whether `fd` (`st`) is a regular file; its words in gDetalle where it is
 * something else at the library's name. */
static int esArchivoComun(const char* ruta, const struct stat* st)
{
    if (S_ISREG(st->st_mode))
        return 1;
    const char* que = S_ISDIR(st->st_mode)    ? "una carpeta"
                      : S_ISFIFO(st->st_mode) ? "una tubería con nombre (FIFO)"
                      : S_ISCHR(st->st_mode) || S_ISBLK(st->st_mode) ? "un dispositivo"
                      : S_ISSOCK(st->st_mode) ? "un socket"
                                              : "algo que no es un archivo";
    snprintf(gDetalle, sizeof gDetalle, "%s: en lugar de la biblioteca hay %s.", ruta, que);
    return 0;
}

/* The words of a library shorter than its headers say (`mide` bytes, at
 * least `fin` by them). */
static int incompleta(const char* ruta, unsigned long long mide, unsigned long long fin)
{
    snprintf(gDetalle, sizeof gDetalle,
             "%s: la biblioteca está incompleta o dañada: el archivo mide %llu bytes, y sus encabezados dicen que mide "
             "al menos %llu.",
             ruta, mide, fin);
    return 0;
}

/* Reads into `c` the header of the library on `fd` (`mide` bytes): whether
 * it is one of a library of this machine; its words in gDetalle otherwise. */
static int esDeEstaMaquina(int fd, const char* ruta, unsigned long long mide, ElfW(Ehdr)* c)
{
    if (mide < sizeof *c)
        return incompleta(ruta, mide, sizeof *c);
    if (leeEn(fd, c, sizeof *c, 0) && memcmp(c->e_ident, ELFMAG, SELFMAG) == 0 && c->e_ident[EI_CLASS] == KELO_CLASE
        && c->e_ident[EI_DATA] == KELO_ORDEN
#ifdef KELO_MAQUINA
        && c->e_machine == KELO_MAQUINA
#endif
        && c->e_phentsize == sizeof(ElfW(Phdr)))
        return 1;
    snprintf(gDetalle, sizeof gDetalle, "%s: el archivo no es una biblioteca de este equipo.", ruta);
    return 0;
}

/* Whether the library on `fd` (`mide` bytes) holds what its headers say: its
 * program headers and the bytes of every segment in the file, its section
 * headers and the bytes of every section in the file. Its words in gDetalle
 * otherwise. */
static int estaEntera(int fd, const char* ruta, unsigned long long mide, const ElfW(Ehdr)* c)
{
    unsigned long long fin = sizeof *c;
    alcanza(&fin, c->e_phoff, (unsigned long long)c->e_phnum * c->e_phentsize);
    for (unsigned i = 0; fin <= mide && i < c->e_phnum; ++i) {
        ElfW(Phdr) p;
        if (!leeEn(fd, &p, sizeof p, c->e_phoff + (unsigned long long)i * sizeof p))
            break;
        if (p.p_filesz)
            alcanza(&fin, p.p_offset, p.p_filesz);
    }
    if (c->e_shoff && c->e_shnum) {
        alcanza(&fin, c->e_shoff, (unsigned long long)c->e_shnum * c->e_shentsize);
        for (unsigned i = 0; fin <= mide && c->e_shentsize == sizeof(ElfW(Shdr)) && i < c->e_shnum; ++i) {
            ElfW(Shdr) s;
            if (!leeEn(fd, &s, sizeof s, c->e_shoff + (unsigned long long)i * sizeof s))
                break;
            if (s.sh_type != SHT_NOBITS && s.sh_size)
                alcanza(&fin, s.sh_offset, s.sh_size);
        }
    }
    return fin <= mide ? 1 : incompleta(ruta, mide, fin);
}

/* Whether the segments to load of the library on `fd` lie in order, none
 * over another, and the part made read-only after the load inside them: the
 * loader reserves the room from the first one's start to the last one's end
 * and maps each at its place without looking, and one out of order, or
 * running into the next, would be mapped over whatever the process holds
 * there (the C library the net writes with), and so would the read-only
 * part be made read-only where it passed that room. Its words in gDetalle
 * otherwise. */
static int segmentosEnOrden(int fd, const char* ruta, const ElfW(Ehdr)* c)
{
    unsigned long long inicio = 0, fin = 0, soloLecturaDesde = 0, soloLecturaMide = 0;
    int hayCargas = 0, enOrden = 1;
    for (unsigned i = 0; enOrden && i < c->e_phnum; ++i) {
        ElfW(Phdr) p;
        if (!leeEn(fd, &p, sizeof p, c->e_phoff + (unsigned long long)i * sizeof p))
            break;
        if (p.p_type == PT_LOAD) {
            enOrden = p.p_vaddr >= fin && p.p_filesz <= p.p_memsz && p.p_memsz <= ULLONG_MAX - p.p_vaddr;
            if (!hayCargas)
                inicio = p.p_vaddr;
            hayCargas = 1;
            fin = p.p_vaddr + p.p_memsz;
        } else if (p.p_type == PT_GNU_RELRO) {
            soloLecturaDesde = p.p_vaddr;
            soloLecturaMide = p.p_memsz;
        }
    }
    if (enOrden && soloLecturaMide
        && (soloLecturaDesde < inicio || soloLecturaDesde > fin || soloLecturaMide > fin - soloLecturaDesde))
        enOrden = 0;
    if (!enOrden)
        snprintf(gDetalle, sizeof gDetalle,
                 "%s: la biblioteca está dañada: sus encabezados ponen en memoria una parte sobre otra.", ruta);
    return enOrden;
}

/* The library checked: its descriptor, kept open for the program's life
 * (the loader names the library by it), and what it is. */
static int gBiblioteca = -1;
static struct stat gRevisada;

/* Opens the library at `ruta` and checks it, on that one descriptor: ends
 * the program, in the words of the first check it fails, where it cannot be
 * loaded as it is. */
static void revisaBiblioteca(const char* ruta)
{
    ElfW(Ehdr) c;
    gBiblioteca = abreBiblioteca(ruta);
    if (gBiblioteca < 0)
        termina(kErrorAlCargar, kNoSeCargo, gDetalle);
    if (fstat(gBiblioteca, &gRevisada) != 0) {
        snprintf(gDetalle, sizeof gDetalle, "%s: no se puede leer la biblioteca: %s.", ruta, porQueNoSeAbre(errno));
        termina(kErrorAlCargar, kNoSeCargo, gDetalle);
    }
    const unsigned long long mide = (unsigned long long)gRevisada.st_size;
    if (!esArchivoComun(ruta, &gRevisada) || !esDeEstaMaquina(gBiblioteca, ruta, mide, &c)
        || !estaEntera(gBiblioteca, ruta, mide, &c) || !segmentosEnOrden(gBiblioteca, ruta, &c))
        termina(kErrorAlCargar, kNoSeCargo, gDetalle);
}

/* ------------------------------------------------------------------ the load */

/* Whether the loader failed for want of memory (Cargador.h), under the
 * process's limit of its address space if it has one. */
static int sinMemoria(const char* palabras)
{
    struct rlimit limite;
    const int limitado = getrlimit(RLIMIT_AS, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY;
    return kelo_falta_memoria_al_cargar(palabras, limitado);
}

/* Whether `a` and `b` are one file. */
static int mismoArchivo(const struct stat* a, const struct stat* b)
{
    return a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

/* The name the loader is given for the library checked. */
static char gPorDescriptor[64];

/* Loads the library checked, the very file behind its descriptor: the loader
 * opens it again through /proc/self/fd, whatever lies at its name by then.
 * Where /proc is not there, by its name, where that still leads to the file
 * checked, before the load and after it (the window between is narrowed,
 * not closed): a library replaced meanwhile ends the program before any of
 * its code but its constructors runs. */
static void* cargaLaRevisada(const char* ruta)
{
    struct stat visto;
    snprintf(gPorDescriptor, sizeof gPorDescriptor, "/proc/self/fd/%d", gBiblioteca);
    if (stat(gPorDescriptor, &visto) == 0 && mismoArchivo(&visto, &gRevisada))
        return dlopen(gPorDescriptor, RTLD_NOW | RTLD_GLOBAL);
    snprintf(gDetalle, sizeof gDetalle,
             "%s: la biblioteca se reemplazó mientras el programa se cargaba (una copia o una actualización en curso).",
             ruta);
    if (stat(ruta, &visto) != 0 || !mismoArchivo(&visto, &gRevisada))
        termina(kErrorAlCargar, kNoSeCargo, gDetalle);
    snprintf(gPorDescriptor, sizeof gPorDescriptor, "%s", "");
    void* programa = dlopen(ruta, RTLD_NOW | RTLD_GLOBAL);
    if (programa && (stat(ruta, &visto) != 0 || !mismoArchivo(&visto, &gRevisada)))
        termina(kErrorAlCargar, kNoSeCargo, gDetalle);
    return programa;
}

/* The library loaded through its descriptor known by its path `ruta` (kept
 * for the program's life) from now on, in the name the loader keeps for it (its link map's, which debuggers, the
 * sanitizers' reports and dladdr read: another process cannot open this
 * one's /proc/self/fd/N). The library is never unloaded, so the loader never
 * frees that name. */
static void llamaloPorSuRuta(void* programa, char* ruta)
{
    struct link_map* mapa = NULL;
    if (gPorDescriptor[0] && dlinfo(programa, RTLD_DI_LINKMAP, &mapa) == 0 && mapa)
        mapa->l_name = ruta;
}

/* The loader's words, naming the library by its path where they name it by
 * its descriptor. */
static char gPalabras[PATH_MAX + 1024];

static const char* palabrasDelCargador(const char* ruta)
{
    const char* palabras = dlerror();
    if (!palabras)
        return ruta;
    const size_t n = strlen(gPorDescriptor);
    if (n && strncmp(palabras, gPorDescriptor, n) == 0) {
        snprintf(gPalabras, sizeof gPalabras, "%s%s", ruta, palabras + n);
        return gPalabras;
    }
    return palabras;
}

/* ------------------------------------------------------------------ start */

/* The path of the program's shared object. */
static char gPrograma[PATH_MAX + sizeof KELO_PROGRAMA];

/* The path of the program's shared object in gPrograma: in the folder of
 * this executable, the file the system runs (links followed), else the name
 * it was run by. */
static int rutaDelPrograma(void)
{
    const ssize_t n = readlink("/proc/self/exe", gPrograma, PATH_MAX - 1);
    if (n > 0) {
        gPrograma[n] = '\0';
    } else {
        const char* nombre = (const char*)getauxval(AT_EXECFN);
        if (!nombre || !realpath(nombre, gPrograma))
            return 0;
    }
    char* barra = strrchr(gPrograma, '/');
    if (!barra)
        return 0;
    memcpy(barra + 1, KELO_PROGRAMA, sizeof KELO_PROGRAMA);
    return 1;
}

int main(int argc, char** argv)
{
    tiendeRed(__builtin_frame_address(0));
    if (!rutaDelPrograma())
        termina(kErrorAlCargar, kNoSeCargo, "no se encuentra la carpeta del programa (/proc/self/exe)");
    revisaBiblioteca(gPrograma);

    /* What the net tells during the load, made ready before it. */
    snprintf(gDetalle, sizeof gDetalle,
             "%s: el sistema no pudo leer entera una de las bibliotecas que el programa necesita al cargarla (está "
             "incompleta o dañada).",
             gPrograma);
    preparaFin(&gFin, kErrorAlCargar, kRutinaInicio, kNoSeCargo, gDetalle);
    callaLaCarga(gPrograma);
    gFase = kCargando;
    void* programa = cargaLaRevisada(gPrograma);
    terminaLaCarga();
    if (!programa) {
        const char* palabras = palabrasDelCargador(gPrograma);
        if (sinMemoria(palabras))
            termina(kErrorSinMemoria, kSinMemoriaParaVentanas, NULL);
        termina(kErrorAlCargar, kNoSeCargo, palabras);
    }
    int (*entrada)(int, char**) = (int (*)(int, char**))dlsym(programa, kEntradaDelPrograma);
    if (!entrada)
        termina(kErrorAlCargar, kNoSeCargo, palabrasDelCargador(gPrograma));
    llamaloPorSuRuta(programa, gPrograma);
    dejaLaRed();
    return entrada(argc, argv);
}
