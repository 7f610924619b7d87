// links: kelo_vouchers kelo_dbschema
//
// How long a long voucher's reprint holds the shop where the shop's print
// table has a rule of its own, which the copy of the rows built apart meets
// as the build in the shop meets it (each run of rows as inserted, then each
// later step's change). The measure is what another program meets: another
// connection writes to the shop again and again, never waiting for a lock,
// and the longest stretch between two of its writes is the longest the shop
// was held in one go (OtroPrograma.h).
//
// - An invoice of 32,768 items printed again on a shop whose print table has
//   a trigger that writes nothing (one on its inserts, one on its updates),
//   or an index on an expression: the longest wait of the other program
//   (target: at most 1,000 ms each), medians of a few reprints.
// - An invoice of 131,072 items printed again on a shop whose print table
//   refuses the row of one item near its end, the user answering Ignore,
//   against the same reprint on the shop without any rule (the copy of the
//   finished rows): the longest holds, the median of the ratios of seven
//   pairs run side by side, their order alternating (target: at most 1.5
//   times).
//
// Before anything is timed, the rows each reprint leaves are checked: the
// reprint under the trigger leaves the reference's rows (the cheapest way to
// them, ComprobanteReferencia.h), the refused one the same without the
// refused row, after one box; a difference or a box more fails the run.
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchComun.h"
#include "ComprobanteReferencia.h"
#include "OtroPrograma.h"
#include "Pares.h"
#include "RenglonRechazado.h"
#include "platform/prompt/Prompt.h"

namespace {

using rechazado::kRechazo;
using rechazado::rechaza;
using rechazado::sinItem;
using rechazado::Usuario;

void sql(sqlite3* db, const std::string& s)
{
    if (sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", s.c_str(), sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The longest hold of one print, in ms; no box but `cajas` of them.
double retencion(const QString& archivo, qsizetype cajas = 0)
{
    Usuario usuario;
    OtroPrograma otro(archivo);
    comprobante::programa();
    const double mayor = otro.termina();
    if (usuario.cajas.size() != cajas
        || (cajas > 0 && !usuario.cajas.first().endsWith(QLatin1String(kRechazo)))) {
        std::fprintf(stderr, "the reprint asked %d times: %s\n", int(usuario.cajas.size()),
                     qPrintable(usuario.cajas.join(QStringLiteral(" | "))));
        std::exit(1);
    }
    return mayor;
}

// The shop with an invoice of `items` items printed twice, and the rows it
// left, checked against the reference's; `regla`, when given, set first.
struct Reimpresion {
    QTemporaryDir dir;
    QString archivo;
    comprobante::Referencia ref;
    std::string filas;

    Reimpresion(int items, const char* regla)
        : archivo(comprobante::armaBase(dir, items)), ref(archivo)
    {
        if (regla)
            sql(ref.db, regla);
        comprobante::programa();
        comprobante::programa();
        filas = comprobante::volcado(ref.db);
        ref.corre();
        referencia::exigeIguales(comprobante::volcado(ref.db), filas, "print rows of the reprint");
    }
};

bool pedido(const std::string& nombre)
{
    const QString solo = qEnvironmentVariable("KELO_BENCH_SOLO");
    return solo.isEmpty() || QString::fromStdString(nombre).contains(solo);
}

// The longest wait of another program during the reprint of an invoice of
// 32,768 items under the shop's rule `regla`: the median of a few reprints.
void bajoUnaRegla(const std::string& nombre, const char* regla)
{
    if (!pedido(nombre))
        return;
    Reimpresion r(32768, regla);
    std::vector<double> esperas;
    for (int i = 0; i < pares::cantidadPares(); ++i)
        esperas.push_back(retencion(r.archivo));
    referencia::exigeIguales(comprobante::volcado(r.ref.db), r.filas, "print rows after the reprints");
    pares::informa(nombre, pares::mediana(esperas), "ms", 1000);
}

void bajoReglas()
{
    const std::string prefijo = "espera mas larga de otro programa mientras se reimprime un comprobante de 32.768 items en una "
                                "tabla con ";
    bajoUnaRegla(prefijo + "un disparador que no escribe nada",
                 "CREATE TRIGGER bench_nada AFTER INSERT ON AUX_MV_CPTE BEGIN SELECT NEW.ID WHERE 0; END");
    bajoUnaRegla(prefijo + "un disparador de cambios que no escribe nada",
                 "CREATE TRIGGER bench_nada AFTER UPDATE ON AUX_MV_CPTE BEGIN SELECT NEW.ID WHERE 0; END");
    bajoUnaRegla(prefijo + "un indice de expresion", "CREATE INDEX bench_expresion ON AUX_MV_CPTE (upper(COLUMNA2))");
}

void conUnRenglonRechazado()
{
    const std::string nombre = "retencion mas larga de la tienda con un renglon rechazado (Ignorar), comprobante de 131.072 items, "
                               "contra la copia en una tabla sin reglas";
    if (!pedido(nombre))
        return;
    const int items = 131072, item = items - 16;
    Reimpresion r(items, nullptr);
    const QString& archivo = r.archivo;
    sqlite3* db = r.ref.db;
    const std::string& completo = r.filas;
    if (sinItem(completo, item) == completo) {
        std::fprintf(stderr, "the refused item's row is not among the rows\n");
        std::exit(1);
    }
    rechaza(db, item);
    retencion(archivo, 1);
    rechaza(db, 0);
    referencia::exigeIguales(sinItem(completo, item), comprobante::volcado(db), "print rows without the refused row");
    // Each from the rows the print before it left (the voucher's, with or
    // without the refused row: one row of 131,072 apart), as the user prints
    // the voucher again; the pairs side by side, their order alternating.
    const auto plano = [&] { return retencion(archivo); };
    const auto rechazado = [&] {
        rechaza(db, item);
        const double h = retencion(archivo, 1);
        rechaza(db, 0);
        return h;
    };
    pares::alternadas(nombre, 1.5, std::max(7, pares::cantidadPares()), rechazado, plano);
}

void cuerpo()
{
    bajoReglas();
    conUnRenglonRechazado();
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
