// The article registration program: signs in from the command line (as
// every program of the suite does), opens the article dialog and ends when
// the dialog is closed. Returns the program's exit code.
#pragma once

int EjecutaProgramaArticulos();
