// The record of the names a writer of whole files (vb::ArchivoEntero) takes
// with an empty file, where a rename cannot refuse to replace (FAT, some
// network shares): made beside the temporary file at the first such name
// (the same name with ".reserva"), locked by its writer from then on, naming
// each empty file while it holds a name, removed with the temporary file. So
// a writer that was killed between the empty file and the rename leaves
// nothing that the next write into the folder does not recognise (see
// TemporalesAbandonados.h): the empty file it names is this program's, and
// the record's lock, machine and process tell whether its writer is gone.
//
// For platform/vb/ArchivoEntero and its parts only.
#pragma once

#include "platform/vb/ArchivoEntero.h"

#include <QByteArray>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#endif

namespace vb {

namespace entero {

#ifdef Q_OS_UNIX
// This boot of this machine, as the system names it; empty where it does
// not (then a record is never known to be of this machine).
const QByteArray& arranque();

// What a record says: which program wrote it (the machine's boot, its
// process) and the empty file it made to hold a name (its name in the
// record's folder, its time as made). Only a record written whole reads.
struct Registro {
    QByteArray arranque;
    pid_t proceso = 0;
    struct timespec hecho {};
    QByteArray nombre;   // empty: it holds no name now

    QByteArray texto() const;
    bool lee(const QByteArray& texto);
};
#endif

} // namespace entero

class ArchivoEntero::Reserva {
public:
    ~Reserva() { suelta(); }

#ifdef Q_OS_UNIX
    // Makes it beside the temporary file `temporal`; false with errno.
    bool abre(const QByteArray& temporal);
    // Takes the name `a` with an empty file and names it in the record, with
    // no signal handler in between; 0, or -1 with errno (EEXIST: the name is
    // held).
    int toma(const QByteArray& a);
    // Whether the name `a` still leads to the empty file made for it.
    bool esSuyo(const QByteArray& a) const;
    // Renames `de` over the empty file at `a` (when it is still that one);
    // 0, or -1 with errno. The empty file goes again when that fails.
    int coloca(const QByteArray& de, const QByteArray& a);
#endif

    // Removes the record (its writer is done with it).
    void suelta();

private:
#ifdef Q_OS_UNIX
    QByteArray ruta_;
    int fd_ = -1;
    int ranura_ = -1;
    int reservado_ = -1;
    struct stat hecho_ {};
    bool visto_ = false;
#endif
};

} // namespace vb
