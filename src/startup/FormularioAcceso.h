// The login form frmAcceso plugged into the program: as the data-access
// object's way of asking for a connection (OpenServerADODB loads the form,
// presets it, shows it, reads it back and unloads it) and as the place where
// Conectar leaves the typed user and password (gUsuarioLogeado and
// gClaveUsuario of gGlobal()).
#pragma once

#include <QString>

class LoginFormHost;
class frmAcceso;

// Installs both: the host only when no other host is installed (tests may
// install their own).
void InstalaFormularioAcceso();

// The host that shows the real form.
LoginFormHost& HostFormularioAcceso();

// Presets the form's platform for the server the form shows: an embedded
// shop ("(sqlite)\NAME") shows its own, "SQLite", and no port (a file has
// none); any other server the list's entry `plataforma` (0 SQL Server, 1
// ORACLE). Read back, the embedded one is no entry of the list (index -1),
// which the data-access object takes for no Oracle.
void MuestraPlataforma(frmAcceso& f, const QString& servidor, int plataforma);
