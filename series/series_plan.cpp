/*
 * Lays a plan's options over those of the caller and translates mode names in both directions
 * through one table, so that the two directions cannot disagree.
 */
#include "series/series_plan.h"

#include <array>

#include "record/wqddoc.h"

namespace {

struct ModeName {
    const char* name;
    int mode;
};
constexpr std::array<ModeName, 4> kModeNames{{{"normal", ModeNormal},
                                              {"background", ModeBackground},
                                              {"scope-preamp", ModeScopePreamp},
                                              {"scope-integrator", ModeScopeIntegrator}}};

}  // namespace

// A value set in the plan wins even when it is false or 0: extTrigger false over a given true
// gives false. The caller's options stay as they are, since given is a copy.
RunOptions ApplyPlanOptions(const PlanOptions& plan, RunOptions given) {
    given.mode = plan.mode.value_or(given.mode);
    given.rateIndex = plan.rateIndex.value_or(given.rateIndex);
    given.extTrigger = plan.extTrigger.value_or(given.extTrigger);
    given.fallingEdge = plan.fallingEdge.value_or(given.fallingEdge);
    given.pulseHeight = plan.pulseHeight.value_or(given.pulseHeight);
    return given;
}

std::optional<int> ModeOfName(const std::string& name) {
    for (const ModeName& entry : kModeNames) {
        if (name == entry.name) {
            return entry.mode;
        }
    }
    return std::nullopt;
}

// Returns an empty string for an unknown mode, not a null pointer.
const char* NameOfMode(int mode) {
    for (const ModeName& entry : kModeNames) {
        if (mode == entry.mode) {
            return entry.name;
        }
    }
    return "";
}
