/* The start program's net (Cargador.c says what it catches and how each
 * end is told): held from the start program's first step to the program's
 * end, with the signals a library ends its load with caught during the
 * load. Only calls that are safe in a signal's handler run in it. */
#ifndef KELO_APP_REDDESENALES_H
#define KELO_APP_REDDESENALES_H

#include <signal.h>

/* Where the program stands, for the net: checking its library (its end not
 * made ready yet), loading it (gFin made ready), or running. */
enum { kRevisando = 0, kCargando = 1, kCorriendo = 2 };
extern volatile sig_atomic_t gFase;

/* Holds the net, first of all (from `inicio`, the start program's first
 * frame): until the load's end is made ready it tells only the stack that
 * did not reach. */
void tiendeRed(void* inicio);

/* For the load of `ruta`: its ends made ready, the libraries' words sent
 * nowhere, and the signals they end the process with caught. */
void callaLaCarga(const char* ruta);

/* The load over (done or not): the error output and those signals as they
 * were. */
void terminaLaCarga(void);

/* Keeps the net for the program's life, each end made ready; `delPrograma`
 * is an address inside the program's own library (its entry), whose faults
 * are never told as a library's. */
void dejaLaRed(const void* delPrograma);

#endif
