#include "db/sqlite/DemoGenerator.h"

namespace dbschema::demo {

void writeReceipts(sqlite3* /*main*/, DemoContext& /*ctx*/)
{
}

} // namespace dbschema::demo
