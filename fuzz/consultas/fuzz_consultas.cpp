// CONSULTAS.ZKD (query masks, 1202-byte records) and CONSULTASLEN.ZKD (saved
// column widths) with any content: the mask and width lookups of the lookup
// dialog read them.
#include "../FuzzSupport.h"

#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "platform/vb/VbError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString carpeta = fuzz::carpetaAplicacion();
    const QList<QByteArray> p = fuzz::partesBytes(data, size, 3);
    const QString mascaras = carpeta + QStringLiteral("/CONSULTAS.ZKD");
    fuzz::escribe(mascaras, p[0]);
    fuzz::escribe(carpeta + QStringLiteral("/CONSULTASLEN.ZKD"), p[1]);
    gConsultas().gRutaMascaraConsultas = mascaras;
    const QString tablas[] = {QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("STK_MA_ARTICULOS"),
                              QString::fromLatin1(p[2].left(100)), QStringLiteral("VT_CLIENTES")};
    for (const QString& tabla : tablas) {
        try {
            QString lista;
            QString primero;
            CamposMascaraConsulta(tabla, lista, primero);
            FUZZ_CHECK(!lista.isEmpty());
            AnchosGuardados(tabla);
        } catch (const vb::VbError&) {
        }
    }
    // The same bytes read as one record.
    if (p[0].size() >= RegistroMascaraConsulta::kLargo) {
        const RegistroMascaraConsulta r = RegistroMascaraConsulta::deBytes(p[0].left(RegistroMascaraConsulta::kLargo));
        r.TablaLimpia();
        FUZZ_CHECK(r.aBytes().size() == RegistroMascaraConsulta::kLargo);
    }
    return 0;
}
