// Number text under the two regional settings the program meets (decimal
// comma and decimal point): Val, IsNumeric and the conversions, and Format
// with a pattern taken from the input. What IsNumeric accepts, CDbl reads
// without a type mismatch.
#include "../FuzzSupport.h"

#include "platform/vb/Format.h"
#include "platform/vb/Locale.h"
#include "platform/vb/VbError.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList p = fuzz::partes(data, size, 2);
    const QString& numero = p[0];
    const QString patron = p[1].left(200);
    for (const vb::Locale& regional : {vb::Locale::esAR(), vb::Locale::enUS()}) {
        vb::LocaleScope alcance(regional);
        const QVariant v(numero);
        try {
            vb::Val(numero);   // overflows past the range of a double, as the runtime did
        } catch (const vb::VbError& e) {
            FUZZ_CHECK(e.number() == vb::err::Overflow);
        }
        const bool esNumero = vb::IsNumeric(v);
        double d = 0;
        try {
            d = vb::CDbl(v);
        } catch (const vb::VbError& e) {
            FUZZ_CHECK(!esNumero || e.number() != vb::err::TypeMismatch);
        }
        for (const auto& convierte : {+[](const QVariant& x) { vb::CCur(x); }, +[](const QVariant& x) { vb::CLng(x); },
                                      +[](const QVariant& x) { vb::CInt(x); }, +[](const QVariant& x) { vb::CBool(x); }}) {
            try {
                convierte(v);
            } catch (const vb::VbError&) {
            }
        }
        try {
            vb::Format(esNumero && std::isfinite(d) ? QVariant(d) : v, patron);
            vb::FormatNumber(esNumero && std::isfinite(d) ? QVariant(d) : QVariant(0.5), 2);
        } catch (const vb::VbError&) {
        }
    }
    return 0;
}
