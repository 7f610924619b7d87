// The stock card program from its application object to its end: the
// stock card signs in from the command line (or the program ends there), is
// shown, and the event loop runs until the card ends the program
// (prompt::EndProgramFromLoop). Returns the program's exit code; the caller
// (main) then lets the application object go, before the static objects.
#pragma once

int EjecutaProgramaFicha();
