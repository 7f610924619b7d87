// Values the look-and-feel routines read from the start-up and data-access
// subsystems. Those subsystems own them and write them here once they know
// them (the database name when the shared connection opens, the flat-toolbar
// setting when the workstation's INI section is read); the routines of this
// folder only read them. Tests set them directly and call resetContext().
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace ui {

struct Context {
    // Name of the database the shared data-access object is open on
    // (gDB.gDBName); empty before a connection is made. The style engine
    // upper-cases it into its INI section names.
    std::function<QString()> nombreBase;

    // gFlatToolbars: the leading number of "FlatToolbars" in the
    // workstation's section of HQ742vt.INI (default 1), handed unchanged to
    // the "StyleBar" property of a form's toolbars.
    QVariant flatToolbars = 1.0;

    // The program's command line as the suite read it: the arguments after
    // the program's name joined by one blank. Empty function = that default.
    std::function<QString()> lineaComando;
};

Context& context();
// Back to the defaults above (no database name, FlatToolbars 1, the real
// command line).
void resetContext();

// Helpers over the context.
QString nombreBaseActual();
QString lineaComandoActual();

} // namespace ui
