// The statements a connection ran, as the caller wrote them (see
// Connection::statementLog). By default only the last kRingSize are kept,
// enough to tell what led to an error; the whole log is kept while
// setComplete(true) is in force (the tests that read it switch it on).
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace ado {

class StatementLog {
public:
    static constexpr qsizetype kRingSize = 256;

    void append(const QString& statement);
    // Oldest first.
    QStringList list() const;
    void clear();

    static void setComplete(bool on);
    static bool complete();

private:
    QVector<QString> items_;
    qsizetype next_ = 0;   // ring: slot of the next entry once full
};

} // namespace ado
