#include "stockcard/ProgramaFicha.h"

#include <QApplication>

#include "data/DB_Dll.h"
#include "platform/prompt/Prompt.h"
#include "stockcard/FrmTarsel.h"

int EjecutaProgramaFicha()
{
    // The stock card sees every warehouse: no synonym for V_TA_DEPOSITO.
    DB_Dll::setExentoDeposito(true);

    FrmTarsel frm;
    frm.Form_Load();   // signs in (or ends the program) and runs the article given on the command line
    // An end asked for while it loaded ends the program without entering the loop.
    int codigo = 0;
    if (prompt::EndRequested(&codigo))
        return codigo;
    frm.show();
    return QApplication::exec();
}
