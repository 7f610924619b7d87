// The login form frmAcceso plugged into the program: as the data-access
// object's way of asking for a connection (OpenServerADODB loads the form,
// presets it, shows it, reads it back and unloads it) and as the place where
// Conectar leaves the typed user and password (gUsuarioLogeado and
// gClaveUsuario of gGlobal()).
#pragma once

class LoginFormHost;

// Installs both: the host only when no other host is installed (tests may
// install their own).
void InstalaFormularioAcceso();

// The host that shows the real form.
LoginFormHost& HostFormularioAcceso();
