/*
 * Turns a plan into the flat list of numbered steps that a series measures. ResolvePlan builds a
 * Resolver, which first fixes the options, base settings and readouts for the whole series, then
 * expands the plan's entries in order into one step, a ladder of values or a row of repeats. Each
 * step passes through the same checks before it joins the list, and the first failure ends the
 * work with a message. The functions after it read the finished list and rely on its order:
 * repeats of one entry stand next to each other.
 */
#include "series/series_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "record/number_text.h"
#include "series/step_run_plan.h"

namespace {

// A minimum width, not a limit: step 7 gets "007", step 1000 keeps its four digits. Up to 999,
// file names therefore sort in step order.
constexpr int kMinFileDigits = 3;

std::string Number(double value) {
    return FormatSignificant(value, 6);
}

std::string StepName(int number) {
    return "Step " + std::to_string(number);
}

// The settings a plan's entry gives each of its runs.
StepSettings EntrySettings(const SeriesPlan& plan, const PlanStep& entry, StepSettings settings) {
    // The plan's settings go first and the entry's second, so where both name a field the entry's
    // value wins. Fields named by neither keep the base value.
    for (const nlohmann::ordered_json* overrides : {&plan.settings, &entry.settings}) {
        for (const auto& [key, value] : overrides->items()) {
            // The reader took only fields it knows, with values of their kind.
            SetFieldValue(settings, *FindSettingField(key), value);
        }
    }
    return settings;
}

// A label "dark" with "repeat 1 of 3" becomes "dark (repeat 1 of 3)", which keeps the steps of one
// entry apart.
std::string RunLabel(const std::string& label, const std::string& generated) {
    return label.empty() ? generated : label + " (" + generated + ")";
}

class Resolver {
public:
    Resolver(const SeriesPlan& plan, const StepSettings& base, const RunOptions& given) {
        m_out.series.name = plan.name;
        m_out.series.options = ApplyPlanOptions(plan.options, given);
        m_out.series.base = base;
        m_out.series.readoutsUs = plan.readoutsUs;
        m_out.series.fit = plan.fit;
        m_out.series.reconnectS = plan.reconnectS.value_or(kDefaultReconnectS);
    }

    // On failure the result carries the error together with the steps added before it, so a caller
    // has to look at the error before using the steps.
    Resolution Resolve(const SeriesPlan& plan) {
        for (const PlanStep& entry : plan.steps) {
            const StepSettings settings = EntrySettings(plan, entry, m_out.series.base);
            if (!(entry.ladder   ? AddLadder(entry, settings)
                  : entry.repeat ? AddRepeat(entry, settings)
                                 : AddSingle(entry, settings))) {
                return m_out;
            }
        }
        return m_out;
    }

private:
    bool Fail(std::string message) {
        m_out.error = std::move(message);
        return false;
    }

    // Numbers start at 1 and run on across entries: a ladder of three after one single step gets
    // 2, 3 and 4. The number comes from the list's size, so it must be taken before the step is
    // added.
    int NextNumber() const { return static_cast<int>(m_out.series.steps.size()) + 1; }

    // Adds a step after checking its settings and readouts.
    bool Add(SeriesStep step) {
        if (const std::optional<RunFieldProblem> problem = FirstFieldOutOfLimits(step.settings)) {
            return Fail(StepName(step.number) + " (" + problem->field->name +
                        "): " + problem->message);
        }
        // The axis depends on the step's own settings as well as the series' options, so a readout
        // that fits one step can miss another; hence the check for each step.
        const std::vector<double> axis = StepTimeAxis(step.settings, m_out.series.options);
        for (double readout : m_out.series.readoutsUs) {
            // Both ends count as inside: on an axis from 1 to 500 µs a readout at 500 passes and
            // one at 600 fails. The empty test must come first, since front and back need a point.
            if (axis.empty() || readout < axis.front() || readout > axis.back()) {
                return Fail(StepName(step.number) + ": the readout at " + Number(readout) +
                            " µs lies outside its time axis (" +
                            (axis.empty()
                                 ? std::string("no points")
                                 : Number(axis.front()) + " to " + Number(axis.back()) + " µs") +
                            ").");
            }
        }
        m_out.series.steps.push_back(std::move(step));
        return true;
    }

    bool AddSingle(const PlanStep& entry, const StepSettings& settings) {
        SeriesStep step;
        step.number = NextNumber();
        step.label = entry.label.empty() ? "step " + std::to_string(step.number) : entry.label;
        step.settings = settings;
        step.waitS = entry.waitS;
        return Add(std::move(step));
    }

