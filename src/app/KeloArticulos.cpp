// KeloArticulos: the article registration program of KELO GESTION, started
// by the suite's launcher (the lookups' "Nuevo" on the article list) with
// the connection parameters, e.g.
//   KeloArticulos "@Server=(sqlite)\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;"
#include <QApplication>

#include "app/Arranque.h"
#include "app/Cargador.h"
#include "app/TraduccionesQt.h"

#include "articles/ProgramaArticulos.h"
#include "ui/EnPantalla.h"

// The program proper, loaded and started by its start program (Cargador.c).
int kelo_programa(int argc, char** argv)
{
    // What the machine denies it at the start, or memory that runs out
    // later, ends the program in Spanish (Arranque.h).
    return arranque::Ejecuta(argc, argv, [] {
        QApplication::setApplicationName(QStringLiteral("KeloArticulos"));
        QApplication::setApplicationVersion(QStringLiteral(FICHASTOCK_VERSION));
        InstalaTraduccionQt();   // Qt's own dialogs in Spanish
        ui::InstalaAjusteDeVentanas();   // every window and dialog opens inside the screen
        return EjecutaProgramaArticulos();
    });
}
