// Date text under both regional settings (day first and month first):
// IsDate and CDate agree, and Format writes any date with a pattern taken
// from the input.
#include "../FuzzSupport.h"

#include "platform/vb/Format.h"
#include "platform/vb/Locale.h"
#include "platform/vb/VbError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList p = fuzz::partes(data, size, 2);
    const QString& fecha = p[0];
    const QString patron = p[1].left(200);
    for (const vb::Locale& regional : {vb::Locale::esAR(), vb::Locale::enUS()}) {
        vb::LocaleScope alcance(regional);
        const QVariant v(fecha);
        const bool esFecha = vb::IsDate(v);
        try {
            const QDateTime d = vb::CDate(v);
            vb::Format(QVariant(d), patron);
            vb::dateToSerial(d);
        } catch (const vb::VbError&) {
            FUZZ_CHECK(!esFecha);
        }
    }
    return 0;
}
