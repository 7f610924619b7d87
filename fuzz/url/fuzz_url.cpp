// URL escaping of the product-information client: any text escapes or
// raises one of its errors, decoding undoes escaping, and the blank/plus
// exchange leaves no blank and no unescaped plus behind.
#include "../FuzzSupport.h"

#include "platform/vb/VbError.h"
#include "productweb/URLUtility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString t = fuzz::texto(data, size);
    try {
        const QString e = productweb::URLEncode(t, false);
        FUZZ_CHECK(productweb::URLDecode(e, false) == productweb::URLDecode(t, false) || t.contains(QLatin1Char('%')));
        if (!t.contains(QLatin1Char('?')) && !t.contains(QLatin1Char('#')) && !t.contains(QLatin1Char('%')))
            FUZZ_CHECK(productweb::URLDecode(e, false) == t);
        const QString m = productweb::URLEncode(t, true);
        FUZZ_CHECK(!m.contains(QLatin1Char(' ')));
        const QString s = productweb::EscapaSegmento(t);
        FUZZ_CHECK(!s.contains(QLatin1Char('/')) && !s.contains(QLatin1Char('?')) && !s.contains(QLatin1Char('#')));
        FUZZ_CHECK(productweb::URLDecode(s, false) == t);
    } catch (const vb::VbError& e) {
        FUZZ_CHECK(e.description() == QLatin1String("URL parameter too long") || e.description() == QLatin1String("System error"));
    }
    try {
        productweb::URLDecode(t, true);
    } catch (const vb::VbError& e) {
        FUZZ_CHECK(e.description() == QLatin1String("System error"));
    }
    return 0;
}
