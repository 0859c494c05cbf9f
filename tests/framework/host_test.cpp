// Hosts install themselves for their lifetime and put back the host before.

#include <gtest/gtest.h>

#include "framework/headless/headless_host.h"
#include "framework/host.h"

namespace {

TEST(ScopedHost, EachHostPutsBackTheOneBefore) {
    HeadlessHost outer;
    EXPECT_EQ(&AfxHost(), &outer);
    {
        HeadlessHost inner;
        EXPECT_EQ(&AfxHost(), &inner);
        {
            ScopedHost lent(outer);  // a host installed again by hand
            EXPECT_EQ(&AfxHost(), &outer);
        }
        EXPECT_EQ(&AfxHost(), &inner);
    }
    EXPECT_EQ(&AfxHost(), &outer);
}

}  // namespace
