// The moments of the measurement details: written in UTC, read in the forms
// ISO 8601 allows, shown in local time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "record/utc_time.h"

namespace {

// Takes moments to text and back: UtcTimestamp writes whole seconds in UTC, ParseTimestamp reads
// them or gives nullopt, and LocalTimeOfTimestamp shows them in the zone of the process. One
// moment serves in all the tests, so their results can be compared.
TEST(UtcTimeTest, WritesUtcWithZ) {
    using namespace std::chrono;
    const sys_seconds when = sys_days{2026y / 12 / 16} + 10h + 41min + 7s;
    // The fraction is cut off, not rounded up to 08.
    EXPECT_EQ(UtcTimestamp(when + 999ms), "2026-12-16T10:41:07Z");
    EXPECT_EQ(ParseTimestamp(UtcTimestamp(when)), when.time_since_epoch().count());
}

TEST(UtcTimeTest, ReadsOffsetsAndFractionsAndRefusesTheRest) {
    const std::time_t moment = 1797417667;  // 2026-12-16T10:41:07Z
    // The offset is subtracted: 05:11:07-05:30 is 10:41:07Z. A zone is required, and a fraction
    // needs digits.
    const struct {
        const char* text;
        std::optional<std::time_t> when;
    } cases[] = {
        {"2026-12-16T10:41:07Z", moment},
        {"2026-12-16T10:41:07.123456Z", moment},
        {"2026-12-16T11:41:07+01:00", moment},
        {"2026-12-16T05:11:07-05:30", moment},
        {"2024-02-29T00:00:00Z", 1709164800},
        {"2026-12-16 10:41:07Z", std::nullopt},
        {"2026-12-16T10:41:07", std::nullopt},
        {"2026-12-16T10:41:07.Z", std::nullopt},
        {"2026-12-16T10:41:07Zjunk", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2026-12-16T24:00:00Z", std::nullopt},
        {"2026-12-16T10:41:07+1:00", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseTimestamp(c.text), c.when) << c.text;
    }
}

TEST(UtcTimeTest, ShowsLocalTime) {
    // The zone is the process's own; a fixed one makes the hour known.
    const char* old = std::getenv("TZ");
    // Copied, because setenv may invalidate the pointer from getenv.
    const std::string saved = old ? old : "";
    // POSIX counts west as positive, so CET-1 is one hour ahead of UTC.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(LocalTimeOfTimestamp("2026-12-16T10:41:07Z"), "2026-12-16 11:41:07");
    EXPECT_EQ(LocalTimeOfTimestamp("not a time"), "not a time");
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
