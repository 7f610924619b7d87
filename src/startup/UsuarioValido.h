// The sign-in check and the access record.
//
// UsuarioValido accepts the database name itself (the technical login of
// every connection) without reading anything, or a user of TA_USUARIOS of
// this suite (SISTEMA "hq742vt" or "KELO") whose deciphered password equals
// the typed one, ignoring case. The administrator flags (gUsuarioEsAdmin,
// gDB().gEsAdmin) come from the user's row only when the password matched; a
// wrong password clears them. It traps nothing: failures reach the caller,
// a read of the user's row that failed too (told in the read's box, and
// thrown as LecturaInformada: it is no wrong password).
//
// RegistraIngresoTarea writes one Control_Acceso row for this start:
// machine, user, program, the task of the suite's menu and the time. It
// ignores failures step by step; a failed INSERT is shown by the script
// runner.
#pragma once

#include <QString>

bool UsuarioValido(const QString& Usuario, const QString& Clave);

// Formulario: the program name to record; empty = the executable's name.
void RegistraIngresoTarea(const QString& Formulario = QString());
