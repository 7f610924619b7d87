#include "printing/vouchers/TransaccionLectura.h"

#include <QThread>
#include <algorithm>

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
    Lectura como = Lectura::Retiene;
    try {
        // The key itself first (SQL Server): a key without rows yet is held too.
        RetieneClave(clave_);
        try {
            ahora = LeeMarca(clave_, como);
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
            como = Lectura::RetieneSinIndice;
            ahora = LeeMarca(clave_, como);
        }
        if (ahora == marca)
            return Propias;
        // Not the build's rows as they were read then: read once more, held
        // as they are now, nothing written between. What changes from one
        // read to the next is the table's own doing (a view's column
        // computed from the clock), not another program's build. The second
        // read comes as long after the first as the first came after the
        // build's (a quarter of a second at most, at least past the clock's
        // next millisecond): a column that moved in that time by itself has
        // moved again by then.
        if (LecturaRetiene()) {
            QThread::msleep(std::clamp<qint64>(ahora.leida - marca.leida, 2, 250));
            if (MismasFilas(marca, ahora, LeeMarca(clave_, como)))
                return Propias;
        }
    } catch (...) {
        termina();
        throw;
    }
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
