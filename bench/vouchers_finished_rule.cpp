// links: kelo_vouchers kelo_dbschema
//
// A long voucher printed again (its print data: ComprobanteReferencia.h, an
// invoice whose print rows number 8,006) on a shop whose print table refuses
// every item row that carries the amount in words: a BEFORE INSERT rule on a
// value the build fills in with a later UPDATE, which the build in the shop
// never meets. Against the same reprint on the same shop without the rule
// (the plain reprint). The copy of the rows built apart writes them as the
// build in the shop does (each row as the step that inserted it left it, the
// amount in words afterwards), so it never meets the rule either, and pays
// for it only what the engine pays to look at the rule on each insert.
//
// Before anything is timed, the rows the reprint under the rule leaves must
// be the plain reprint's, with no box (a box fails the run).
//
// Printed: the reprint under the rule (programa) against the plain reprint
// (referencia), medians of the pairs (target: at most 1.5 times).
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "BenchComun.h"
#include "ComprobanteReferencia.h"
#include "Pares.h"

namespace {

// Items of the invoice: 8,006 print rows with the rest of its rows (header,
// section heading, lot lists, VAT line).
constexpr int kItems = 7990;
constexpr long kRenglones = 8006;

// Sets the shop's rule on its print table, or takes it away.
void regla(sqlite3* db, bool puesta)
{
    const char* sql = puesta ? "CREATE TRIGGER bench_terminado BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' AND "
                               "NEW.IMPORTEENLETRAS IS NOT NULL BEGIN SELECT RAISE(ABORT, 'Sin importe en letras en los "
                               "items'); END"
                             : "DROP TRIGGER IF EXISTS bench_terminado";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "the rule could not be set: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

long renglones(sqlite3* db)
{
    sqlite3_stmt* st = referencia::prepara(db, "SELECT count(*) FROM AUX_MV_CPTE");
    const long n = sqlite3_step(st) == SQLITE_ROW ? long(sqlite3_column_int64(st, 0)) : -1;
    referencia::termina(st);
    return n;
}

void cuerpo()
{
    const std::string nombre = "reimpresion de un comprobante de 8.006 renglones con una regla que rechaza cada renglon de item "
                               "terminado, contra la reimpresion sin la regla";
    const QString solo = qEnvironmentVariable("KELO_BENCH_SOLO");
    if (!solo.isEmpty() && !QString::fromStdString(nombre).contains(solo))
        return;
    QTemporaryDir dir;
    const QString archivo = comprobante::armaBase(dir, kItems);
    comprobante::Referencia ref(archivo);
    // The voucher printed, then again: its rows as a plain reprint leaves them.
    comprobante::programa();
    comprobante::programa();
    const std::string plano = comprobante::volcado(ref.db);
    if (renglones(ref.db) != kRenglones) {
        std::fprintf(stderr, "the voucher has %ld print rows, not %ld\n", renglones(ref.db), kRenglones);
        std::exit(1);
    }
    regla(ref.db, true);
    comprobante::programa();
    regla(ref.db, false);
    referencia::exigeIguales(plano, comprobante::volcado(ref.db), "print rows of the reprint under the rule");

    // The reprint under the rule (set untimed before it, taken away right
    // after it), against the plain reprint; each from the rows the last one left.
    pares::mide(
        nombre, 1.5,
        [&] {
            comprobante::programa();
            regla(ref.db, false);
        },
        comprobante::programa, pares::cantidadPares(), [&] { regla(ref.db, true); });
    referencia::exigeIguales(plano, comprobante::volcado(ref.db), "print rows after the pairs");
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
