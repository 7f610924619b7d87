#include "db/sqlite/DemoGenerator.h"

namespace dbschema::demo {

void writeReplication(DemoContext& /*ctx*/)
{
}

} // namespace dbschema::demo
