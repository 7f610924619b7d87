// links: kelo_vouchers kelo_dbschema
//
// The print data of an invoice of 1,000 items (every tenth with a lot, each
// lot's dispatch on file): GeneraAuxiliarComprobantes against the cheapest
// way to the same rows on the SQLite C API (ComprobanteReferencia.h). The
// rows both leave in AUX_MV_CPTE and AUX_MV_CPTEQR must be equal before
// anything is timed.
#include <QTemporaryDir>

#include "BenchComun.h"
#include "ComprobanteReferencia.h"
#include "Pares.h"

namespace {

constexpr int kItems = 1000;

void cuerpo()
{
    QTemporaryDir dir;
    const QString archivo = comprobante::armaBase(dir, kItems);
    comprobante::Referencia ref(archivo);
    comprobante::programa();
    const std::string delPrograma = comprobante::volcado(ref.db);
    ref.corre();
    referencia::exigeIguales(delPrograma, comprobante::volcado(ref.db), "voucher print data");
    // Its ratio is printed, not held to a target (about 56 ms; data and PDF together some 0.25 s).
    pares::mide("datos de impresion de una factura de 1.000 items", 0, comprobante::programa, [&] { ref.corre(); });
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
