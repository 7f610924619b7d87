#include "articles/ProgramaArticulos.h"

#include "articles/FrmArtAlta.h"
#include "startup/VerificaConexion.h"

int EjecutaProgramaArticulos()
{
    VerificaConexion();   // signs in or ends the program
    FrmArtAlta frm;
    frm.Form_Load();
    frm.exec();
    return 0;
}
