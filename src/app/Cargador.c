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
 * Where the memory the process may use (its limit of the address space) did
 * not reach to map them, it says so with the program's own sentence for that;
 * else that the program could not be loaded, with the loader's words.
 *
 * A library cut short (a copy or an update that did not finish, a full disk)
 * is mapped by the system as if it were whole, and the loader, reading past
 * its end, would end the process with a bus error and no word. So the
 * program's own shared object is measured first, with plain reads, against
 * what its headers say it holds (its program headers and segments, its
 * section headers and sections), and its segments to load must lie in order,
 * none over another: a short or damaged one is told as a library that could
 * not be loaded, before anything of it is mapped. What cannot be measured so
 * (a library the program needs, found by the loader; a file changed
 * meanwhile) is caught by a net held while the system loads: a bus error or
 * a segmentation fault there writes a sentence and a log line made ready
 * before the load, with calls that are safe in a signal's handler, and ends
 * the program.
 *
 * Every end goes to the error output (the loader's words with their control
 * characters as blanks, as in the log) and as a line of ZKERR.LOG, in the
 * file the program's reporter writes to and as the program writes it for an
 * end told without a box (data/RegistroZkErrC.h: one rule and one line for
 * both; routine "Inicio", answered "Abortar"); the program ends with code 1.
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
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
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

/* The end being told, made ready before it is written: the text of the error
 * output, the line of ZKERR.LOG and the log's path. */
static char gSalida[8192];
static size_t gLargoSalida;
static char gLinea[8192];
static size_t gLargoLinea;
static char gLog[PATH_MAX + 16];
static int gHayLog = -1;   /* not looked for yet */

/* Makes ready the end of error `numero`, told with `texto` and `detalle`
 * (UTF-8): the error output's text (the detail's controls as blanks), and
 * the reporter's line for an end told without a box, at this moment. */
static void preparaFin(long numero, const char* texto, const char* detalle)
{
    const size_t largo = strlen(texto);
    const size_t cabe = largo < sizeof gSalida - 2 ? largo : sizeof gSalida - 2;
    memcpy(gSalida, texto, cabe);
    gLargoSalida = cabe;
    if (detalle)
        gLargoSalida += kelo_texto_visible(gSalida + cabe, sizeof gSalida - 1 - cabe, detalle);
    gSalida[gLargoSalida++] = '\n';

    if (gHayLog < 0)
        gHayLog = kelo_ruta_zkerr(gLog, sizeof gLog);
    gLargoLinea = kelo_linea_sin_aviso(gLinea, sizeof gLinea, numero, kRutinaInicio, texto, detalle);
}

/* Writes the end made ready: the error output, and the line appended to
 * ZKERR.LOG. Only calls that are safe in a signal's handler. */
static void escribeFin(void)
{
    for (const char* s = gSalida; s < gSalida + gLargoSalida;) {
        const ssize_t w = write(STDERR_FILENO, s, (size_t)(gSalida + gLargoSalida - s));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        s += w;
    }
    if (gHayLog > 0 && gLargoLinea > 0)
        kelo_agrega_zkerr(gLog, gLinea, gLargoLinea);
}

/* ---------------------------------------------------------- the load's net */

static const int kSenales[] = {SIGBUS, SIGSEGV};
static struct sigaction gAntes[sizeof kSenales / sizeof kSenales[0]];
static stack_t gPilaAntes;
static int gRedTendida;
/* The handler's own stack: the load may fail for want of stack. */
static char gPilaDeLaRed[32 * 1024] __attribute__((aligned(16)));

static void alCaerEnLaRed(int senal)
{
    (void)senal;
    escribeFin();
    _exit(kSalidaSinCargar);
}

/* Holds the net: the end made ready is told where the load reads what is
 * not there. */
