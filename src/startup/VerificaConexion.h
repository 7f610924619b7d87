// The start of the program: VerificaConexion signs the user in and connects.
//
// The stock card window calls it first thing in its load:
//
//   QString conexion;
//   VerificaConexion(false, QString(), conexion, ado::adUseClient);   // or VerificaConexion()
//
// It shows the notice window, reads the start-up parameters (Parametros, or
// the program's command line when empty; with UltimoValor and no parameters
// the last connection of HQ742vt.INI), fills the start-up variables of
// gGlobal(), opens gDB() and the statistics database, prepares the lookup
// masks (CONSULTAS.ZKD is written on first start), preloads the settings,
// checks the user (up to three more tries on the login form frmAcceso),
// writes the Control_Acceso row and closes the notice window.
//
// It returns only when the user is signed in and connected. Otherwise the
// program ends through prompt::EndProgram (tests see prompt::ProgramEnded):
// exit code 0 when the user cancels the login form after a failed user
// check, 1 in every other case (no connection, three failed tries, a user
// check that could not read the user's row, told once in the read's box and
// counted as no try, a failing step). A
// failure of a step (other than the "invalid argument" error 5, which skips
// the step) is shown and written to ZKERR.LOG before the end.
#pragma once

#include <QString>

// ConnString: in and out; receives the Oracle connection text when the server
// is marked with a leading "#" and it was empty. lCursor: the cursor location
// of the main connection (3 = client side).
void VerificaConexion(bool UltimoValor, const QString& Parametros, QString& ConnString, long lCursor);

// The stock card's call: no last connection, the command line, no connection
// text, client-side cursors.
void VerificaConexion();

// The program's help file, set by VerificaConexion: the application folder
// + "htmlhelp/kelovarplus.chm".
QString ArchivoAyudaPrograma();

// The host part of a server text: after the first "/" when there is one,
// then cut before the first ":". "SRV01:1433" -> "SRV01",
// "tcp/10.1.1.5:1433" -> "10.1.1.5", "SRV01\SQLEXPRESS" unchanged.
QString ObtieneIP(const QString& Servidor);
