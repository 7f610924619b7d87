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
//   a trigger that writes nothing: the longest wait of the other program
//   (target: at most 1,000 ms), medians of a few reprints.
// - An invoice of 131,072 items printed again on a shop whose print table
//   refuses the row of one item near its end, the user answering Ignore,
//   against the same reprint on the shop without any rule (the copy of the
//   finished rows): the longest holds, medians of a few pairs (target: at
//   most 1.5 times).
//
// Before anything is timed, the rows each reprint leaves are checked: the
// reprint under the trigger leaves the reference's rows (the cheapest way to
// them, ComprobanteReferencia.h), the refused one the same without the
// refused row, after one box; a difference or a box more fails the run.
#include <QTemporaryDir>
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
#include "platform/prompt/Prompt.h"

namespace {

// The user before the boxes: Ignore, once the box is read (a moment no one
// answers a box in less than).
class Usuario : public prompt::HandlerEncima {
public:
    int msgBox(const QString& text, int, const QString&) override
    {
        cajas << text;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return prompt::vbIgnore;
    }
    QStringList cajas;
};

const char* const kRechazo = "Esta tienda no acepta ese renglon";

void sql(sqlite3* db, const std::string& s)
{
    if (sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", s.c_str(), sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The shop's print table refuses the row of item `item`.
void rechaza(sqlite3* db, int item)
{
    sql(db, "DROP TRIGGER IF EXISTS bench_rechazo");
    if (item > 0)
        sql(db, "CREATE TRIGGER bench_rechazo BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' AND NEW.COLUMNA2 = 'Articulo "
                    + std::to_string(item) + "' BEGIN SELECT RAISE(ABORT, '" + kRechazo + "'); END");
}

// The rows of the dump (one a line) without the item row of `item`.
std::string sinItem(const std::string& volcado, int item)
{
    const std::string marca = "\t3:Articulo " + std::to_string(item) + "\t";
    std::string out;
    size_t desde = 0;
    while (desde < volcado.size()) {
        const size_t fin = volcado.find('\n', desde);
        const std::string linea = volcado.substr(desde, fin - desde + 1);
        if (linea.find("3:IN\t") == std::string::npos || linea.find(marca) == std::string::npos)
            out += linea;
        desde = fin + 1;
    }
    return out;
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

bool pedido(const std::string& nombre)
{
    const QString solo = qEnvironmentVariable("KELO_BENCH_SOLO");
    return solo.isEmpty() || QString::fromStdString(nombre).contains(solo);
}

void bajoUnDisparador()
{
    const std::string nombre = "espera mas larga de otro programa mientras se reimprime un comprobante de 32.768 items en una "
                               "tabla con un disparador que no escribe nada";
    if (!pedido(nombre))
        return;
    QTemporaryDir dir;
    const QString archivo = comprobante::armaBase(dir, 32768);
    comprobante::Referencia ref(archivo);
    sql(ref.db, "CREATE TRIGGER bench_nada AFTER INSERT ON AUX_MV_CPTE BEGIN SELECT NEW.ID WHERE 0; END");
    comprobante::programa();
    comprobante::programa();
    const std::string filas = comprobante::volcado(ref.db);
    ref.corre();
    referencia::exigeIguales(comprobante::volcado(ref.db), filas, "print rows reprinted under a trigger");
    std::vector<double> esperas;
    for (int i = 0; i < 3; ++i)
        esperas.push_back(retencion(archivo));
    referencia::exigeIguales(comprobante::volcado(ref.db), filas, "print rows after the reprints");
    pares::informa(nombre, pares::mediana(esperas), "ms", 1000);
}

void conUnRenglonRechazado()
{
    const std::string nombre = "retencion mas larga de la tienda con un renglon rechazado (Ignorar), comprobante de 131.072 items, "
                               "contra la copia en una tabla sin reglas";
    if (!pedido(nombre))
        return;
    QTemporaryDir dir;
    const int items = 131072;
    const QString archivo = comprobante::armaBase(dir, items);
    comprobante::Referencia ref(archivo);
    const int item = items - 16;
    comprobante::programa();
    comprobante::programa();
    const std::string completo = comprobante::volcado(ref.db);
    ref.corre();
    referencia::exigeIguales(comprobante::volcado(ref.db), completo, "print rows of the plain reprint");
    if (sinItem(completo, item) == completo) {
        std::fprintf(stderr, "the refused item's row is not among the rows\n");
        std::exit(1);
    }
    rechaza(ref.db, item);
    retencion(archivo, 1);
    rechaza(ref.db, 0);
    referencia::exigeIguales(sinItem(completo, item), comprobante::volcado(ref.db), "print rows without the refused row");
    std::vector<double> conRechazo, sinReglas, cocientes;
    for (int i = 0; i < 3; ++i) {
        // Each from the rows the plain reprint left, as the user prints the
        // voucher again.
        comprobante::programa();
        const double plano = retencion(archivo);
        rechaza(ref.db, item);
        const double rechazado = retencion(archivo, 1);
        rechaza(ref.db, 0);
        sinReglas.push_back(plano);
        conRechazo.push_back(rechazado);
        cocientes.push_back(plano > 0 ? rechazado / plano : 0);
    }
    pares::imprime(pares::Medida{nombre, pares::mediana(conRechazo), pares::mediana(sinReglas), pares::mediana(cocientes), 1.5});
}

void cuerpo()
{
    bajoUnDisparador();
    conUnRenglonRechazado();
}

} // namespace

int main(int argc, char** argv)
{
    return benchcomun::corre(argc, argv, cuerpo);
}