static void tiendeRed(void)
{
    stack_t pila;
    memset(&pila, 0, sizeof pila);
    pila.ss_sp = gPilaDeLaRed;
    pila.ss_size = sizeof gPilaDeLaRed;
    if (sigaltstack(&pila, &gPilaAntes) != 0)
        gPilaAntes.ss_flags = SS_DISABLE;
    struct sigaction a;
    memset(&a, 0, sizeof a);
    a.sa_handler = alCaerEnLaRed;
    a.sa_flags = SA_ONSTACK;
    sigfillset(&a.sa_mask);
    for (size_t i = 0; i < sizeof kSenales / sizeof kSenales[0]; ++i)
        sigaction(kSenales[i], &a, &gAntes[i]);
    gRedTendida = 1;
}

/* Takes the net away: the program proper handles its own signals. */
static void retiraRed(void)
{
    if (!gRedTendida)
        return;
    for (size_t i = 0; i < sizeof kSenales / sizeof kSenales[0]; ++i)
        sigaction(kSenales[i], &gAntes[i], NULL);
    sigaltstack(&gPilaAntes, NULL);
    gRedTendida = 0;
}

/* Tells the end on the error output and in ZKERR.LOG, and ends with code 1. */
static void termina(long numero, const char* texto, const char* detalle)
{
    retiraRed();
    preparaFin(numero, texto, detalle);
    escribeFin();
    _exit(kSalidaSinCargar);
}

/* ------------------------------------------------------- the library measured */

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

/* The words of an end found before the load, and of the net's. */
static char gDetalle[PATH_MAX + 512];

/* Measures the library at `ruta` against what its headers say it holds: its
 * header, its program headers and the bytes of every segment in the file,
 * its section headers and the bytes of every section in the file; and its
 * segments to load in order, none over another. Answers 0, its words in
 * gDetalle, where the file is shorter or they are not; 1 otherwise, also
 * where the file cannot be read or is no library of this machine (the loader
 * tells those in its own words, having read them with plain reads too). */
static int bibliotecaEntera(const char* ruta)
{
    const int fd = open(ruta, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    struct stat st;
    ElfW(Ehdr) c;
    int entera = 1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && leeEn(fd, &c, sizeof c, 0)
        && memcmp(c.e_ident, ELFMAG, SELFMAG) == 0 && c.e_ident[EI_CLASS] == KELO_CLASE
        && c.e_ident[EI_DATA] == KELO_ORDEN
#ifdef KELO_MAQUINA
        && c.e_machine == KELO_MAQUINA
#endif
        && c.e_phentsize == sizeof(ElfW(Phdr))) {
        const unsigned long long mide = (unsigned long long)st.st_size;
        unsigned long long fin = sizeof c;
        alcanza(&fin, c.e_phoff, (unsigned long long)c.e_phnum * c.e_phentsize);
        /* Where the segments to load start and end in memory: the loader
         * reserves the room from the first one's start to the last one's
         * end, and maps each at its place without looking; one out of order,
         * or running into the next, would be mapped over whatever the
         * process holds there (the C library itself), and so would the part
         * it makes read-only after the load, where it passed that room. */
        unsigned long long inicioEnMemoria = 0, finEnMemoria = 0;
        unsigned long long soloLecturaDesde = 0, soloLecturaMide = 0;
        int hayCargas = 0, desordenado = 0;
        for (unsigned i = 0; fin <= mide && !desordenado && i < c.e_phnum; ++i) {
            ElfW(Phdr) p;
            if (!leeEn(fd, &p, sizeof p, c.e_phoff + (unsigned long long)i * sizeof p))
                break;
            if (p.p_filesz)
                alcanza(&fin, p.p_offset, p.p_filesz);
            if (p.p_type == PT_LOAD) {
                desordenado = p.p_vaddr < finEnMemoria || p.p_filesz > p.p_memsz
                              || p.p_memsz > ULLONG_MAX - p.p_vaddr;
                if (!hayCargas)
                    inicioEnMemoria = p.p_vaddr;
                hayCargas = 1;
                finEnMemoria = p.p_vaddr + p.p_memsz;
            } else if (p.p_type == PT_GNU_RELRO) {
                soloLecturaDesde = p.p_vaddr;
                soloLecturaMide = p.p_memsz;
            }
        }
        if (soloLecturaMide && fin <= mide
            && (soloLecturaDesde < inicioEnMemoria || soloLecturaDesde > finEnMemoria
                || soloLecturaMide > finEnMemoria - soloLecturaDesde))
            desordenado = 1;
        if (desordenado) {
            close(fd);
            snprintf(gDetalle, sizeof gDetalle,
                     "%s: la biblioteca está dañada: sus encabezados ponen en memoria una parte sobre otra.", ruta);
            return 0;
        }
        if (c.e_shoff && c.e_shnum) {
            alcanza(&fin, c.e_shoff, (unsigned long long)c.e_shnum * c.e_shentsize);
            for (unsigned i = 0; fin <= mide && c.e_shentsize == sizeof(ElfW(Shdr)) && i < c.e_shnum; ++i) {
                ElfW(Shdr) s;
                if (!leeEn(fd, &s, sizeof s, c.e_shoff + (unsigned long long)i * sizeof s))
                    break;
                if (s.sh_type != SHT_NOBITS && s.sh_size)
                    alcanza(&fin, s.sh_offset, s.sh_size);
            }
        }
        if (fin > mide) {
            entera = 0;
            snprintf(gDetalle, sizeof gDetalle,
                     "%s: la biblioteca está incompleta o dañada: el archivo mide %llu bytes, y sus encabezados dicen "
                     "que mide al menos %llu.",
                     ruta, mide, fin);
        }
    }
    close(fd);
    return entera;
}

