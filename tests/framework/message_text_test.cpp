// File names in messages: control characters are written out, so that a
// name cannot break a message into lines or send a terminal commands; every
// other character, also outside ASCII, stays as it is.

#include "framework/message_text.h"

#include <gtest/gtest.h>

#include "framework/file.h"

namespace {

TEST(FileNameInMessage, ControlCharactersAreWrittenOutAndNothingElse) {
    const std::pair<std::string, std::string> cases[] = {
        {"/data/run 1.wqd", "/data/run 1.wqd"},
        {"/data/Messung \xc2\xb5s \xc3\xa4.wqd", "/data/Messung \xc2\xb5s \xc3\xa4.wqd"},
        {"a\nb\r\t.wqd", "a\\x0ab\\x0d\\x09.wqd"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\xc2\\x9b2J"},               // U+009B, a terminal's CSI
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},  // U+00A0 is no control
        {"cut\xc2", "cut\xc2"},            // a sequence the name cuts short
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(FileNameInMessage(name), shown) << shown;
    }
    EXPECT_EQ(FileErrorText("open", "/tmp/a\nb.wqd", ENOENT),
              "Cannot open file /tmp/a\\x0ab.wqd: No such file or directory.");
}

TEST(TerminalText, KeepsItsLinesAndColumnsAndWritesOutEveryOtherControl) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\tb\n", "a\tb\n"},
        {"sample\x1b]0;title\x07\tnotes\x1b[2J\n", "sample\\x1b]0;title\\x07\tnotes\\x1b[2J\n"},
        {"cr\rback\bspace", "cr\\x0dback\\x08space"},
        {"csi\xc2\x9b"
         "2J \xc3\xa4",
         "csi\\xc2\\x9b2J \xc3\xa4"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(TerminalText(text), shown) << shown;
    }
}

}  // namespace
