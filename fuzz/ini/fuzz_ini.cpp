// INI files: reading any file content, and writing a key into it. After a
// write that succeeds, the key reads back (names the code page can hold),
// cut to the reader's length.
#include "../FuzzSupport.h"

#include "platform/suitelib/ClsIni.h"
#include "platform/vb/Text1252.h"
#include "platform/vb/VbError.h"

namespace {

// Text the Windows-1252 file can hold as it is (others are written "?").
bool cabeEn1252(const QString& t)
{
    return vb::fromWindows1252(vb::toWindows1252(t)) == t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString carpeta = fuzz::carpetaAplicacion();
    const QStringList p = fuzz::partes(data, size, 4);
    const QString archivo = QStringLiteral("fuzz.ini");
    fuzz::escribe(carpeta + QLatin1Char('/') + archivo, fuzz::partesBytes(data, size, 4).at(0));
    ClsIni ini;
    try {
        ini.LeeIni(archivo, QStringLiteral("KeloGestion"), QStringLiteral("PathSistema"));
        ini.LeeIni(archivo, p[1], p[2], QStringLiteral("defecto"));
        const bool exacto = cabeEn1252(p[1]) && cabeEn1252(p[2]);
        if (ini.GrabaIni(archivo, p[1], p[2], p[3]) && exacto) {
            const QString leido = ini.LeeIni(archivo, p[1], p[2], QStringLiteral("<falta>"));
            FUZZ_CHECK(leido != QLatin1String("<falta>") || p[3] == QLatin1String("<falta>"));
            FUZZ_CHECK(leido.size() <= ClsIni::kLargoMaximo);
        }
    } catch (const vb::VbError&) {
    }
    QFile::remove(carpeta + QLatin1Char('/') + archivo);
    return 0;
}
