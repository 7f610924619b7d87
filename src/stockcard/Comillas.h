// Text put between the apostrophes of an SQL literal: apostrophes doubled,
// so typed text can never end the literal early.
#pragma once

#include <QString>

inline QString ComillasSql(QString texto)
{
    return texto.replace(QLatin1Char('\''), QLatin1String("''"));
}
