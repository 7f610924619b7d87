// What a form remembers for the signed-in user, in TA_CONFIG_FORM: the
// contents of its text boxes, check boxes, option buttons and combo boxes,
// the items of its list boxes (when asked), the column widths and positions
// of its lists, the page size, chosen columns and column widths of its paged
// grids, and where its window stood.
//
// A form key is the form's objectName followed by OtrosParametros; a suffix
// holding "@" stores the rows for every user (USUARIO empty). The save
// deletes the form's rows (or those of one control, OnlyObjectName) and
// writes the new ones in INSERTs of at most 500 rows; the restore reads the
// form's rows in one query and applies the first saved value of each
// control's property, then, only when the window is not on the screen yet
// (it is opening), puts it at its saved place brought inside the screen's
// free area (ui::ColocaEnPantalla). A restore limited to the form's own name
// (OnlyObjectName = its objectName) restores the window's place alone.
//
// Controls are recognised by their suite kind (ui::TypeName); a control's
// DataField is its dynamic property "DataField", its index in a control
// array the property "Index". Nothing is shown to the user: the save ignores
// its errors, the restore logs a failing control (RegistraPerf) and goes on.
#pragma once

#include <QString>

class QWidget;

void GuardaUltimosValoresDB(QWidget* Formulario, const QString& OtrosParametros = QString(),
                            const QString& OnlyObjectName = QString(), bool IncluirListas = false);
void RecuperaUltimosValoresDB(QWidget* Formulario, const QString& OtrosParametros = QString(),
                              const QString& OnlyObjectName = QString());
// Called at the start of every restore; does nothing.
void RecuperaColorDB(QWidget* Formulario, const QString& OtrosParametros);
