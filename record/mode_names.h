#pragma once
// The four measurement modes in words: the key wqdtool takes and writes
// ("normal", "background", "scope-preamp", "scope-integrator") and the
// title the Measurement menu gives them.

#include <optional>
#include <string>

// "" for a value that is not a mode.
const char* ModeKey(int mode);
const char* ModeTitle(int mode);
// The mode of a key; nothing for any other text.
std::optional<int> ModeOfKey(const std::string& key);