    bool AddLadder(const PlanStep& entry, const StepSettings& settings) {
        const LadderPlan& ladder = *entry.ladder;
        const SettingField& field = *FindSettingField(ladder.field);
        // Kept for the message below, which concerns the ladder as a whole and so names its first
        // step.
        const int first = NextNumber();
        std::optional<double> previous;
        for (double value : LadderValues(ladder)) {
            SeriesStep step;
            step.number = NextNumber();
            step.settings = settings;
            field.Write(step.settings, value);
            step.variedField = ladder.field;
            // Read back rather than taken from value, because the field may store it rounded;
            // label, varied value and duplicate check then all speak of the setting in force.
            step.variedValue = field.Read(step.settings);
            // Comparing neighbours is enough because the ladder's values run in one direction.
            // Previous is empty for the first value and then equals nothing.
            if (previous == step.variedValue) {
                return Fail(StepName(first) + ": the ladder's values of " + ladder.field +
                            " round to " + Number(step.variedValue) +
                            " twice; take fewer steps or a wider range.");
            }
            previous = step.variedValue;
            // The field by its label, the value with its unit: "Actinic amplitude 250 mA".
            step.label = RunLabel(
                entry.label, std::string(field.label) + " " + field.ValueText(step.variedValue));
            // Unlike repeats, every step of a ladder gets the entry's wait.
            step.waitS = entry.waitS;
            if (!Add(std::move(step))) {
                return false;
            }
        }
        return true;
    }

    bool AddRepeat(const PlanStep& entry, const StepSettings& settings) {
        const RepeatPlan& repeat = *entry.repeat;
        for (int i = 0; i < repeat.count; ++i) {
            SeriesStep step;
            step.number = NextNumber();
            step.settings = settings;
            step.repeat = SeriesStep::RepeatPlace{i, repeat.count, repeat.everyS};
            // Every repeat carries the end condition, and count is then only the upper bound,
            // hence "at most" in the label.
            step.until = entry.until;
            step.label = RunLabel(entry.label, "repeat " + std::to_string(i + 1) + " of " +
                                                   (entry.until ? "at most " : "") +
                                                   std::to_string(repeat.count));
            // The darkness comes before the first run; the others keep the interval.
            step.waitS = i == 0 ? entry.waitS : 0.0;
            if (!Add(std::move(step))) {
                return false;
            }
        }
        return true;
    }

    Resolution m_out;
};

}  // namespace

std::string SeriesStep::FileName(const std::string& seriesName) const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", kMinFileDigits, number);
    return seriesName + "-" + digits + ".wqd";
}

// Each field once, in the order the steps first use it; two ladders over the same field give one
// entry.
std::vector<std::string> ResolvedSeries::VariedFields() const {
    std::vector<std::string> fields;
    for (const SeriesStep& step : steps) {
        if (!step.variedField.empty() &&
            std::find(fields.begin(), fields.end(), step.variedField) == fields.end()) {
            fields.push_back(step.variedField);
        }
    }
    return fields;
}

bool ResolvedSeries::HasUntil() const {
    return std::any_of(steps.begin(), steps.end(),
                       [](const SeriesStep& step) { return step.until.has_value(); });
}

// The half-open range of step indices that belong to the same repeat entry. For index 5 at place 2
// of 4, first is 3 and the range is 3 to 7, with 7 excluded. A step that is no repeat is a range
// of its own.
std::pair<std::size_t, std::size_t> ResolvedSeries::RepeatOf(std::size_t index) const {
    const SeriesStep& step = steps[index];
    if (!step.repeat) {
        return {index, index + 1};
    }
    const std::size_t first = index - static_cast<std::size_t>(step.repeat->index);
    return {first, first + static_cast<std::size_t>(step.repeat->count)};
}

Resolution ResolvePlan(const SeriesPlan& plan, const StepSettings& base, const RunOptions& given) {
    return Resolver(plan, base, given).Resolve(plan);
}

// From 1 to 100 in three values gives 1, 10, 100 with log spacing and 1, 50.5, 100 otherwise.
// Count must be at least 2, as the fraction divides by count - 1, and log spacing needs ends of
// the same sign, neither zero.
std::vector<double> LadderValues(const LadderPlan& ladder) {
    std::vector<double> values;
    const int last = ladder.count - 1;
    for (int i = 0; i <= last; ++i) {
        const double fraction = static_cast<double>(i) / last;
        values.push_back(ladder.spacing == LadderSpacing::Log
                             ? ladder.from * std::pow(ladder.to / ladder.from, fraction)
                             : ladder.from + (ladder.to - ladder.from) * fraction);
    }
    // The ends exactly as given.
    values.front() = ladder.from;
    // Computed ends can differ from the given ones in the last digits, which could push a value at
    // a field's limit just past it.
    values.back() = ladder.to;
    return values;
}
