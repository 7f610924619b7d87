/* What the start program of each program (Cargador.c) and the program proper
 * share: the program proper is a shared object beside the start program
 * (lib<program>.so), loaded by it, whose entry is kelo_programa; and the
 * ends of a program that never opened its window, as both tell them (the
 * error output, and a line of ZKERR.LOG with VB's error number and the
 * routine "Inicio").
 *
 * Read by C (the start program) and by C++ (the program). */
#ifndef KELO_APP_CARGADOR_H
#define KELO_APP_CARGADOR_H

#ifdef __cplusplus
extern "C" {
#endif

/* The program proper: what main was, with the same arguments and answer
 * (the one name the shared object gives out). */
__attribute__((visibility("default"))) int kelo_programa(int argc, char** argv);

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

/* VB's numbers for those errors ("Out of memory", "Error in loading DLL"),
 * and the routine that tells them. */
enum { kErrorSinMemoria = 7, kErrorAlCargar = 48 };
static const char kRutinaInicio[] = "Inicio";

#ifdef __cplusplus
} /* namespace memoria */
#endif

#endif
