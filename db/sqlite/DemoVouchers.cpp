#include "db/sqlite/DemoGenerator.h"

namespace dbschema::demo {

void writeVouchers(sqlite3* /*main*/, DemoContext& /*ctx*/)
{
}

} // namespace dbschema::demo
