// fichastock: the stock card of KELO GESTION.
//
// The command line is the suite's: connection parameters and the stock
// card's own parts, each "@Key=value;", e.g.
//   fichastock "@Server=(sqlite)\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;@IdArticulo=1;"
// The arguments are read joined by blanks, as the suite's program read its
// one command-line text.
#include <QApplication>

#include "app/Arranque.h"
#include "app/Cargador.h"
#include "app/TraduccionesQt.h"

#include "stockcard/ProgramaFicha.h"
#include "ui/EnPantalla.h"

// The program proper, loaded and started by its start program (Cargador.c).
int kelo_programa(int argc, char** argv)
{
    // What the machine denies it at the start, or memory that runs out
    // later, ends the program in Spanish (Arranque.h).
    return arranque::Ejecuta(argc, argv, [] {
        QApplication::setApplicationName(QStringLiteral("fichastock"));
        QApplication::setApplicationVersion(QStringLiteral(FICHASTOCK_VERSION));
        ui::InstalaAjusteDeVentanas();   // every window and dialog opens inside the screen

        InstalaTraduccionQt();   // Qt's own dialogs in Spanish

        return EjecutaProgramaFicha();
    });
}
