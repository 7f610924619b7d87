// links: kelo_vouchers kelo_dbschema
//
// The shop held by the print data of a long voucher one of whose rows the
// shop refuses: a trigger of the shop's print table refuses the row of an
// item near the end (what costs most: the copy meets it at its end), and the
// user answers Ignore. Against the same voucher printed again on the same
// shop with nothing refused (the plain copy): its rule in place, refusing an
// item the voucher does not have. A rule on the print table's inserts costs
// every copy on that shop as much again as the rows themselves (the engine
// evaluates it for each row, and a table with such a rule has an
// INSERT ... SELECT gathered apart first), refused or not: it is the shop's
// cost, not the refused row's, and the plain copy pays it too. What a
// refused row costs is the rest: the stretch written again in halves, the
// copy undone (the old rows deleted first, then the new ones up to the
// refused one) and its box. The measure is what another program meets:
// another connection writes to the shop again and again, never waiting for a
// lock, and the longest stretch between two of its writes is the longest
// the shop was held in one go (OtroPrograma.h).
//
// Before anything is timed, the rows the refused print leaves must be the
// plain print's without the refused row, and the user asked once.
//
// Printed, for invoices of 32,768 and of 131,072 items: the longest hold of
// the print with the refused row (programa) against that of the plain print
// (referencia), the median of the ratios of nine pairs (seven at 131,072) run side by side,
// their order alternating, after a warm-up of each (target: at most 1.5
// times): a burst of the machine's load spoils a pair, not the figure.
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "BenchComun.h"
#include "ComprobanteReferencia.h"
#include "OtroPrograma.h"
#include "Pares.h"
#include "RenglonRechazado.h"
#include "platform/prompt/Prompt.h"

namespace {

using rechazado::rechaza;
using rechazado::sinItem;
using rechazado::Usuario;
using rechazado::kRechazo;

// The longest hold of one print, in ms.
double hold(const QString& archivo, const std::function<void()>& imprime)
{
    OtroPrograma otro(archivo);
    imprime();
    return otro.termina();
}

void mideTamano(int items, const char* cuantos, int veces)
{
    const std::string nombre = std::string("retencion mas larga de la tienda con un renglon rechazado (Ignorar), comprobante de ")
                               + cuantos + " items, contra la copia sin rechazo bajo la misma regla";
    const QString solo = qEnvironmentVariable("KELO_BENCH_SOLO");
    if (!solo.isEmpty() && !QString::fromStdString(nombre).contains(solo))
        return;
    QTemporaryDir dir;
    const QString archivo = comprobante::armaBase(dir, items);
    comprobante::Referencia ref(archivo);
    const int item = items - 16;
    // The voucher printed before, then again: its rows as a plain print leaves them.
    comprobante::programa();
    comprobante::programa();
    const std::string completo = comprobante::volcado(ref.db);
    rechaza(ref.db, item);
    {
        Usuario usuario;
        comprobante::programa();
        if (usuario.cajas.size() != 1 || !usuario.cajas.first().endsWith(QLatin1String(kRechazo))) {
            std::fprintf(stderr, "the refused row asked %d times: %s\n", int(usuario.cajas.size()),
                         qPrintable(usuario.cajas.join(QStringLiteral(" | "))));
            std::exit(1);
        }
    }
    referencia::exigeIguales(sinItem(completo, item), comprobante::volcado(ref.db), "print rows without the refused row");
    rechaza(ref.db, 0);
    if (sinItem(completo, item) == completo) {
        std::fprintf(stderr, "the refused item's row is not among the rows\n");
        std::exit(1);
    }

    // Each print from the rows the print before it left (the voucher's, with
    // or without the refused row), as the user prints the voucher again; the
    // plain print with the shop's rule refusing an item that is not there.
    // The pairs side by side, their order alternating.
    const auto plano = [&] {
        rechaza(ref.db, items + 1);
        Usuario ninguno;
        const double h = hold(archivo, comprobante::programa);
        if (!ninguno.cajas.isEmpty()) {
            std::fprintf(stderr, "the plain print asked: %s\n", qPrintable(ninguno.cajas.join(QStringLiteral(" | "))));
            std::exit(1);
        }
        return h;
    };
    const auto rechazado = [&] {
        rechaza(ref.db, item);
        Usuario usuario;
        const double h = hold(archivo, comprobante::programa);
        rechaza(ref.db, 0);
        if (usuario.cajas.size() != 1) {
            std::fprintf(stderr, "the refused row asked %d times\n", int(usuario.cajas.size()));
            std::exit(1);
        }
        return h;
    };
    pares::alternadas(nombre, 1.5, std::max(veces, pares::cantidadPares()), rechazado, plano);
}

void cuerpo()
{
    mideTamano(32768, "32.768", 9);
    mideTamano(131072, "131.072", 7);
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
