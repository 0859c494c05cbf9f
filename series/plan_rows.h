#pragma once
// A plan's steps as the rows of a table the user edits, each cell a line of
// text: the kind of step, its label, its settings as "name=value" pairs
// ("m_nAverages=4, m_nRepetition=10"), a ladder's field, ends, count and
// spacing, a repeat's count and interval, and the darkness before it. A row
// turns back into a step when its cells read; what the step means is then
// checked as a plan file's steps are (plan_json.h).

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "series/series_plan.h"

enum class PlanRowKind { Run, Ladder, Repeat };

// The cells of a row, by column.
struct PlanRow {
    PlanRowKind kind = PlanRowKind::Run;
    std::string label;
    std::string settings;
    std::string field;
    std::string from;
    std::string to;
    std::string count;
    std::string spacing;  // "linear" or "log"
    std::string everyS;
    std::string waitS;
    // A repeat's until, kept as the plan had it (no cell; Count is its
    // max_repeats).
    std::optional<UntilPlan> until;
};

// The columns' titles, in the order of PlanRowCells.
std::vector<std::string> PlanRowTitles();
std::vector<std::string> PlanRowCells(const PlanRow& row);
// The row of cells (as many as PlanRowTitles; the kind's title first).
PlanRow PlanRowOfCells(const std::vector<std::string>& cells);
// "Run", "Ladder", "Repeat"
const char* PlanRowKindName(PlanRowKind kind);

// A new row of the kind, with values to start from.
PlanRow NewPlanRow(PlanRowKind kind);
PlanRow PlanRowOfStep(const PlanStep& step);

struct StepOfRow {
    PlanStep step;
    std::string error;  // "Row 2 (From): Please enter a number."
};
// rowNumber counts from 1 and names the row in messages.
StepOfRow PlanStepOfRow(const PlanRow& row, int rowNumber);

// Settings as "name=value" pairs and back; the error names the pair that
// does not read ("m_nAverages4: write name=value.", an unknown name).
std::string SettingsText(const nlohmann::ordered_json& settings);
struct SettingsReading {
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    std::string error;
};
SettingsReading ReadSettingsText(const std::string& text);

// Times as "100, 1000" and back.
std::string TimesText(const std::vector<double>& times);
// Nothing when a time does not read as a number.
std::optional<std::vector<double>> ReadTimesText(const std::string& text);
// A number of a cell in the "C" locale; nothing for anything else.
std::optional<double> ReadNumberText(const std::string& text);
