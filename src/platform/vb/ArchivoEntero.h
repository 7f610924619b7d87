// Writing a file for the user whole, or not at all.
//
// What the program writes for the user (a PDF, a workbook, a downloaded
// picture, an INI file) is written under a temporary name in the folder of
// the file it becomes (".<name>.<six characters>.parcial", hidden) and is put
// under its own name in one step, a rename, only once it is whole: written,
// flushed to the disk and closed without a failure. Until then a file of that
// name stays as it was. A failure removes the temporary file, and so does the
// end of the object without Termina: nothing unfinished is ever left under
// the file's name, and nothing is left beside it.
//
// The name is followed as the system follows it: a chain of symbolic links
// (each link read from the folder it lies in, through linked folders too, at
// most 40 links) leads to the real file; the temporary file is made beside
// that one and renamed onto it, so every link stays a link. A name held by
// something other than a file (a folder, a FIFO, a device) is refused, and so
// is a file the process may not write: it is never replaced. A replaced file
// keeps its permission bits, and its owner and group where the process may
// give them.
//
// A new file that takes a name only where none is (Termina(nombre, false),
// TerminaNumerado) never replaces anything there, a link that leads nowhere
// included: another program that takes the same name at the same moment
// keeps its file, and this one tries the next name. Where the file system
// has neither a rename that refuses to replace nor hard links (FAT, some
// network shares), the name is first taken by an empty file made only where
// none is, and the whole file is renamed over that one. The empty file is
// named in a record beside the temporary file (".reserva", locked by its
// writer): SIGTERM, SIGINT, SIGHUP and exit() remove it with the temporary
// file; after a kill, the next write into the folder removes it once the
// record shows its writer gone (its lock free on this machine, its process
// gone, or ten minutes untouched), if it is still that empty file and
// nothing was renamed over it. A user's file is never taken for one.
//
// A file changed where it is (read, changed and written back, as an INI
// file: AbreParaCambiar) is locked from the read to the rename (an advisory
// lock of the file, which other programs changing it through here wait for),
// so that no change another program makes meanwhile is lost (a file the
// user may write in a folder he may not is rewritten in place, under the
// same lock, its old content put back when that fails, and by the next read
// or write when its writer is killed halfway: vb::CopiaDeReescritura).
// Programs wait
// for that lock in turn (a lock of the folder, held by the next one in line
// until it has the file's): one that writes the file again and again never
// keeps another from its turn. The wait ends after 10 s.
//
// While a temporary file is written, its writer holds an advisory lock on it.
// A temporary file of this program that no one holds (its writer was killed)
// and that has not changed for ten minutes is removed at the next write into
// its folder; one that another running program is writing (also on another
// machine, whose locks this one may not see: that one is fresh), and any
// file that is not one of this program's temporary files of the same user
// (its name is checked to the letter: the last two of its six letters check
// the rest), are left alone.
//
// A program ended by exit(), SIGTERM, SIGINT or SIGHUP while such a file is
// being written removes it on its way out: the handlers are installed with
// the first file, for each of these signals that still has its default
// action.
// SIGXFSZ is then ignored (where it has its default action), so that a file
// past the process's size limit is told as a failed write instead of ending
// the program.
//
// Failures are told in Spanish: error() is why ("no queda lugar en el
// disco"), mensaje() the sentence for the user, naming the file (or the
// folder, when the folder refused). The first failed write lets go at once
// of the temporary file and of the lock: a box shown then holds nothing
// another program may be waiting for.
#pragma once

#include "platform/vb/Cerrojo.h"   // the fair lock, for the callers that include it from here

#include <QByteArray>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

namespace vb {

class ArchivoEntero {
public:
    explicit ArchivoEntero(const QString& destino);
    ~ArchivoEntero();
    ArchivoEntero(const ArchivoEntero&) = delete;
    ArchivoEntero& operator=(const ArchivoEntero&) = delete;

    // Creates the temporary file beside the destination and opens it for
    // writing. False (error()) when the folder does not take it, or the file
    // of that name may not be replaced.
    bool Abre();
    // For a file changed where it is: locks the file of that name (see
    // above; a missing file is created empty to be locked, and removed again
    // when nothing takes its place), reads it into `contenido` (empty when
    // it was missing; at most `tope` bytes) and opens the temporary file as
    // Abre does. The lock is held until Termina or Descarta. False
    // (error()) when it cannot be read, locked or replaced. A file this user
    // may write in a folder he may not (no temporary file can be made
    // there) is rewritten in place by Termina, under the lock: what is
    // written is kept in memory meanwhile (temporal() is empty), the part
    // past the old end goes first, and a failure after the old content was
    // touched puts it back.
    bool AbreParaCambiar(QByteArray& contenido, qint64 tope);
    // For a file that may replace the file of that name or take another
    // name, as decided when it is finished (a workbook): as Abre, but a file
    // at the name that may not be replaced is no refusal yet; Termina
    // refuses to replace it, and Termina(nombre, false) passes it over.
    bool AbreParaColocar();
    // As Abre, but the name itself is never followed (a file the user names
    // in a folder others may write in, "Guardar PDF"): a link at the name,
    // one that leads nowhere too, is refused (then, and again at Termina,
    // where one is put there meanwhile), and the file replaced is the one of
    // that very name. Links in the folder's path are followed.
    bool AbreSinSeguirEnlace();
    // For a file that is to take a name nothing holds (Termina(nombre,
    // false), TerminaNumerado): creates the temporary file in the folder of
    // the destination, whatever holds the name itself (which is not
    // followed, nor replaced).
    bool AbreNuevo();
    // The open temporary file, to write through. A failed write returns -1;
    // the temporary file and any lock are then let go of at once, error()
    // and mensaje() tell why, and Termina fails.
    QIODevice& archivo();
    // Its name, for a writer that opens files by name: the file exists
    // (empty) from Abre on; such a writer closes its own handle before
    // Termina.
    const QString& temporal() const { return temporal_; }
    const QString& destino() const { return destino_; }