/* ------------------------------------------------------------------ start */

/* Whether the loader failed for want of memory under a limit of the address
 * space: the limit is set, and what failed is a mapping or an allocation. */
static int sinMemoria(int errorDelSistema, const char* palabras)
{
    struct rlimit limite;
    if (getrlimit(RLIMIT_AS, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY)
        return 0;
    if (errorDelSistema == ENOMEM)
        return 1;
    static const char* const kFallas[] = {"failed to map segment", "cannot map zero-fill pages", "cannot allocate",
                                          "out of memory", "Cannot allocate memory",
                                          "cannot create shared object descriptor"};
    for (size_t i = 0; i < sizeof kFallas / sizeof kFallas[0]; ++i)
        if (strstr(palabras, kFallas[i]))
            return 1;
    return 0;
}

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
    if (!rutaDelPrograma())
        termina(kErrorAlCargar, kNoSeCargo, "no se encuentra la carpeta del programa (/proc/self/exe)");
    if (!bibliotecaEntera(gPrograma))
        termina(kErrorAlCargar, kNoSeCargo, gDetalle);

    /* What the net tells, made ready before the load. */
    snprintf(gDetalle, sizeof gDetalle,
             "%s: el sistema no pudo leer entera una de las bibliotecas que el programa necesita al cargarla (está "
             "incompleta o dañada).",
             gPrograma);
    preparaFin(kErrorAlCargar, kNoSeCargo, gDetalle);
    tiendeRed();
    errno = 0;
    void* programa = dlopen(gPrograma, RTLD_NOW | RTLD_GLOBAL);
    const int errorDelSistema = errno;
    retiraRed();
    if (!programa) {
        const char* palabras = dlerror();
        if (!palabras)
            palabras = gPrograma;
        if (sinMemoria(errorDelSistema, palabras))
            termina(kErrorSinMemoria, kSinMemoriaParaVentanas, NULL);
        termina(kErrorAlCargar, kNoSeCargo, palabras);
    }
    int (*entrada)(int, char**) = (int (*)(int, char**))dlsym(programa, kEntradaDelPrograma);
    if (!entrada) {
        const char* palabras = dlerror();
        termina(kErrorAlCargar, kNoSeCargo, palabras ? palabras : kEntradaDelPrograma);
    }
    return entrada(argc, argv);
}
