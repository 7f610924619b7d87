// Text put between the apostrophes of an SQL literal: the data folder's one
// quoting helper.
#pragma once

#include "data/TextoSql.h"

using textosql::ComillasSql;
