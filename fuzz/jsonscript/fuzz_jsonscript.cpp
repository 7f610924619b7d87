// The JSON script interpreter on any script: run-time errors of the script
// are its answer; anything else (a crash, a hang, a leak) is a finding.
#include "../FuzzSupport.h"

#include "platform/vb/VbError.h"
#include "productweb/json/cJSONScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ConRespuestasFijas respuestas;
    cJSONScript s;
    try {
        s.Eval(fuzz::texto(data, size));
    } catch (const vb::VbError&) {
    }
    // A second run on the same instance reads the variables of the first.
    try {
        s.Eval(QStringLiteral("[{\"get\":{\"name\":\"x\"}}]"));
    } catch (const vb::VbError&) {
    }
    return 0;
}
