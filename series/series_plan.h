#pragma once
// A series plan as the user writes it (a `.wqdseries` file, JSON inside): a
// name, the settings every step starts from, the measurement options, and
// the steps, each one run, a ladder of runs with one field stepped, or a run
// repeated at a fixed interval. What the summary reads from each step (the
// running average at chosen times, an exponential fit) comes with it.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "acquisition/run_values.h"
#include "record/precision_target.h"

inline constexpr const char* kSeriesPlanExtension = ".wqdseries";

enum class LadderSpacing { Linear, Log };

struct LadderPlan {
    std::string field;
    double from = 0.0;
    double to = 0.0;
    int count = 0;
    LadderSpacing spacing = LadderSpacing::Linear;
};

// A repeat that stops once its runs fitted together (every τ and β shared)
// know the target's τk or β well enough, after at most maxRepeats runs.
struct UntilPlan {
    PrecisionTarget target;
    int maxRepeats = 0;

    bool operator==(const UntilPlan&) const = default;
};

struct RepeatPlan {
    int count = 0;        // with the step's until: its maxRepeats
    double everyS = 0.0;  // from the start of one run to the start of the next
};

// One entry of the plan's steps. Without a ladder or a repeat it is one run.
struct PlanStep {
    std::string label;  // may be empty: the step is then named by what it varies
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();  // field name: value
    double waitS = 0.0;  // darkness before the step (before each run of a ladder)
    std::optional<LadderPlan> ladder;
    std::optional<RepeatPlan> repeat;
    // A repeat's "until": it stops once precise (written inside "repeat").
    std::optional<UntilPlan> until;
};

// The measurement options of every run; those left unset come from where the
// series is started (the window's choices, or the defaults in wqdtool).
struct PlanOptions {
    std::optional<int> mode;  // MeasurementMode
    std::optional<int> rateIndex;
    std::optional<bool> extTrigger;
    std::optional<bool> fallingEdge;
    std::optional<bool> pulseHeight;
};

struct FitPlan {
    int components = 1;
    std::optional<double> fromUs;
    std::optional<double> toUs;
    // The steps fitted together, every τ shared and each step with its own
    // amplitudes and offset; else each step on its own.
    bool together = false;
};

// How long a series waits for its instrument when it loses it, unless the
// plan says.
inline constexpr double kDefaultReconnectS = 600.0;

struct SeriesPlan {
    std::string name;
    std::string base;  // a settings or document file; empty: the window's form or the profile
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    PlanOptions options;
    std::vector<PlanStep> steps;
    std::vector<double> readoutsUs;
    std::optional<FitPlan> fit;
    // How long (s) the series waits for its instrument when it loses it; 0:
    // the loss ends the series. Unset: kDefaultReconnectS.
    std::optional<double> reconnectS = std::nullopt;
};

// The options with the plan's choices over the given ones.
RunOptions ApplyPlanOptions(const PlanOptions& plan, RunOptions given);

// The names of the modes in a plan, as wqdtool measure --mode takes them;
// nothing for another name or mode.
std::optional<int> ModeOfName(const std::string& name);
const char* NameOfMode(int mode);
