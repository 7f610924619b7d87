// What the parts of replication share: the SQL literals it writes (text
// through the data-access object's quoting, apostrophes doubled; numbers with
// a point and dates in ISO form, whatever the regional settings say) and the
// tables it writes.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace replicacion {

// 'text' with its apostrophes doubled.
QString Literal(const QString& texto);
// 'yyyy-MM-ddTHH:mm:ss'
QString LiteralFecha(const QDateTime& fecha);
// The text of a value as replication writes it: numbers culture-invariant at
// full precision, dates "yyyy-MM-ddTHH:mm:ss", booleans "1"/"0", Null "".
QString TextoValor(const QVariant& valor);

// Every table a copy may write at a point of sale or at the group database:
// those of the points of sale's groups (articles, prices, accounts, code
// tables, configuration), the master tables an article refers to, and the
// ones the group database always receives. A database that has none of them
// is no destination of a copy.
QStringList TablasQueSeCopian();

} // namespace replicacion
