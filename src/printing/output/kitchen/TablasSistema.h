// What the system tells of its processes, accounts and locks, as the kitchen
// port reads it to judge the lock files of a serial device (CerrojoPuerto.h):
// only read here, never judged. Every table is read without waiting and
// within a bound; what the system hides (another account's processes under
// hidepid, a table this user may not read) is told as not known.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <sys/stat.h>
#include <sys/types.h>

namespace comandera {

// What the system tells of a file or an account; NoSe where it hides it.
enum class Sabido { Si, No, NoSe };

// Whether the process runs (also another account's, which cannot be
// signalled).
bool ProcesoCorre(pid_t proceso);

// The program a running process is: its executable's name where this user
// may read it (`completo` true), else the name the system keeps for it (its
// first 15 characters). Empty when neither can be read.
QString ProgramaDeProceso(pid_t proceso, bool& completo);

// The accounts the process runs as (the one that started it, the one it
// acts as, the saved one and the file system's), as the system keeps them;
// none where it hides them.
QList<uid_t> CuentasDeProceso(pid_t proceso);

// The name of the account that started the process, where it can be told.
QString CuentaDeProceso(pid_t proceso);

// The id of this boot; empty where the system does not tell it.
const QByteArray& ArranqueDelSistema();

// Whether a running program keeps the file `datos` locked, as the system's
// table of locks says (every account may read it, also of a file it may not
// open).
Sabido BloqueadoEnElSistema(const struct stat& datos);

// Whether a process of the account runs.
Sabido CuentaEnMarcha(uid_t cuenta);

// The account's name, or its number when it has none.
QString NombreDeCuenta(uid_t uid);

} // namespace comandera
