// BASES.TXT: any file content read record by record, as the login form
// lists it. Each record either reads or raises the file-end error 62, and
// reading always moves on.
#include "../FuzzSupport.h"

#include "data/ArchivoBases.h"
#include "platform/vb/VbError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LectorBases lector(fuzz::bytes(data, size));
    size_t registros = 0;
    while (!lector.Fin()) {
        RegistroBases r;
        try {
            lector.Lee(r);
        } catch (const vb::VbError& e) {
            FUZZ_CHECK(e.number() == 62);
            break;
        }
        // Five fields take at least five separators or line ends.
        FUZZ_CHECK(++registros <= size);
    }
    return 0;
}
