/*
 * Looks modes up both ways in one table: Find checks the range before ModeKey and ModeTitle read a
 * row, and ModeOfKey searches the keys.
 */
#include "record/mode_names.h"

#include "record/wqddoc.h"

namespace {

struct ModeName {
    const char* key;
    const char* title;
};

// By mode number.
constexpr ModeName kModeNames[] = {
    {"normal", "Normal mode"},
    {"background", "Background compensation"},
    {"scope-preamp", "Scope: photodiode preamp"},
    {"scope-integrator", "Scope: integrator output"},
};

const ModeName* Find(int mode) {
    // The mode is the index itself, so the rows must keep the order of the mode numbers; -1 gives
    // null.
    return mode >= ModeNormal && mode <= ModeScopeIntegrator ? &kModeNames[mode] : nullptr;
}

}  // namespace

const char* ModeKey(int mode) {
    const ModeName* name = Find(mode);
    return name ? name->key : "";
}

const char* ModeTitle(int mode) {
    const ModeName* name = Find(mode);
    return name ? name->title : "";
}

std::optional<int> ModeOfKey(const std::string& key) {
    for (int mode = ModeNormal; mode <= ModeScopeIntegrator; ++mode) {
        if (key == kModeNames[mode].key) {
            return mode;
        }
    }
    return std::nullopt;
}
