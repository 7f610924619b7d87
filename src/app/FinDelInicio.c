/* The ends of the start program: FinDelInicio.h. */
#include "app/FinDelInicio.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "app/Cargador.h"
#include "app/RedDeSenales.h"
#include "data/RegistroZkErrC.h"

/* The log's folders, found once. */
static KeloCarpetasZkErr gLog;
/* Settles to 1 or 0 at the first preparaFin, so a failed search is not repeated; escribeFin logs
   only above 0. */
static int gHayLog = -1;   /* not looked for yet */

void preparaFin(Fin* fin, long numero, const char* rutina, const char* texto, const char* detalle)
{
    const size_t largo = strlen(texto);
    /* Two bytes stay free: a text of 9000 bytes is cut to 8190, leaving the detail a capacity of 1
       and the line feed its place. */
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

int gSalida = STDERR_FILENO;

void escribeFin(const Fin* fin)
{
    /* write may take only part of the bytes, so each turn goes on from the first one not taken. */
    for (const char* s = fin->salida; s < fin->salida + fin->largoSalida;) {
        const ssize_t w = write(gSalida, s, (size_t)(fin->salida + fin->largoSalida - s));
        if (w < 0 && errno == EINTR)
            continue;
        /* Gives up on the error output only; the log's line is still tried. */
        if (w <= 0)
            break;
        s += w;
    }
    if (gHayLog > 0 && fin->largoLinea > 0)
        kelo_escribe_zkerr(&gLog, 0, fin->linea, fin->largoLinea);
}

Fin gFin;

void termina(long numero, const char* texto, const char* detalle)
{
    gFase = kRevisando;   /* gFin is being made ready again */
    preparaFin(&gFin, numero, kRutinaInicio, texto, detalle);
    escribeFin(&gFin);
    /* Ends at once: no atexit handler runs and no stdio buffer is flushed. */
    _exit(kSalidaSinCargar);
}

char gDetalle[PATH_MAX + 512];
