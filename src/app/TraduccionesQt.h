// Qt's own texts (the print dialog, the file dialogs, context menus, the
// standard buttons) in Spanish: the translations of Qt installed with the
// system (Debian's qt6-translations-l10n), loaded by both programs at start-up
// before any window is made. Without the package the texts stay in English.
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Installs the Spanish translation of Qt's texts in the application; false
// when it is not installed on this system. The translator lives as long as
// the program.
inline bool InstalaTraduccionQt()
{
    static QTranslator traduccion;
    if (!traduccion.isEmpty())
        return true;
    if (!traduccion.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&traduccion);
}
