/*
 * Works out where the program and its data live, finds files whose names were written for Windows,
 * and lets pending events through within the limits set on the thread. The folders are worked out
 * again on each call, the environment before the executable; only the title is kept. A lookup puts
 * the name in local form and walks it part by part against the disk, and resolveFile repeats that
 * walk on the parent folder when the whole name is not found.
 */
#include "platform/vb/App.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vb {

namespace {

QString executablePath()
{
    // Qt can tell the path only once the application object exists; before that, the system's link
    // to the running executable is read.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString withoutTrailingSlash(QString p)
{
    // The root "/" keeps its only slash.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString& titleStore()
{
    static QString title;
    return title;
}

} // namespace

QString App::Path()
{
    const QString env = qEnvironmentVariable("KELO_APPDIR");
    if (!env.isEmpty())
        return withoutTrailingSlash(QDir::cleanPath(env));
    return withoutTrailingSlash(QFileInfo(executablePath()).absolutePath());
}

QString App::DataPath()
{
    const QString env = qEnvironmentVariable("KELO_DATADIR");
    if (!env.isEmpty())
        return withoutTrailingSlash(QDir::cleanPath(env));
    return Path() + QStringLiteral("/data");
}

QString App::EXEName()
{
    return QFileInfo(executablePath()).completeBaseName();
}

QString App::Title()
{
    const QString& t = titleStore();
    if (!t.isEmpty())
        return t;
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? EXEName() : name;
}

void App::setTitle(const QString& title)
{
    titleStore() = title;
}

QString toLocalSeparators(const QString& windowsPath)
{
    QString p = windowsPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "C:\KELO\a.ini" becomes "/KELO/a.ini", which is absolute, but "C:a.ini" becomes "a.ini",
    // which is relative.
    if (p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter())
        p.remove(0, 2);
    return p;
}

QString findFile(const QString& folder, const QString& name)
{
    const QString mapped = toLocalSeparators(name);
    QString current = mapped.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : withoutTrailingSlash(folder);
    if (current.isEmpty())
        current = QStringLiteral(".");
    const QStringList parts = mapped.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QFileInfo::exists(current) ? current : QString();
    for (const QString& part : parts) {
        // Empty at the root, so that joining gives "/x" and not "//x".
        const QString base = current == QLatin1String("/") ? QString() : current;
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            current = QDir::cleanPath(base + QLatin1Char('/') + part);
            continue;
        }
        const QString exact = base + QLatin1Char('/') + part;
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        // Read only when the exact spelling is not there; hidden names are listed too, and the
        // first match in the listing's order is taken.
        const QStringList entries =
            QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString found;
        for (const QString& e : entries) {
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        }
        if (found.isEmpty())
            return QString();
        current = base + QLatin1Char('/') + found;
    }
    return current;
}

QString resolveFile(const QString& folder, const QString& name)
{
    const QString found = findFile(folder, name);
    if (!found.isEmpty())
        return found;
    // The folders that exist are matched without regard to case; the rest is kept as written.
    const QString mapped = toLocalSeparators(name);
    // With "Reportes\Nuevo.rpt" under "/app", where only "reportes" exists, the slash is at 8, the
    // parent is found as "/app/reportes", and the result is "/app/reportes/Nuevo.rpt".
    const int slash = mapped.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        const QString parent = findFile(folder, mapped.left(slash));
        if (!parent.isEmpty())
            return withoutTrailingSlash(parent) + mapped.mid(slash);
    }
    if (mapped.startsWith(QLatin1Char('/')))
        return mapped;
    return withoutTrailingSlash(folder) + QLatin1Char('/') + mapped;
}

bool EventosEspaciados::toca()
{
    if (desde_.isValid() && desde_.elapsed() < ms_)
        return false;
    // Started before the events run, so a DoEvents() called from one of their handlers within the
    // interval returns at once.
    desde_.start();
    return true;
}

void DoEvents()
{
    // Tested before toca(), so a call held back here does not use up the interval.
    if (!QCoreApplication::instance() || SinEventos::delHilo())
        return;
    if (EventosEspaciados* e = EventosEspaciados::delHilo(); e && !e->toca())
        return;
    QCoreApplication::processEvents();
}

} // namespace vb
