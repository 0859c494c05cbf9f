// The log's level from WQD_LOG, and what each level lets through.

#include "framework/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// Sends the log into a string for the length of a test. The stream, the level and the environment
// variable are shared by the process, so the destructor resets them; the stream must be detached
// before the member it points to is gone.
class LogTest : public ::testing::Test {
protected:
    LogTest() { SetLogStream(&out); }
    ~LogTest() override {
        SetLogStream(nullptr);
        SetLogLevel(LogLevel::Errors);
        ::unsetenv(kLogEnvironmentVariable);
    }
    std::ostringstream out;
};

TEST_F(LogTest, EnvironmentChoosesTheLevel) {
    struct Case {
        const char* value;  // null: unset
        LogLevel level;
        const char* error;
    };
    // Starts from a level other than Errors, so that the first fallback to Errors cannot pass
    // merely because nothing changed.
    SetLogLevel(LogLevel::Debug);
    for (const Case& c : {Case{"wire", LogLevel::Wire, ""}, Case{"debug", LogLevel::Debug, ""},
                          Case{"", LogLevel::Errors, ""}, Case{nullptr, LogLevel::Errors, ""},
                          Case{"trace", LogLevel::Errors, "unknown level \"trace\""}}) {
        if (c.value) {
            ::setenv(kLogEnvironmentVariable, c.value, 1);
        } else {
            ::unsetenv(kLogEnvironmentVariable);
        }
        EXPECT_THAT(SetLogLevelFromEnvironment(), HasSubstr(c.error)) << c.value;
        EXPECT_EQ(GetLogLevel(), c.level) << c.value;
    }
}

TEST_F(LogTest, EachLevelLetsThroughItsLinesAndThoseAbove) {
    const std::uint8_t bytes[] = {0x40, 0xFC};
    SetLogLevel(LogLevel::Errors);
    LogError("cannot open /dev/ttyUSB0: Permission denied");
    LogDebug("link: closed");
    // The last two arguments are the number of bytes to show and the full number; when they
    // differ, the line ends with a note such as "(1 of 3)".
    LogWire("tx", bytes, 2, 2);
    EXPECT_THAT(out.str(), ContainsRegex("^[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6} \\[error\\] "
                                         "cannot open /dev/ttyUSB0: Permission denied\n$"));

    // Empties the text, so that lines of the level before cannot satisfy the checks.
    out.str("");
    SetLogLevel(LogLevel::Debug);
    LogDebug("link: closed");
    LogWire("tx", bytes, 2, 2);
    EXPECT_THAT(out.str(), HasSubstr("[debug] link: closed\n"));
    EXPECT_THAT(out.str(), Not(HasSubstr("tx")));

    out.str("");
    SetLogLevel(LogLevel::Wire);
    LogWire("tx", bytes, 2, 2);
    LogWire("rx", bytes, 1, 3);
    EXPECT_THAT(out.str(), HasSubstr("[wire] tx 40 fc\n"));
    EXPECT_THAT(out.str(), HasSubstr("[wire] rx 40 (1 of 3)\n"));
}

}  // namespace
