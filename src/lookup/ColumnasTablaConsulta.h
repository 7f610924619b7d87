// The catalogue of code tables: for a table or view a form field refers to,
// its description column, its code column and an additional column; on
// request it runs the lookup over the table and gives back the chosen code in
// CampoId ("" when nothing was chosen). A name no rule knows leaves the three
// outputs as the caller set them. Failures reach the caller.
#pragma once

#include <QString>

void ColumnasTablaConsulta(const QString& Tabla, QString& CampoDescripcion, QString& CampoId,
                           QString& CampoAdicional, bool MostrarConsulta, const QString& Condicion);
