// SQL literals written by replication. Text goes through the data-access
// object's quoting (apostrophes doubled); numbers are written with a point
// and dates in ISO form, whatever the regional settings say.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace replicacion {

// 'text' with its apostrophes doubled.
QString Literal(const QString& texto);
// 'yyyy-MM-ddTHH:mm:ss'
QString LiteralFecha(const QDateTime& fecha);
// The text of a value as replication writes it: numbers culture-invariant at
// full precision, dates "yyyy-MM-ddTHH:mm:ss", booleans "1"/"0", Null "".
QString TextoValor(const QVariant& valor);

} // namespace replicacion
