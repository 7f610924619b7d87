// Comanderas.cfg with any content, read as the kitchen printer looks up this
// workstation's printer: once as given, and once with the key of every
// record made this workstation's, so the rest of each record is read too. A
// printer found has a name.
#include "../FuzzSupport.h"

#include "platform/suitelib/ClsSistema.h"
#include "platform/suitelib/ClsUtiles.h"
#include "platform/vb/Text1252.h"
#include "platform/vb/VbError.h"
#include "printing/output/kitchen/Comanderas.h"
#include "printing/output/kitchen/ImprimeEnComandera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString carpeta = fuzz::carpetaAplicacion();
    const QList<QByteArray> p = fuzz::partesBytes(data, size, 2);
    const QString impresora = vb::fromWindows1252(p[1]);
    QByteArray propio = p[0];
    ClsSistema sistema;
    const QByteArray clave = vb::fixedField(sistema.NombreMaquina() + QLatin1Char('|') + sistema.UsuarioWindows(), 254);
    for (qsizetype o = 0; o + RegistroComandera::kLargo <= propio.size(); o += RegistroComandera::kLargo)
        propio.replace(o, clave.size(), clave);
    for (const QByteArray& contenido : {p[0], propio}) {
        fuzz::escribe(carpeta + QStringLiteral("/Comanderas.cfg"), contenido);
        for (const QString& nombre : {QString(), impresora}) {
            if (ComanderaConfigurada(nombre))
                FUZZ_CHECK(!gUtiles().RecortaFijo(gComandera().Impresora).isEmpty());
        }
    }
    try {
        LineaImporteComandera(impresora, vb::Currency::fromRaw(qint64(size) * 12345), 33);
    } catch (const vb::VbError&) {
    }
    QFile::remove(carpeta + QStringLiteral("/Comanderas.cfg"));
    return 0;
}
