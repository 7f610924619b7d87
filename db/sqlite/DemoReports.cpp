#include "db/sqlite/DemoGenerator.h"

namespace dbschema::demo {

void writeReports(sqlite3* /*main*/, DemoContext& /*ctx*/)
{
}

} // namespace dbschema::demo
