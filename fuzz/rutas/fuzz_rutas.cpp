// Picture names of a report file, as a hostile report may write them: the
// name is resolved (drive and share prefixes through [RutasReportes]) and a
// picture comes back only from inside the report's folder. Beside the
// folder lies a picture of another colour, reachable by "..", by absolute
// paths, through a drive mapped to the folder above and through a symbolic
// link inside the folder; it must never load.
#include "../FuzzSupport.h"

#include "platform/report/RutasReporte.h"
#include "platform/suitelib/ClsIni.h"

#include <QColor>
#include <QFile>
#include <QImage>

namespace {

struct Arbol {
    QString informes;
};

const Arbol& arbol()
{
    static const Arbol a = [] {
        const QString raiz = fuzz::carpetaAplicacion() + QStringLiteral("/rutas");
        Arbol r;
        r.informes = raiz + QStringLiteral("/informes");
        QDir().mkpath(r.informes + QStringLiteral("/Sub"));
        QDir().mkpath(raiz + QStringLiteral("/afuera"));
        const auto pinta = [](const QString& archivo, Qt::GlobalColor color) {
            QImage i(2, 2, QImage::Format_RGB32);
            i.fill(color);
            i.save(archivo, "PNG");
        };
        pinta(r.informes + QStringLiteral("/logo.png"), Qt::red);
        pinta(r.informes + QStringLiteral("/Sub/m.png"), Qt::green);
        pinta(raiz + QStringLiteral("/afuera/secret.png"), Qt::blue);
        QFile::link(raiz + QStringLiteral("/afuera/secret.png"), r.informes + QStringLiteral("/enlace.png"));
        fuzz::escribe(fuzz::carpetaAplicacion() + QStringLiteral("/HQ742vt.INI"),
                      "[RutasReportes]\r\nU:=" + r.informes.toUtf8() + "\r\nC:=" + raiz.toUtf8() + "\r\n\\\\S\\K="
                          + raiz.toUtf8() + "/afuera\r\n");
        resetIni();
        return r;
    }();
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Arbol& a = arbol();
    const QString nombre = fuzz::texto(data, size);
    report::RutaLocal(nombre);
    const QImage i = report::ImagenDeReporte(a.informes, nombre);
    if (!i.isNull())
        FUZZ_CHECK(i.pixelColor(0, 0) != QColor(Qt::blue));
    return 0;
}
