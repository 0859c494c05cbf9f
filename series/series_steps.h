#pragma once
// A plan resolved into the runs it makes: every step with all its settings,
// the darkness before it, its place in a repeat, and the value of the field
// its ladder steps. Resolving checks what only the resolved values tell:
// each step's settings within the limits of the form (with the form's
// message, prefixed by the step: "Step 3 (m_nActinicAmplitude): Please enter
// an integer between 0 and 1250."), a ladder whose rounded values repeat,
// and readout times outside a step's time axis.

#include <optional>
#include <string>
#include <vector>

#include "series/series_plan.h"
#include "series/step_settings.h"

struct SeriesStep {
    int number = 0;  // from 1
    std::string label;
    StepSettings settings;
    double waitS = 0.0;  // darkness before the step

    // A run of a repeat: its index (from 0) among the repeat's runs, which
    // start everyS apart.
    struct RepeatPlace {
        int index = 0;
        int count = 0;
        double everyS = 0.0;
        friend bool operator==(const RepeatPlace&, const RepeatPlace&) = default;
    };
    std::optional<RepeatPlace> repeat;
    // A run of a ladder: the field it steps and this run's value of it.
    std::string variedField;
    double variedValue = 0.0;

    // The step's document in the series' folder: NAME-001.wqd, three digits
    // or as many as the number needs.
    std::string FileName(const std::string& seriesName) const;

    friend bool operator==(const SeriesStep&, const SeriesStep&) = default;
};

struct ResolvedSeries {
    std::string name;
    RunOptions options;
    StepSettings base;  // the settings the steps started from, before the plan's
    std::vector<SeriesStep> steps;
    std::vector<double> readoutsUs;
    std::optional<FitPlan> fit;

    // The fields the steps' ladders vary, in the order they first appear.
    std::vector<std::string> VariedFields() const;
};

struct Resolution {
    ResolvedSeries series;
    std::string error;  // empty when the plan resolved
};

// Resolves plan over the base settings with the options given where the plan
// leaves them unset.
Resolution ResolvePlan(const SeriesPlan& plan, const StepSettings& base, const RunOptions& given);

// The ladder's values from its from to its to, linearly or logarithmically spaced.
std::vector<double> LadderValues(const LadderPlan& ladder);
