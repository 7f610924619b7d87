// The workstation's turn: programs of one workstation (one machine, one
// user: one key for their print rows) take turns from the build of their
// rows until their report has read them, which spares them building again
// for one another. It is never the guarantee that a print reads its own rows
// (the mark is, MarcaImpresion.h): where it cannot be had the print goes on
// without it.
//
// The turn is an advisory lock (flock) on a file of the user's own,
// `turno-<SHA-1 of the key>.lock` in `kelo-impresion` under the user's cache
// folder (vb::CarpetaCacheUsuario), waited for in the order the programs
// came. The folder and the file are checked to be the user's own, never
// followed through a link, and nothing is ever written into the file. The
// lock goes with the process, also when it dies.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace impresion {

// How a take of the workstation's turn ended.
enum class Turno {
    Tomado,        // held
    SinCarpeta,    // no folder of the user's own for it: no cache folder, one he may not write, a link, a
                   // folder of another user
    SinArchivo,    // its file could not be made (a full disk, a folder he may not write)
    NoEsArchivo,   // what is at its name is no file of the user's own: a link, a folder, another user's file
    SinCerrojos,   // the file system keeps no locks (ENOLCK: a network folder without its lock service)
    Abandonado,    // given up: Cancel after the wait, or the program was asked to close meanwhile
};

class TurnoEquipo {
public:
    explicit TurnoEquipo(const QString& clave);
    ~TurnoEquipo();
    TurnoEquipo(const TurnoEquipo&) = delete;
    TurnoEquipo& operator=(const TurnoEquipo&) = delete;

    // What the wait for the turn does meanwhile.
    struct Espera {
        // The question once the wait ran out (kTexto, Retry / Cancel): Retry waits again.
        std::function<int(const QString&, int, const QString&)> caja;
        // Called every few hundredths of a second while waiting (it lets the
        // window system's events through): false ends the wait (Abandonado).
        std::function<bool()> pausa;
    };

    // Takes the turn, waiting for another program of the workstation that
    // has it; every way it ends is told (never loop on it: anything but
    // Tomado and Abandonado means there is no turn here, and the caller goes
    // on without one). Never follows a link nor uses a file or folder of
    // another user.
    Turno toma(const Espera& espera);
    void suelta();
    bool tomado() const { return tomado_; }

    // The wait for the turn before the user is asked (20 s; tests shorten it).
    static void setEsperaMs(int ms);
    // The folder of the turn files in the user's cache folder, and the name
    // of a key's file in it.
    static QString carpeta();
    static QString nombreDe(const QString& clave);

    // The question after the wait (Retry / Cancel).
    static const QString kTitulo;
    static const QString kTexto;

private:
    // Opens the key's file; nothing when it was opened.
    std::optional<Turno> abre();
    QString nombre_;
    int fd_ = -1;
    bool tomado_ = false;
};

} // namespace impresion
