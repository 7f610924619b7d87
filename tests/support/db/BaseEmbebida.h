// Test helpers over embedded database files, for the test programs of the
// folders that stand on the data-access object.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class DB_Dll;

namespace testsupport {

// Each row of the statement's result as its values joined by "|" (Null as
// "NULL"), read through the data-access layer on the file.
QStringList filasDe(const QString& archivo, const QString& sql);
// The first value of the first row; a null QVariant when there is none.
QVariant valorDe(const QString& archivo, const QString& sql);
// Runs one statement (or batch) on the file through the data-access layer.
void ejecutaEn(const QString& archivo, const QString& sql);

// Opens the shared gDB on the embedded database `base` of `servidor`
// ("(sqlite)" or "(sqlite)\NAME"), login and password the database name as
// the suite's convention has it, with the statement log emptied.
DB_Dll& abreGDB(const QString& servidor, const QString& base);

} // namespace testsupport
