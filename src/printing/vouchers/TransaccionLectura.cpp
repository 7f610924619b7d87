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
        ahora = LeeMarca(clave_, Lectura::Retiene);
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
