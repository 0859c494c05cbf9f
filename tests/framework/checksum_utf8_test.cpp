// CRC-32 as zlib computes it, and the UTF-8 check of outside text.

#include <gtest/gtest.h>

#include <string>

#include "framework/crc32.h"
#include "framework/utf8.h"

namespace {

TEST(Crc32Test, TheCheckValueAndContinuation) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(""), 0u);
    EXPECT_EQ(Crc32("56789", Crc32("1234")), 0xCBF43926u);
    EXPECT_EQ(Crc32(std::string(1, '\0')), 0xD202EF8Du);
}

TEST(Utf8Test, WellFormedAndMalformedSequences) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII\n\t", true},
        {"\xC3\xA9t\xC3\xA9", true},     // été
        {"\xE2\x80\x94", true},          // em dash
        {"\xF0\x9F\x8C\xBF", true},      // U+1F33F
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
        {std::string("a\0b", 3), true},  // a NUL is a character
        {"\xE9", false},                 // Latin-1 é
        {"\x80", false},                 // stray continuation byte
        {"\xC3", false},                 // cut short
        {"\xE2\x80", false},             // cut short
        {"\xC0\xAF", false},             // overlong '/'
        {"\xE0\x80\xAF", false},         // overlong '/'
        {"\xF0\x80\x80\xAF", false},     // overlong '/'
        {"\xED\xA0\x80", false},         // a surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\xF5\x80\x80\x80", false},     // no such lead byte
        {"\xC3\x28", false},             // continuation byte missing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
    }
}

}  // namespace
