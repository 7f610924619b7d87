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
 * and no word), and with its segments to load in order, none over another
 * (RevisionDeBiblioteca.c). What the loader reads of it is then copied into
 * memory and sealed (memfd), checked again there, and the loader maps that
 * copy, through its descriptor (/proc/self/fd/N), whatever lies at the
 * library's name by then: a library replaced (renamed over) or written over
 * in place (cut and written again, as cp does) between the check and the
 * load is never mapped unchecked. The loader keeps the library's path as its
 * name, for debuggers and the sanitizers' reports.
 *
 * What cannot be checked so (a library the program needs, found by the
 * loader; code damaged inside a library of the right size) is caught by a net
 * held from the first thing the start program does to the end of the
 * program (RedDeSenales.c): a bus error, a segmentation fault, an illegal
 * instruction or, once the program runs, an abort writes a sentence and a
 * log line made ready beforehand, with calls that are safe in a signal's
 * handler. The sentence tells the cause the net saw, judged by the
 * instruction that faulted and the address it reached: a segmentation fault
 * in the main thread's stack guard is the stack that did not reach (ulimit
 * -s); code of a library other than the program's own that is no code (an
 * illegal instruction, a block of zeros, a jump into its data), or a bus
 * error inside a file's mapping (a file cut short), a damaged library
 * (reinstall); any other fault (a write into the read-only data of Qt or of
 * the program's own library, a null pointer, any fault in the program's own
 * library, which was checked and sealed before it was loaded), and an abort
 * (a check of the heap, Qt's fatal word), a grave fault of the program. An
 * exception nothing caught is told by the program itself, with its words,
 * before it aborts (app/FinPorExcepcion.h), and that abort is not told
 * again. A signal sent by another process is no fault: it
 * ends the program as it would, with no word. During the start (the checks
 * and the load) the program ends with code 1, as for any library that could
 * not be loaded; afterwards it ends as the signal ends it (its default
 * action: a core where the system keeps them), after any handler that was
 * there before (a sanitizer's). During the load an abort or a breakpoint's
 * trap (a library's constructor that gave up: GLib's where its memory was
 * refused) ends the start too, told as memory that did not reach where no
 * block of addresses can be had any more; so does the loader's own end (its
 * data in a library that make no sense to it: a block of zeros in its table
 * of relocations), told as a damaged library where the loader would end the
 * process with code 127 and its words in English.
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
#include <limits.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Cargador.h"
#include "app/FinDelInicio.h"
#include "app/RedDeSenales.h"
#include "app/RevisionDeBiblioteca.h"

#ifndef KELO_PROGRAMA
#error "KELO_PROGRAMA names the program's shared object"
#endif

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

/* Loads the library checked, the very bytes behind its descriptor (its
 * sealed copy, or the file where no copy could be made): the loader opens
 * it again through /proc/self/fd, whatever lies at its name by then.
 * Where /proc is not there, by its name, where that still leads to the file
 * checked, before the load and after it (the window between is narrowed,
 * not closed, and a file written over in place is not seen): a library
 * replaced meanwhile ends the program before any of its code but its
 * constructors runs. */
static void* cargaLaRevisada(const char* ruta)
{
    struct stat visto, revisado;
    snprintf(gPorDescriptor, sizeof gPorDescriptor, "/proc/self/fd/%d", gBiblioteca);
    if (fstat(gBiblioteca, &revisado) == 0 && stat(gPorDescriptor, &visto) == 0 && mismoArchivo(&visto, &revisado))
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
    dejaLaRed((const void*)entrada);
    return entrada(argc, argv);
}
