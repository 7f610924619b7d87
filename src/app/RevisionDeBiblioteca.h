/* The check of the program's own shared object before it is loaded
 * (Cargador.c says what is checked and why): opened once without waiting,
 * and checked on that one descriptor, one check after another, each with its
 * own words. */
#ifndef KELO_APP_REVISIONDEBIBLIOTECA_H
#define KELO_APP_REVISIONDEBIBLIOTECA_H

#include <sys/stat.h>

/* The library checked: its descriptor, kept open for the program's life
 * (the loader names the library by it), and what it is. */
extern int gBiblioteca;
extern struct stat gRevisada;

/* Opens the library at `ruta` and checks it, on that one descriptor: ends
 * the program, in the words of the first check it fails, where it cannot be
 * loaded as it is. */
void revisaBiblioteca(const char* ruta);

#endif
