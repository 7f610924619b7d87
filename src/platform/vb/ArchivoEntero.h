// Writing a file for the user whole, or not at all.
//
// What the program writes for the user (a PDF, a workbook, a downloaded
// picture, an INI file) is written under a temporary name in the folder of
// the file it becomes (".<name>.<six characters>.parcial", hidden) and is put
// under its own name in one step, a rename, only once it is whole: written,
// flushed to the disk and closed without a failure. Until then a file of that
// name stays as it was. A failure removes the temporary file, and so does the
// end of the object without Termina: nothing unfinished is ever left under
// the file's name, and nothing is left beside it. A name that is a symbolic
// link is written where the link leads (the link stays); a name held by
// something other than a file (a folder, a FIFO, a device) is refused.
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
// disco"), mensaje() the sentence for the user, naming the file.
#pragma once

#include <QIODevice>
#include <QString>
#include <memory>

namespace vb {

class ArchivoEntero {
public:
    explicit ArchivoEntero(const QString& destino);
    ~ArchivoEntero();
    ArchivoEntero(const ArchivoEntero&) = delete;
    ArchivoEntero& operator=(const ArchivoEntero&) = delete;

    // Creates the temporary file beside the destination and opens it for
    // writing. False (error()) when the folder does not take it.
    bool Abre();
    // The open temporary file, to write through (a failed write returns -1
    // and the failure is told by Termina).
    QIODevice& archivo();
    // Its name, for a writer that opens files by name: the file exists
    // (empty) from Abre on; such a writer closes its own handle before
    // Termina.
    const QString& temporal() const { return temporal_; }
    const QString& destino() const { return destino_; }

    // Flushes the file to the disk, closes it and puts it under `destino`
    // (the one given at construction, or another one in the same folder),
    // replacing a file of that name, or only where there is none
    // (reemplaza false: then existia() tells that one was there, and the
    // temporary file is kept for another name). False (error()) on any
    // failure; the temporary file is then removed.
    bool Termina(bool reemplaza = true);
    bool Termina(const QString& destino, bool reemplaza);
    bool existia() const { return existia_; }

    // Drops the temporary file (closing it).
    void Descarta();
    // Drops it for the reason given (a writer that opens the file by name
    // and failed: its error number, or why in words); returns false.
    bool Falla(int numeroDeError) { return falla(numeroDeError); }
    bool Falla(const QString& porque);

    // Why the last step failed; empty when none did.
    const QString& error() const { return error_; }
    // "No se pudo grabar el archivo <destino>: <error>."
    QString mensaje() const;

private:
    class Escritura;

    bool falla(int numero);
    bool cierra();
    bool coloca(const QString& destino, bool reemplaza);

    QString destino_;
    QString temporal_;
    std::unique_ptr<Escritura> archivo_;
    QString error_;
    int ranura_ = -1;   // in the list the signal handlers clean
    bool existia_ = false;
};

// Why a file could not be written, for the error number the system gave.
QString PorQueNoSeGrabo(int numeroDeError);

// "No se pudo grabar el archivo <ruta>: <porque>."
QString MensajeNoSeGrabo(const QString& ruta, const QString& porque);

} // namespace vb
