/* The ends of the start program (Cargador.c), each made ready before it is
 * written: the text of the error output and the line of ZKERR.LOG, written
 * with calls that are safe in a signal's handler, from static buffers. */
#ifndef KELO_APP_FINDELINICIO_H
#define KELO_APP_FINDELINICIO_H

#include <limits.h>
#include <stddef.h>

/* Exit code of a program that could not start. */
enum { kSalidaSinCargar = 1 };

/* An end, made ready before it is written: the text of the error output and
 * the line of ZKERR.LOG. */
typedef struct {
    char salida[8192];
    size_t largoSalida;
    char linea[8192];
    size_t largoLinea;
} Fin;

/* Makes ready in `fin` the end of error `numero` of routine `rutina`, told
 * with `texto` and `detalle` (UTF-8): the error output's text (the detail's
 * controls as blanks), and the reporter's line for an end told without a
 * box, at this moment. */
void preparaFin(Fin* fin, long numero, const char* rutina, const char* texto, const char* detalle);

/* Writes an end made ready: the error output, and the line appended to
 * ZKERR.LOG. Only calls that are safe in a signal's handler. */
void escribeFin(const Fin* fin);

/* The error output the ends are written to: a copy of it while the load
 * sends the libraries' own words elsewhere (callaLaCarga). */
extern int gSalida;

/* The end of the start being told (also the net's, during the load). */
extern Fin gFin;

/* Tells `texto` and `detalle` on the error output and in ZKERR.LOG, and ends
 * with code 1. */
void termina(long numero, const char* texto, const char* detalle);

/* The words of an end found before the load, and of the net's. */
extern char gDetalle[PATH_MAX + 512];

#endif
