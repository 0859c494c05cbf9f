// Which failure of an open bridge the user is told: the first, unless the
// bridge is found gone after an I/O error.

#include "device/bridge_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Replays failure notes in different orders and checks which message survives. The notes go into
// state shared by all cases, so it is cleared before each one and again at the end.
void Gone() {
    NoteBridgeGone("A800c6Jg", "at /dev/bus/usb/001/004");
}
void ReadFailed() {
    NoteBridgeIoError("A800c6Jg", "/dev/bus/usb/001/004", "read: Input/Output Error");
}
void WriteFailed() {
    NoteBridgeIoError("", "/dev/ttyUSB0", "write: Input/output error");
}

TEST(LinkFailureTest, TheFirstFailureIsKeptUnlessTheBridgeIsFoundGone) {
    constexpr const char* kGone = "The bridge A800c6Jg was unplugged.";
    constexpr const char* kRead = "I/O error on the bridge A800c6Jg (read: Input/Output Error).";
    struct Case {
        std::vector<std::function<void()>> notes;
        const char* text;
    };
    // An I/O error after another is dropped, and a gone note replaces an I/O error but not an
    // earlier gone note. With an empty first argument the message names the device path instead.
    const Case cases[] = {
        {{ReadFailed, WriteFailed}, kRead},
        {{WriteFailed}, "I/O error on the bridge /dev/ttyUSB0 (write: Input/output error)."},
        {{ReadFailed, Gone}, kGone},
        {{Gone, ReadFailed}, kGone},
        {{[] { NoteBridgeGone("", "/dev/ttyUSB0"); }, Gone}, "The bridge /dev/ttyUSB0 is gone."},
    };
    for (const Case& c : cases) {
        ClearLinkFailure();
        // With nothing noted, the text falls back to a general sentence.
        EXPECT_EQ(LinkFailureText(), "The bridge stopped working.");
        for (const auto& note : c.notes) {
            note();
        }
        EXPECT_EQ(LastLinkFailure(), c.text);
        EXPECT_EQ(LinkFailureText(), c.text);
    }
    ClearLinkFailure();
}

}  // namespace
