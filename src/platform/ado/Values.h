// Value helpers of the data-access layer: the embedded engine's date storage
// form, ADO type codes from declared SQL types, coercion of assigned values
// to a column's type and the ordering used by Sort and Filter.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace ado {

// "yyyy-MM-dd[ HH:mm[:ss[.zzz]]]" (also with "T"); an invalid QDateTime when the text is not one.
QDateTime parseStorageDate(QStringView text);
QDateTime parseStorageDate(const char* utf8, int length);
// The date and time of a storage-form text, without building a QDateTime.
bool parseStorageDateParts(const char* utf8, int length, QDate* date, QTime* time);
bool parseStorageDayAndMs(const char* utf8, int length, qint64* julianDay, int* msecsOfDay);
// "yyyy-MM-dd HH:mm:ss".
QString storageDate(const QDateTime& value);

struct DeclaredType {
    int type = 0;          // DataTypeEnum
    long size = 0;
    int precision = 0;
    int scale = 0;
};
// The ADO type of a declared column type ("VARCHAR(20)", "money", "numeric(18,2)" ...);
// type 0 when the declaration is empty.
DeclaredType adoTypeFromDeclaration(QStringView declaration);

bool isTextType(int adoType);
bool isDateType(int adoType);
bool isNumericType(int adoType);

// The value as a field of that type holds it (a text assigned to a date field
// becomes a date, a number assigned to a text field becomes its text ...).
QVariant coerceToType(int adoType, const QVariant& value);

// Ordering of two field values: Null first, numbers by value, dates by time,
// text without regard to case.
int compareValues(const QVariant& a, const QVariant& b);

} // namespace ado