    // Flushes the file to the disk, closes it and puts it under `destino`
    // (the one given at construction, or another one in the same folder),
    // replacing the file that name leads to, or only where no name is
    // (reemplaza false: then existia() tells that one was there, and the
    // temporary file is kept for another name). False (error()) on any
    // failure; the temporary file is then removed.
    bool Termina(bool reemplaza = true);
    bool Termina(const QString& destino, bool reemplaza);
    bool existia() const { return existia_; }
    // Puts the file under the first of the names `nombre(n)`, n = desde,
    // desde + 1 ..., that nothing holds, replacing none. False (error()) on
    // a failure, or when none of the next 100000 names is free.
    bool TerminaNumerado(const std::function<QString(int)>& nombre, int desde);

    // Drops the temporary file (closing it).
    void Descarta();
    // Drops it for the reason given (a writer that opens the file by name
    // and failed: its error number, or why in words); returns false.
    bool Falla(int numeroDeError) { return fallaDelSistema(numeroDeError); }
    bool Falla(const QString& porque);

    // Why the last step failed; empty when none did.
    const QString& error() const { return error_; }
    // "No se pudo grabar el archivo <destino>: <error>.", or, when the folder
    // was what refused (the temporary file could not be made there: no
    // permission, a read-only medium), "No se pudo grabar en la carpeta
    // <carpeta>: <error>." (a numbered file's first name may well be another
    // program's file).
    QString mensaje() const;

private:
    class Escritura;
    class Cambio;
    class Reserva;

    // Drops what an earlier opening left; false (error()) for an empty name.
    bool empieza();
    bool abre(bool nuevo, bool juzgaReemplazo = true, bool sigueEnlace = true);
    bool fallaDelSistema(int numero);
    // Writes the new content into the file changed in place, itself.
    bool reescribe();
    // The rename of the temporary file failed (errno).
    bool fallaAlColocar(const QByteArray& temporal);
    // A failure of the folder the file goes into.
    bool fallaLaCarpeta(int numero);
    void fallaEscribiendo();
    // Lets go of the temporary file and the file's lock.
    void suelta();
    bool cierra();
    bool coloca(const QString& destino, bool reemplaza);
    bool creaTemporal(bool nuevo, bool juzgaReemplazo = true);
    int ponEnReservado(const QByteArray& de, const QByteArray& a);

    QString destino_;
    QString real_;   // the file destino_ leads to
    QString temporal_;
    std::unique_ptr<Escritura> archivo_;
    std::unique_ptr<Cambio> cambio_;
    std::unique_ptr<Reserva> reserva_;   // the record of the names taken with an empty file
    QString error_;
    int ranura_ = -1;   // in the list the signal handlers clean
    bool existia_ = false;
    bool enCarpeta_ = false;   // error_ is the folder's
    bool enSuLugar_ = false;   // a file changed in place, rewritten where it is (no temporary file)
};

// For the tests that stop a writer where a kill or a failure leaves most
// behind (called when set): between the empty file that holds a new file's
// name and the rename over it; and in a file rewritten in place, with 0 once
// its copy is kept, or could be kept nowhere (before the first write), with
// 1 between the part past the old end and the rest; and with the folder a
// rewrite's copy is about to be made in, once that folder is open and
// checked (before the copy is made).
namespace pruebas {
extern std::function<void()> gEntreReservaYNombre;
extern std::function<void(int)> gEntreEscrituras;
extern std::function<void(const QString& carpeta)> gCarpetaDeCopia;
} // namespace pruebas

// Why a file could not be written, for the error number the system gave.
QString PorQueNoSeGrabo(int numeroDeError);

// "No se pudo grabar el archivo <ruta>: <porque>.", the name as a box shows
// it (vb::textoAMostrar: its controls as blanks).
QString MensajeNoSeGrabo(const QString& ruta, const QString& porque);
// "No se pudo grabar en la carpeta <carpeta>: <porque>.", the same.
QString MensajeNoSeGraboEnCarpeta(const QString& carpeta, const QString& porque);

// The file `ruta` leads to: each symbolic link of a chain read from the
// folder it lies in, as the system does (at most 40 of them); a name that
// leads to nothing gives the name where a file would be made. 0 and
// `real`, or the system's error number (ENOENT: a folder on the way is
// missing; ELOOP: too many links).
int ResuelveEnlaces(const QString& ruta, QString& real);
// The same for the folder of `ruta` only: the name in it is not followed.
int ResuelveCarpeta(const QString& ruta, QString& real);

// Makes the folder `ruta` for this user only (mode 0700; each missing
// folder above it too), or checks the one that is there: a folder, not a
// link, of this user (then made 0700 when others could enter it). False,
// with why in `porque`, otherwise.
bool CarpetaPropia(const QString& ruta, QString& porque);
// The same, and keeps the folder open: a handle (closed by the caller) on
// the folder the name held when it was opened, without following a link,
// checked and made 0700 through the handle itself. What is inside is then
// reached through the handle (openat, unlinkat ...), never through the path
// again: a folder swapped meanwhile for a link or for another folder (in a
// shared folder without the sticky bit anyone may rename it) is not used.
// -1, with why in `porque`, otherwise.
int AbreCarpetaPropia(const QString& ruta, QString& porque);
// A handle on the folder `ruta` when it is there as a folder of this user,
// no link (nothing is made or changed); -1 otherwise.
int AbreCarpetaPropiaQueEsta(const QString& ruta);

} // namespace vb
