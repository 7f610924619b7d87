#include "platform/report/RutasReporte.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include "platform/suitelib/ClsIni.h"
#include "platform/vb/App.h"
#include "platform/vb/ArchivoRegular.h"

namespace report {

namespace {

// The copies told so far, by the copy's absolute path: one entry per form a
// program copies, which stays valid while the program runs (a copy is only
// ever made again from the same source).
struct Copias {
    QMutex cerrojo;
    QHash<QString, QString> fuentes;
};

Copias& copias()
{
    static Copias c;
    return c;
}

QString clave(const QString& archivo)
{
    return QDir::cleanPath(QFileInfo(archivo).absoluteFilePath());
}

} // namespace

QString RutaLocal(const QString& ruta)
{
    QString r = ruta.trimmed();
    if (r.isEmpty())
        return r;
    QString prefijo, resto;
    if (r.startsWith(QLatin1String("\\\\"))) {
        const int a = r.indexOf(QLatin1Char('\\'), 2);
        const int b = a < 0 ? -1 : r.indexOf(QLatin1Char('\\'), a + 1);
        prefijo = b < 0 ? r : r.left(b);
        resto = b < 0 ? QString() : r.mid(b);
    } else if (r.size() >= 2 && r.at(1) == QLatin1Char(':') && r.at(0).isLetter()) {
        prefijo = r.left(2);
        resto = r.mid(2);
    } else {
        resto = r;
    }
    resto.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString mapa = prefijo.isEmpty()
        ? QString()
        : gIni().LeeIni(QStringLiteral("HQ742vt.INI"), QStringLiteral("RutasReportes"), prefijo).trimmed();
    // A share that nothing maps keeps its "//" start.
    const bool compartida = mapa.isEmpty() && prefijo.startsWith(QLatin1String("\\\\"));
    if (!mapa.isEmpty())
        r = QString(mapa).replace(QLatin1Char('\\'), QLatin1Char('/')) + QLatin1Char('/') + resto;
    else if (compartida)
        r = QString(prefijo).replace(QLatin1Char('\\'), QLatin1Char('/')) + QLatin1Char('/') + resto;
    else
        r = resto;
    static const QRegularExpression barras(QStringLiteral("/{2,}"));
    r.replace(barras, QStringLiteral("/"));
    if (compartida)
        r.prepend(QLatin1Char('/'));
    return r;
}

QImage ImagenDeReporte(const QString& carpeta, const QString& nombre)
{
    const QString local = RutaLocal(nombre);
    const QString base = QFileInfo(carpeta).canonicalFilePath();
    if (local.isEmpty() || base.isEmpty())
        return QImage();
    // Resolved first: the name as a whole becomes one path, found without
    // regard to case; only then is it checked.
    const QString candidata = local.startsWith(QLatin1Char('/')) ? local : base + QLatin1Char('/') + local;
    const QString hallada = vb::findFile(QString(), candidata);
    const QString real = hallada.isEmpty() ? QString() : QFileInfo(hallada).canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(base + QLatin1Char('/')))
        return QImage();
    return vb::LeeImagenRegular(real);
}

void RegistraCopiaReporte(const QString& copia, const QString& fuente)
{
    if (copia.isEmpty() || fuente.isEmpty())
        return;
    Copias& c = copias();
    const QMutexLocker bloqueo(&c.cerrojo);
    c.fuentes.insert(clave(copia), fuente);
}

QString FuenteDeReporte(const QString& archivo)
{
    if (archivo.isEmpty())
        return archivo;
    Copias& c = copias();
    const QMutexLocker bloqueo(&c.cerrojo);
    return c.fuentes.value(clave(archivo), archivo);
}

} // namespace report
