// The program's command line: the start-up parameters and the stock card's
// own parts, read from any text.
#include "../FuzzSupport.h"

#include "platform/vb/VbError.h"
#include "startup/ParametrosInicio.h"
#include "stockcard/LineaComando.h"

// Reads one arbitrary line with both parsers and checks what they share: a value taken from the
// line holds no "=" and is never longer than the line itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString linea = fuzz::texto(data, size);
    static const char* const nombres[] = {"@ParametroAdicional", "@Menu", "@Server", "@DbName", "@Usuario",
                                          "@UsuarioLogeado", "@Password", "@Caja", "kelo@"};
    for (const char* n : nombres) {
        try {
            const auto v = LeeParametroInicio(linea, QString::fromLatin1(n));
            if (v)
                FUZZ_CHECK(!v->contains(QLatin1Char('=')) && v->size() <= linea.size());
        } catch (const vb::VbError& e) {
            // Error 6 is the one failure accepted here; another number aborts the run as a
            // finding.
            FUZZ_CHECK(e.number() == 6);
        }
    }
    // No try here, unlike the loop above: a VbError from this parser would leave the function
    // uncaught.
    for (const char* n : {"@IdArticulo", "@IdDeposito", "@Lote"}) {
        const QString v = ParteLineaComando(linea, QString::fromLatin1(n));
        FUZZ_CHECK(!v.contains(QLatin1Char('=')) && v.size() <= linea.size());
    }
    // The result is dropped; the call only has to return for any text.
    RecortaBlancos(linea);
    return 0;
}
