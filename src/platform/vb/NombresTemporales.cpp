/*
 * Makes the names of temporary files and recognises them again later. nombreTemporal cuts the
 * file's name to fit, adds random letters and closes them with check letters hashed from
 * everything after the leading dot. tipoDeNombre works back from the end of a name and computes
 * the same hash again, so both must agree on the layout and on the bytes hashed.
 */
#include "platform/vb/NombresTemporales.h"

#include "platform/vb/ArchivoEnteroComun.h"

#include <QDir>
#include <QRandomGenerator>

#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vb::entero {

namespace {

const char kLetras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr unsigned kCuantasLetras = sizeof kLetras - 1;

// The longest name the folder takes, in bytes.
qsizetype largoMaximoNombre(const QString& carpeta)
{
#ifdef Q_OS_UNIX
    const long n = ::pathconf(nativo(carpeta).constData(), _PC_NAME_MAX);
    return n > 0 ? qsizetype(n) : 255;
#else
    Q_UNUSED(carpeta);
    return 255;
#endif
}

// The check letters of a temporary name: of the bytes from after its first
// "." up to them.
QByteArray letrasDeControl(const char* desde, size_t largo)
{
    quint32 h = 2166136261u;   // FNV-1a
    for (size_t i = 0; i < largo; ++i) {
        h ^= quint8(desde[i]);
        h *= 16777619u;
    }
    QByteArray r;
    // Digits in base 62, lowest first: two letters give 62 * 62 = 3844 different checks.
    for (int i = 0; i < kLetrasControl; ++i, h /= kCuantasLetras)
        r += kLetras[h % kCuantasLetras];
    return r;
}

bool esLetraODigito(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

QString nombreTemporal(const QString& carpeta, const QString& nombre)
{
    // The fixed parts take 2 + 6 + 8 = 16 bytes (two dots, the letters, the extension), so a limit
    // of 255 leaves 239 for the name.
    const qsizetype cabe = largoMaximoNombre(carpeta) - (2 + kLetrasSufijo + kLargoExtension);
    QString parte = nombre;
    while (!parte.isEmpty() && nativo(parte).size() > cabe) {
        // Drops one UTF-16 unit at a time; a high surrogate left at the end goes too, being half a
        // character.
        parte.chop(1);
        if (!parte.isEmpty() && parte.back().isHighSurrogate())
            parte.chop(1);
    }
    QByteArray cuerpo = nativo(parte) + '.';
    for (int i = 0; i < kLetrasSufijo - kLetrasControl; ++i)
        cuerpo += kLetras[QRandomGenerator::global()->bounded(int(kCuantasLetras))];
    cuerpo += letrasDeControl(cuerpo.constData(), size_t(cuerpo.size()));
    return QDir(carpeta).filePath(QLatin1Char('.') + QFile::decodeName(cuerpo) + QLatin1String(kExtension));
}

Nombre tipoDeNombre(const char* nombre)
{
    const size_t n = std::strlen(nombre);
    const size_t minimo = 3 + kLetrasSufijo + kLargoExtension;   // ".x.abcdef.parcial"
    if (n < minimo || nombre[0] != '.')
        return Nombre::Ajeno;
    const char* extension = nombre + n - kLargoExtension;
    const Nombre tipo = std::strcmp(extension, kExtension) == 0           ? Nombre::Temporal
                        : std::strcmp(extension, kExtensionRegistro) == 0 ? Nombre::Registro
                                                                          : Nombre::Ajeno;
    // The length check above leaves at least three characters before the suffix, so sufijo[-1] is
    // inside the name.
    const char* sufijo = extension - kLetrasSufijo;
    if (tipo == Nombre::Ajeno || sufijo[-1] != '.')
        return Nombre::Ajeno;
    for (int i = 0; i < kLetrasSufijo; ++i)
        if (!esLetraODigito(sufijo[i]))
            return Nombre::Ajeno;
    const char* control = sufijo + kLetrasSufijo - kLetrasControl;
    // The extension is not hashed, so a record passes with the letters of its temporary file.
    return letrasDeControl(nombre + 1, size_t(control - nombre - 1)) == QByteArray(control, kLetrasControl)
               ? tipo
               : Nombre::Ajeno;
}

QByteArray conExtension(const QByteArray& nombre, const char* extension)
{
    return nombre.left(nombre.size() - kLargoExtension) + extension;
}

} // namespace vb::entero
