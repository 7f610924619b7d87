// KeloArticulos: the article registration program of KELO GESTION, started
// by the suite's launcher (the lookups' "Nuevo" on the article list) with
// the connection parameters, e.g.
//   KeloArticulos "@Server=(sqlite)\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;"
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "articles/ProgramaArticulos.h"
#include "ui/EnPantalla.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KeloArticulos"));
    QApplication::setApplicationVersion(QStringLiteral(FICHASTOCK_VERSION));
    ui::InstalaAjusteDeVentanas();   // every window and dialog opens inside the screen
    QTranslator traduccionQt;
    if (traduccionQt.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&traduccionQt);
    return EjecutaProgramaArticulos();
}
