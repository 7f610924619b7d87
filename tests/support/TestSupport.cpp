#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace testsupport {

ScratchDir::ScratchDir()
{
    EXPECT_TRUE(dir_.isValid());
}

void installGlobalEnvironment()
{
}

} // namespace testsupport
