/* The program's reporter's error log, ZKERR.LOG, where only the C library
 * may be used: in the start program (src/app/Cargador.c), which runs where
 * nothing else is loaded, and in the program's own ends told without a box
 * (src/app/MemoriaAgotada.cpp), which may come when no memory is left for
 * anything else. One rule and one line for both: what the reporter finds and
 * writes (data/RegistroZkErr.h, data/ReportaError.h), byte for byte.
 *
 * The log's file: the folder TEMP names, its blanks around left out (a
 * Windows folder's backslashes read as this system's separators, its drive
 * left out); where TEMP is empty or unset, or names no folder of this
 * system the user can write in (a folder that is missing, a drive alone,
 * "C:", a drive's root, "C:\"), the system's temporary folder, TMPDIR; where
 * that is no such folder either, /tmp; where /tmp is none, no log. The root
 * is never one (by whatever name): nothing is written there. In the folder,
 * the file whose name is ZKERR.LOG in any case (that name itself first, else
 * the others in byte order), else a new file of that name.
 *
 * The log is written only into a regular file with one name: the name is
 * never followed where it is a link (O_NOFOLLOW: a link planted in a shared
 * folder, or one that leads nowhere, sends nothing anywhere), a new file is
 * made only where no name is (O_EXCL), and what was opened must be a regular
 * file with no other name (checked on the handle); where anyone may make
 * names in the folder (others may write in it, or it has the sticky bit, as
 * /tmp), it must be the user's own too. A folder a group shares (as a
 * program's folder, drwxrwsr-x) keeps one log for all its users, whoever
 * made it. Where the folder's log is none such, or the line cannot be
 * written there whole (a full disk: what went in is taken back, and a log
 * made for the line is not left there empty), the line goes to the next
 * folder of the rule, TEMP's, TMPDIR, /tmp.
 *
 * Texts come in UTF-8. Nothing here takes memory from the heap: the caller's
 * buffers, and a few kilobytes of stack.
 *
 * Read by C and by C++. */
#ifndef KELO_DATA_REGISTROZKERRC_H
#define KELO_DATA_REGISTROZKERRC_H

#include <limits.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The folders of the log, in the order of the rule (each one once, no
 * separator at its end). */
typedef struct {
    int cuantas;
    char carpeta[3][PATH_MAX];
} KeloCarpetasZkErr;

/* Fills `c` with the log's folders that are there now; answers how many. */
int kelo_carpetas_zkerr(KeloCarpetasZkErr* c);

/* Writes the path of the log in its first folder into `ruta` (`tamano`
 * bytes, '\0' ended) and answers 1; answers 0, with `ruta` empty, where there
 * is no log (TEMP names no folder, TMPDIR no usable one, or the path does not
 * fit). */
int kelo_ruta_zkerr(char* ruta, size_t tamano);

/* Opens for appending the log `nombre` (null: ZKERR.LOG in any case) in
 * `carpeta` by the rule above: never through a link, made with O_EXCL where
 * no such name is. Answers the handle (its path into `ruta` where given and
 * it fits), or -1. */
int kelo_abre_log(const char* carpeta, const char* nombre, char* ruta, size_t tamano);

/* The same; `creado`, where given, tells whether this opening made the file
 * (then empty). */
int kelo_abre_log_creando(const char* carpeta, const char* nombre, char* ruta, size_t tamano, int* creado);

/* Removes the log open at `fd` that kelo_abre_log_creando made under
 * `nombre` (null: ZKERR.LOG) in `carpeta`, where it is still that file and
 * still empty: a line that could not go in leaves no empty log behind. The
 * handle stays open. Safe in a signal's handler. */
void kelo_quita_log_vacio(int fd, const char* carpeta, const char* nombre);

/* Appends the `n` bytes of `linea` to the log open at `fd`, whole: answers
 * 1, or 0 where they could not all be written (then what went in is taken
 * back, where nothing else was appended meanwhile). Safe in a signal's
 * handler. */
int kelo_agrega_fd(int fd, const char* linea, size_t n);

/* Appends the line to the log of the first folder of `c`, from the one at
 * `desde` on, that takes it whole. Answers that folder's place plus one, 0
 * where none took it. Safe in a signal's handler. */
int kelo_escribe_zkerr(const KeloCarpetasZkErr* c, int desde, const char* linea, size_t n);

/* The reporter's line, CR LF ended, for error `numero` of routine `rutina`
 * told without a box and ending the program: "MM-dd-yyyy HH:mm:ss Rutina: -
 * <rutina> Mensaje Ha ocurrido el Siguiente Error (<numero>) <texto><detalle>
 * Sin aviso : Abortar", in Windows-1252, every control character a blank, the
 * description without its blanks around; `detalle` may be null. Written into
 * `linea` (`tamano` bytes, what does not fit of the description left out),
 * whose length it answers: 0 where the moment cannot be read. */
size_t kelo_linea_sin_aviso(char* linea, size_t tamano, long numero, const char* rutina, const char* texto,
                            const char* detalle);

/* The moment `segundos` since 1970 (UTC) as a line begins with it,
 * "MM-dd-yyyy HH:mm:ss", in the local time `desfase` seconds east of UTC:
 * 19 characters written at `destino`, no end. Arithmetic alone: safe in a
 * signal's handler. */
void kelo_momento(char* destino, long long segundos, long desfase);

/* The local time's distance from UTC now, in seconds east (for
 * kelo_sella_linea, read where that is not safe). */
long kelo_desfase_local(void);

/* Stamps the line made by kelo_linea_sin_aviso at `linea` with the moment
 * now (the real-time clock, in the local time of `desfase`): the moment it
 * was made ready is replaced. Safe in a signal's handler; answers 0, the
 * line unchanged, where the clock cannot be read. */
int kelo_sella_linea(char* linea, long desfase);

/* Finds the log and appends the line of kelo_linea_sin_aviso (no detail). */
void kelo_anota_sin_aviso(long numero, const char* rutina, const char* texto);

/* `texto` as the error output shows it: as it is, but its control characters
 * and the marks that turn a text's direction as blanks (an escape sequence
 * reaches no terminal) and a byte that starts no character as '?'. Written
 * into `destino` (`tamano` bytes, '\0' ended, what does not fit left out);
 * answers its length. */
size_t kelo_texto_visible(char* destino, size_t tamano, const char* texto);

#ifdef __cplusplus
}
#endif

#endif
