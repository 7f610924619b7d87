// Executable names (without extension, compared ignoring case) of the suite's
// sibling programs that the lookups start or recognise. Lists are editable
// so a deployment or a test can name its own.
#pragma once

#include <QString>
#include <QStringList>

namespace programas {

// Maintenance programs started by the list dialog's "Nuevo" ("SHELL:" + name).
QString& Tablas();               // code tables
QString& ClientesProveedores();  // clients and suppliers
QString& Tecnicos();             // technicians
QString& Vendedores();           // salespeople
QString& Articulos();            // articles

// The articles program and its variants: no quantity or batch prefixes there.
QStringList& ProgramasArticulos();
// The sales programs whose article lookup checks the business unit.
QStringList& ProgramasVentas();

// True when the running executable is one of the names.
bool EsProgramaActual(const QStringList& nombres);

// Every name back to its default (tests).
void Reinicia();

} // namespace programas
