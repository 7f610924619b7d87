/* What the start program of each program (Cargador.c) and the program proper
 * share: the program proper is a shared object beside the start program
 * (lib<program>.so), loaded by it, whose entry is kelo_programa; the ends
 * of a program that never opened its window, as both tell them (the error
 * output, and a line of ZKERR.LOG with VB's error number and the routine
 * "Inicio"); and the end of a program whose code cannot go on, told by the
 * start program's net.
 *
 * Read by C (the start program) and by C++ (the program). */
#ifndef KELO_APP_CARGADOR_H
#define KELO_APP_CARGADOR_H

#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The program proper: what main was, with the same arguments and answer
 * (the one name the shared object gives out). */
__attribute__((visibility("default"))) int kelo_programa(int argc, char** argv);

/* Whether the words of the system's loader (dlerror, as the start program
 * reads them, or as Qt quotes them for a plugin it could not load) tell a
 * load that failed for want of memory: an allocation that failed, or a
 * mapping refused where the process has a limit of its address space
 * (`espacioLimitado`). The loader's words for a refused mapping are the same
 * whatever the system's reason, and only such a limit refuses one for
 * memory: without it, a refused mapping is a permission (a folder mounted
 * without the right to run code). Any other failure (a library missing, a
 * name it lacks) is no want of memory, whatever the limit. */
static inline int kelo_falta_memoria_al_cargar(const char* palabras, int espacioLimitado)
{
    static const char* const kSinMemoria[] = {"Cannot allocate memory", "cannot allocate", "out of memory",
                                              "cannot create shared object descriptor"};
    static const char* const kSinMapear[] = {"failed to map segment", "cannot map zero-fill pages"};
    for (size_t i = 0; i < sizeof kSinMemoria / sizeof kSinMemoria[0]; ++i)
        if (strstr(palabras, kSinMemoria[i]))
            return 1;
    for (size_t i = 0; espacioLimitado && i < sizeof kSinMapear / sizeof kSinMapear[0]; ++i)
        if (strstr(palabras, kSinMapear[i]))
            return 1;
    return 0;
}

#ifdef __cplusplus
}
namespace memoria {
#endif

/* The name of the entry, as the start program looks it up. */
static const char kEntradaDelPrograma[] = "kelo_programa";

/* Why a program could not open its window: the memory it may use does not
 * reach (its libraries cannot be mapped, its windows do not fit). */
static const char kSinMemoriaParaVentanas[] =
    "La memoria que el sistema permite usar al programa no alcanza para abrir su ventana: el programa se cierra sin "
    "haber hecho nada. Cierre otros programas o pida que se le permita usar más memoria y vuelva a abrirlo.";

/* Why a program could not start at all: the system could not load it (a
 * library missing, unreadable, cut short or not its own); the loader's words,
 * or the start program's own, follow. */
static const char kNoSeCargo[] =
    "El programa no se pudo cargar: falta o no se puede leer una de sus bibliotecas, y el programa se cierra sin "
    "haber hecho nada. Vuelva a instalar el programa y vuelva a abrirlo. Detalle: ";

/* Why a program ended in the middle of its work, where its code could not
 * go on inside one of its libraries or files (code of a library other than
 * its own that is no code: an illegal instruction, a block of zeros where an
 * update stopped, a jump into the library's data; a bus error on a file cut
 * short under its mapping; the stack run out is told apart); the signal
 * follows. */
static const char kFallaGrave[] =
    "El programa encontró una falla grave y se cierra: lo que estaba haciendo no se terminó. Puede que una de sus "
    "bibliotecas esté dañada (una actualización o una copia que no terminó): vuelva a instalar el programa y vuelva a "
    "abrirlo. Detalle: ";

/* Why a program ended where its own code could not go on (a write through
 * a null pointer, or into the read-only data or code of a library, its own
 * or Qt's; any fault in its own library; an abort of its own: an exception
 * nothing caught, a check of the heap, Qt's fatal word); the cause follows
 * (an exception's own words). */
static const char kFallaDelPrograma[] =
    "El programa encontró una falla grave y se cierra: lo que estaba haciendo no se terminó. Vuelva a abrirlo; si la "
    "falla se repite, avise a quien le da soporte. Detalle: ";

/* Why a program ended where the stack the system lets its main thread use
 * (ulimit -s) ran out. */
static const char kSinPila[] =
    "La pila que el sistema permite usar al programa (ulimit -s) no alcanza: el programa se cierra sin haber terminado "
    "lo que estaba haciendo. Pida que se le permita usar una pila mayor y vuelva a abrirlo.";

/* VB's numbers for those errors ("Out of memory", "Out of stack space",
 * "Error in loading DLL", "Internal error"), and the routines that tell
 * them. */
enum { kErrorSinMemoria = 7, kErrorSinPila = 28, kErrorAlCargar = 48, kErrorInterno = 51 };
static const char kRutinaInicio[] = "Inicio";
static const char kRutinaFallaGrave[] = "FallaGrave";

#ifdef __cplusplus
} /* namespace memoria */
#endif

#endif
