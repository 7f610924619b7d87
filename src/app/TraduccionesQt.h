// Qt's own texts (the print dialog, the file dialogs, context menus, the
// standard buttons) in Spanish: the translations of Qt installed with the
// system (Debian's qt6-translations-l10n), loaded by both programs at start-up
// before any window is made, and the program's own Spanish for the texts of
// the print dialog, its printer properties and the file dialog that Qt's
// catalogue lacks ("Pages", "Double Sided Printing", "Off", "Long side
// binding", ...). Without the package the texts the catalogue holds stay in
// English; the program's own are always installed.
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

// Answers only the texts of its table, by context, text and (when the table
// names one) disambiguation; any other text is left to Qt's catalogue.
class TraduccionComplementariaQt : public QTranslator {
public:
    struct Texto {
        const char* contexto;
        const char* texto;
        const char* desambiguacion;   // nullptr: any
        const char* castellano;
    };

    static const Texto* tabla(int& cuantos)
    {
        static const Texto t[] = {
            // The options of the print dialog.
            {"QPrintSettingsOutput", "Pages", nullptr, "Páginas"},
            {"QPrintSettingsOutput",
             "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. "
             "E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
             nullptr,
             "Indique páginas o intervalos separados por comas. Un intervalo son dos números separados por un guion. "
             "Por ejemplo: 3,5-7,9 imprime las páginas 3, 5, 6, 7 y 9."},
            {"QPrintSettingsOutput", "Double Sided Printing", nullptr, "Impresión a doble cara"},
            {"QPrintSettingsOutput", "Off", nullptr, "Desactivada"},
            {"QPrintSettingsOutput", "Long side binding", nullptr, "Encuadernación por el lado largo"},
            {"QPrintSettingsOutput", "Short side binding", nullptr, "Encuadernación por el lado corto"},
            {"QPrintDialog", "Invalid Pages Definition", nullptr, "Páginas mal indicadas"},
            {"QPrintDialog",
             "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to define ranges "
             "and make sure ranges do not intersect with each other.",
             nullptr,
             "%1 no está bien escrito. Separe páginas e intervalos con ',', indique los intervalos con '-' y cuide "
             "que los intervalos no se superpongan."},
            {"QPrintDialog", "Duplex Settings Conflicts", nullptr, "Conflicto en la impresión a doble cara"},
            {"QPrintDialog", "There are conflicts in duplex settings. Do you want to fix them?", nullptr,
             "Hay opciones de impresión a doble cara en conflicto. ¿Desea corregirlas?"},
            // The printer's properties.
            {"QPrintPropertiesWidget", "Advanced", nullptr, "Avanzado"},
            {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.", nullptr,
             "Hay opciones en conflicto. Corríjalas."},
            {"QPrintPropertiesDialog", "Page Setup Conflicts", nullptr, "Conflicto en la configuración de página"},
            {"QPrintPropertiesDialog", "There are conflicts in page setup options. Do you want to fix them?", nullptr,
             "Hay opciones de la configuración de página en conflicto. ¿Desea corregirlas?"},
            {"QPrintPropertiesDialog", "Advanced Option Conflicts", nullptr, "Conflicto en las opciones avanzadas"},
            {"QPrintPropertiesDialog", "There are conflicts in some advanced options. Do you want to fix them?", nullptr,
             "Hay opciones avanzadas en conflicto. ¿Desea corregirlas?"},
            {"QCupsJobWidget", "Banner page at start", nullptr, "Página de cabecera al comienzo"},
            {"QCupsJobWidget", "Banner page at end", nullptr, "Página de cabecera al final"},
            // A printer that asks for a user and password.
            {"QCupsPrinterSupport", "Authentication Needed", nullptr, "Se necesita autenticación"},
            {"QCupsPrinterSupport", "Authentication needed to use %1.", nullptr, "Se necesita autenticación para usar %1."},
            {"QCupsPrinterSupport", "Authentication needed to use %1 on %2.", nullptr,
             "Se necesita autenticación para usar %1 en %2."},
            {"QCupsPrinterSupport", "Username:", nullptr, "Usuario:"},
            {"QCupsPrinterSupport", "Password:", nullptr, "Contraseña:"},
            // The kinds of the file lists (the dialog of "Guardar como PDF", the print dialog's file completer).
            {"QAbstractFileIconProvider", "Drive", nullptr, "Unidad"},
            {"QAbstractFileIconProvider", "Folder", "All other platforms", "Carpeta"},
        };
        cuantos = int(sizeof t / sizeof t[0]);
        return t;
    }

    QString translate(const char* contexto, const char* texto, const char* desambiguacion = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(n);
        if (!contexto || !texto)
            return QString();
        int cuantos = 0;
        const Texto* t = tabla(cuantos);
        for (int i = 0; i < cuantos; ++i)
            if (std::strcmp(t[i].contexto, contexto) == 0 && std::strcmp(t[i].texto, texto) == 0 &&
                (!t[i].desambiguacion || (desambiguacion && std::strcmp(t[i].desambiguacion, desambiguacion) == 0)))
                return QString::fromUtf8(t[i].castellano);
        return QString();
    }

    bool isEmpty() const override { return false; }
};

// Installs the Spanish translation of Qt's texts in the application, with the
// program's own for the texts Qt's catalogue lacks; false when Qt's catalogue
// is not installed on this system. The translators live as long as the program.
inline bool InstalaTraduccionQt()
{
    static QTranslator traduccion;
    static TraduccionComplementariaQt complemento;
    static bool instalada = false;
    if (!instalada) {
        if (traduccion.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&traduccion);
        // Installed last, so it is asked first: it answers only the texts of its table.
        QCoreApplication::installTranslator(&complemento);
        instalada = true;
    }
    return !traduccion.isEmpty();
}
