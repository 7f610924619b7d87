// The JSON reader on any text: it must end (no hang), never crash, and give
// Nothing exactly when its error text is "Invalid JSON".
#include "../FuzzSupport.h"

#include "productweb/json/LeeJson.h"

namespace {

// Walks the whole value, as callers do, reading every member.
int recorre(const json::Valor& v)
{
    int n = 1;
    if (v.tipo() == json::Valor::Tipo::Diccionario) {
        const auto d = v.diccionario();
        for (int i = 0; i < d->Count(); ++i) {
            FUZZ_CHECK(d->Exists(d->Clave(i)));
            n += recorre(d->ValorEn(i));
        }
    } else if (v.tipo() == json::Valor::Tipo::Coleccion) {
        const auto c = v.coleccion();
        for (int i = 1; i <= c->Count(); ++i)
            n += recorre(c->Item(i));
    } else if (v.tipo() == json::Valor::Tipo::Numero) {
        // Written back and read again, a number keeps its value.
        FUZZ_CHECK(json::Decimal::Lee(v.numero().Texto()) == v.numero());
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString texto = fuzz::texto(data, size);
    const json::Valor v = json::LeeJson(texto);
    const QString errores = json::ObtieneErroresJson();
    FUZZ_CHECK(v.esNada() == (errores == QLatin1String("Invalid JSON")));
    FUZZ_CHECK(errores.size() <= json::kTopeErrores + 3 * texto.size() + 200);
    recorre(v);
    return 0;
}
