// Fails every operation of a write path in turn: the path runs once per
// operation it makes on a connection, that operation failing with the given
// error, and each run is checked by the caller (the database whole, the
// messages shown). The run after the last operation fails nothing and ends
// the sweep.
#pragma once

#include <QStringList>
#include <functional>

#include "platform/ado/FaultPlan.h"

namespace ado {
class Connection;
}

namespace testsupport {

// What one run showed and how it ended.
struct CorridaConFalla {
    int operacion = 0;         // the operation that failed (from 1)
    QStringList mensajes;      // message boxes shown, in order
    bool terminoPrograma = false;
};

// Messages are answered as a user who gives up would: Abort to the error
// boxes, OK to notices, and `respuestaPreguntas` (No unless given) to Yes/No
// questions. `conexion` is called before each run (the path may open its
// connection anew). At most `tope` operations.
QList<CorridaConFalla> barreFallas(const std::function<ado::Connection&()>& conexion, const vb::ErrInfo& error,
                                   const std::function<void()>& escritura,
                                   const std::function<void(const CorridaConFalla&)>& verifica, int tope = 60,
                                   int respuestaPreguntas = 7);

// The whole check of a write path. `prepara` puts the data back as before the
// write (straight on the file, never through `conexion`), `estado` reads what
// the write changes. A clean run must change it; then every operation fails
// in turn, with a plain error (a time-out) and with a lost connection, and
// each run must leave the state as before or as after the clean run (never
// half written), show at most `mensajes` messages, not end the program, and
// leave `usable` true (the connection can be used again).
struct EscrituraBarrida {
    std::function<ado::Connection&()> conexion;
    std::function<QStringList()> estado;
    std::function<void()> prepara;
    std::function<void()> escritura;
    std::function<bool()> usable;
    int mensajes = 1;
    int respuestaPreguntas = 7;   // No
    int corridasMinimas = 1;      // runs with a failure each sweep must have
    int tope = 60;                // operations failed at the most, each sweep
};
void barreEscritura(const EscrituraBarrida& e);

// A `usable` check: gDB() opens again and holds no transaction (one can
// begin and be rolled back).
bool gdbUsableSinTransaccion();

} // namespace testsupport
