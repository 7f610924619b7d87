// fichastock: the stock card of KELO GESTION.
//
// The command line is the suite's: connection parameters and the stock
// card's own parts, each "@Key=value;", e.g.
//   fichastock "@Server=(sqlite)\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;@IdArticulo=1;"
// The arguments are read joined by blanks, as the suite's program read its
// one command-line text.
#include <QApplication>

#include "app/TraduccionesQt.h"

#include "data/DB_Dll.h"
#include "stockcard/FrmTarsel.h"
#include "ui/EnPantalla.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fichastock"));
    QApplication::setApplicationVersion(QStringLiteral(FICHASTOCK_VERSION));
    ui::InstalaAjusteDeVentanas();   // every window and dialog opens inside the screen

    InstalaTraduccionQt();   // Qt's own dialogs in Spanish

    // The stock card sees every warehouse: no synonym for V_TA_DEPOSITO.
    DB_Dll::setExentoDeposito(true);

    FrmTarsel frm;
    frm.Form_Load();   // signs in (or ends the program) and runs the article given on the command line
    frm.show();
    return QApplication::exec();
}
