// What the benchmarks of a voucher reprinted under a rule of the shop's print
// table share: the user before the box of a refused row, the rule that
// refuses one item's row, and the rows a print leaves without that row.
#pragma once

#include <sqlite3.h>

#include <QStringList>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/prompt/Prompt.h"

namespace rechazado {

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

inline const char* const kRechazo = "Esta tienda no acepta ese renglon";

// Sets the shop's print table to refuse the row of item `item`, or not (0).
inline void rechaza(sqlite3* db, int item)
{
    sqlite3_exec(db, "DROP TRIGGER IF EXISTS bench_rechazo", nullptr, nullptr, nullptr);
    if (item <= 0)
        return;
    const std::string sql = "CREATE TRIGGER bench_rechazo BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.TIPO = 'IN' AND NEW.COLUMNA2 = "
                            "'Articulo "
                            + std::to_string(item) + "' BEGIN SELECT RAISE(ABORT, '" + kRechazo + "'); END";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "the trigger could not be made: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The rows of the dump (one a line) without the item row of `item`.
inline std::string sinItem(const std::string& volcado, int item)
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

} // namespace rechazado
