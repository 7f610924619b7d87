// Key columns and column lists of the tables that replication copies
// (module ModGruposEmp).
//
// ClavesTabla is the key map of the suite's master tables, kept as data: a
// table name gives up to eight key column names, filled from the first slot
// on. VerificaCampos lists the columns a table has in one connection's
// database.
#pragma once

#include <QString>
#include <QStringList>

class DB_Dll;

// The eight key slots of a table, filled in order; the empty text marks an
// unused slot. Every "@ADMIN_" (any case) is removed from the name first;
// names compare without regard to case, and keys derived from the name keep
// the caller's spelling ("v_ta_rubros" gives "IDrubro"). A table no rule
// names gives eight empty slots. Never throws.
QStringList ClavesTabla(const QString& Tabla);
// The same in the suite's by-reference form.
void ClavesTabla(const QString& Tabla, QString& Clave1, QString& Clave2, QString& Clave3, QString& Clave4,
                 QString& Clave5, QString& Clave6, QString& Clave7, QString& Clave8);

// The columns of Tabla as Conexion's database defines them (in ordinal
// order), less the excluded names (any case; an empty name excludes
// nothing), joined by "," (each in brackets, "]" doubled, when ConCorchetes); Tipos gets
// the ADO type codes of the listed columns, joined by ",". A table that does
// not exist gives "" and an empty Tipos. A name listed twice (a table under
// two schemas) is listed once.
// Traps its errors: ReportaError with the routine name "VerificaCampos"
// (Retry repeats the read, Ignore goes on, anything else gives "" with Tipos
// as built so far).
QString VerificaCampos(const QString& Tabla, DB_Dll& Conexion, const QString& Excluido1, const QString& Excluido2,
                       const QString& Excluido3, const QString& Excluido4, bool ConCorchetes, QString& Tipos,
                       const QString& Excluido5 = QString());

namespace replicacion {

// One column of a destination table.
struct Columna {
    QString nombre;
    int tipo = 0;   // ADO DataTypeEnum
};

// The columns VerificaCampos lists, without its trap: throws vb::VbError when
// the schema cannot be read. Names in `excluidos` are left out (any case).
QList<Columna> ColumnasDe(const QString& Tabla, DB_Dll& Conexion, const QStringList& excluidos);

} // namespace replicacion
