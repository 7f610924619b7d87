#include "startup/config/Archivos.h"

#include <QFile>
#include <QFileInfo>
#include <limits>

#include "platform/prompt/Prompt.h"
#include "platform/suitelib/ClsSistema.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoEntero.h"
#include "platform/vb/ArchivoRegular.h"
#include "platform/vb/TextoAMostrar.h"
#include "startup/config/Servicios.h"

using namespace config::detail;

namespace {

constexpr qint64 kSinTope = std::numeric_limits<qint64>::max();

// The local file a suite path names: as given when it exists, else matched
// without regard to case (backslashes mapped).
QString rutaLocal(const QString& ruta)
{
    if (ruta.isEmpty() || QFileInfo::exists(ruta))
        return ruta;
    const QString hallado = vb::findFile(QString(), ruta);
    return hallado.isEmpty() ? vb::toLocalSeparators(ruta) : hallado;
}

// Only a regular file counts: a FIFO at the name (whose open would wait for
// a writer), a device or a folder does not.
bool abreParaLeer(const QString& ruta)
{
    const QString local = rutaLocal(ruta);
    QFile f;
    return vb::AbreArchivoRegular(f, local, kSinTope);
}

} // namespace

bool ExisteArchivo(const QString& Ruta)
{
    QString ruta = Ruta;
    ruta.remove(QLatin1Char('"'));
    return abreParaLeer(ruta);
}

bool PuedeAbrirArchivo(const QString& Ruta) { return abreParaLeer(Ruta); }

bool CopiaArchivo(const QString& Origen, const QString& Destino, qint64 Tope, QString* porque)
{
    if (porque)
        porque->clear();
    QString origen = Origen;
    origen.remove(QLatin1Char('"'));
    QFile in;
    if (!vb::AbreArchivoRegular(in, rutaLocal(origen), Tope))
        return false;
    // The copy replaces the destination only once it is whole.
    vb::ArchivoEntero copia(vb::toLocalSeparators(Destino));
    const auto falla = [&] {
        if (porque)
            *porque = copia.error();
        return false;
    };
    if (!copia.Abre())
        return falla();
    QIODevice& out = copia.archivo();
    // First the odd part (size modulo 32768), then blocks of 16384 bytes.
    const qint64 n = in.size();
    qint64 bloque = n % 32768;
    while (true) {
        if (bloque > 0) {
            const QByteArray datos = in.read(bloque);
            if (datos.size() != bloque)
                return false;
            if (out.write(datos) != bloque)
                return falla();
        }
        if (in.atEnd() || in.pos() >= n)
            break;
        bloque = 16384;
    }
    return copia.Termina() || falla();
}

void AbreDocumento(const QString& Objetivo, bool Minimizado)
{
    QString objetivo = Objetivo;
    if (!objetivo.contains(QLatin1Char('"')) && objetivo.contains(QLatin1Char(' ')))
        objetivo = QLatin1Char('"') + objetivo + QLatin1Char('"');
    gSistema().Ejecuta(nullptr, QString(), objetivo, QString(), QString(), Minimizado ? 6 : 1);
}

void AbreUrl(const QString& Direccion)
{
    const QString direccion = trim(Direccion);
    if (direccion.isEmpty()) {
        prompt::MsgBox(QStringLiteral("URL vacia"), prompt::vbOKOnly + prompt::vbExclamation, prompt::appTitle());
        return;
    }
    // The desktop gives no error code of its own; a refused address reports 0.
    if (!gSistema().Ejecuta(nullptr, QStringLiteral("open"), direccion, QString(), QString(), 1))
        prompt::MsgBox(QStringLiteral("No se pudo abrir la URL: ") + vb::textoAMostrar(direccion) + QStringLiteral("\r\nCodigo: 0"),
                       prompt::vbOKOnly + prompt::vbCritical, prompt::appTitle());
}
