#pragma once
// A plan's steps as the rows of a table the user edits, each cell a line of
// text: the kind of step, its label, its settings as "field=value" pairs by
// the fields' labels ("Averages=4, Period [s]=10"), a ladder's field (by the
// record's name, which a window shows by its label), ends, count and
// spacing, a repeat's count and interval, and the darkness before it. A row
// turns back into a step when its cells read; what the step means is then
// checked as a plan file's steps are (plan_json.h).

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "series/series_plan.h"
#include "series/step_settings.h"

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

// The columns' places, as PlanRowCells gives them.
enum PlanRowColumn {
    kKindColumn,
    kLabelColumn,
    kSettingsColumn,
    kFieldColumn,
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

// Settings as "field=value" pairs, by the fields' labels with their units,
// and back; a field reads by its label (with its unit or without, in any
// case) or by the record's name, and the settings keep the record's names.
// The error names the pair that does not read ("Averages4: write
// field=value.", an unknown field).
std::string SettingsText(const nlohmann::ordered_json& settings);
struct SettingsReading {
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    std::string error;
};
SettingsReading ReadSettingsText(const std::string& text);
// A setting's value as a cell shows it, and a cell's text as a setting's
// value: true, false, an integer or a number; nothing for anything else.
std::string SettingValueText(const nlohmann::ordered_json& value);
std::optional<nlohmann::ordered_json> SettingValueOfText(const std::string& text);
// The field a settings pair or a cell names: by its label or the record's name.
const SettingField* FindSettingFieldByName(const std::string& name);

// Times as "100, 1000" and back.
std::string TimesText(const std::vector<double>& times);
// Nothing when a time does not read as a number.
std::optional<std::vector<double>> ReadTimesText(const std::string& text);
// A number of a cell in the "C" locale; nothing for anything else.
std::optional<double> ReadNumberText(const std::string& text);
