#include "printing/vouchers/TransaccionLectura.h"

#include "data/DB_Dll.h"
#include "printing/vouchers/ArmadoEnTransaccion.h"

namespace impresion {

TransaccionLectura::Resultado TransaccionLectura::abre(const MarcaFilas& marca)
{
    termina();
    // A connection lost since is opened anew (told by the data-access object
    // when it cannot: the print ends there).
    if (gDB().gCnn.State() != ado::adStateOpen && !gDB().AsegurarConexion())
        return SinConexion;
    gDB().gCnn.BeginTrans();
    abierta_ = true;
    MarcaFilas ahora;
    try {
        // The key itself first (SQL Server): a key without rows yet is held too.
        RetieneClave(clave_);
        try {
            ahora = LeeMarca(clave_, Lectura::Retiene);
        } catch (const vb::VbError& e) {
            if (!SinIndiceParaBuscar(e))
                throw;
            // A server without the print table's index: the hold of the
            // whole table, in a transaction begun anew (the refused statement
            // took nothing, and may have ended the first one).
            termina();
            gDB().gCnn.BeginTrans();
            abierta_ = true;
            RetieneClave(clave_);
            ahora = LeeMarca(clave_, Lectura::RetieneSinIndice);
        }
    } catch (...) {
        termina();
        throw;
    }
    if (ahora == marca)
        return Propias;
    termina();
    return Reemplazadas;
}

void TransaccionLectura::termina()
{
    if (!abierta_)
        return;
    abierta_ = false;
    DeshaceTransaccion();   // it wrote nothing
}

} // namespace impresion
