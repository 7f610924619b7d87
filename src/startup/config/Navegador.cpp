/*
 * Looks up a browser executable and starts it detached, so that it outlives the caller. The lookup
 * runs anew on each call. AbreEnNavegador uses Argumentos only with a browser that was found and
 * Url only in the fallback, so callers supply both.
 */
#include "startup/config/Navegador.h"

#include <QProcess>
#include <QStandardPaths>

QString RutaNavegador()
{
    for (const char* n : {"microsoft-edge", "chromium", "chromium-browser", "google-chrome"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(n));
        if (!p.isEmpty())
            return p;
    }
    return QString();
}

bool AbreEnNavegador(const QStringList& Argumentos, const QString& Url)
{
    const QString navegador = RutaNavegador();
    if (!navegador.isEmpty())
        return QProcess::startDetached(navegador, Argumentos);
    if (Url.trimmed().isEmpty())
        return false;
    const QString xdg = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !xdg.isEmpty() && QProcess::startDetached(xdg, {Url});
}

QString UrlDeComandoEdge(const QString& Comando)
{
    const qsizetype p = Comando.indexOf(QLatin1String("--app="), 0, Qt::CaseInsensitive);
    if (p < 0)
        return QString();
    // The 6 is the length of "--app=": `--app="a b" -n` gives `a b`, and without the quotes `a`.
    QString resto = Comando.mid(p + 6).trimmed();
    if (resto.startsWith(QLatin1Char('"')) || resto.startsWith(QLatin1Char('\''))) {
        const QChar comilla = resto.at(0);
        resto = resto.mid(1);
        const qsizetype fin = resto.indexOf(comilla);
        // Without a closing quote, the whole rest of the command is kept.
        if (fin >= 0)
            resto.truncate(fin);
    } else {
        const qsizetype blanco = resto.indexOf(QLatin1Char(' '));
        if (blanco >= 0)
            resto.truncate(blanco);
    }
    return resto.trimmed();
}
