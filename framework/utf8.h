#pragma once
// Whether bytes are well-formed UTF-8: no stray continuation byte, no
// sequence cut short, no overlong form, no surrogate, nothing above U+10FFFF.

#include <string_view>

bool IsValidUtf8(std::string_view text);
