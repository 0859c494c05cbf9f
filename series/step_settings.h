#pragma once
// The settings of one step of a series: every value of the record that a run
// is programmed and converted with, under the record's own field names (as
// `wqdtool info` and the JSON export print them). A plan sets them by name;
// each is checked against the limits the form or the setup dialogs hold it
// to, with their own messages.

#include <optional>
#include <span>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "acquisition/run_values.h"

class CWQDDoc;

struct StepSettings : RunValues {
    // The document's values of these fields.
    static StepSettings Of(const CWQDDoc& doc);
    // Writes them into the document's fields of the same names.
    void ApplyTo(CWQDDoc& doc) const;
};

// A field's member in StepSettings and in the record.
template <class T>
struct FieldMembers {
    T RunValues::*step;
    T CWQDDoc::*doc;
};

// One named field: its members, its kind and, for integers, its limits.
struct SettingField {
    const char* name;
    std::variant<FieldMembers<int>, FieldMembers<double>, FieldMembers<bool>> member;
    int minimum = 0;  // integers only
    int maximum = 0;

    bool IsInteger() const { return std::holds_alternative<FieldMembers<int>>(member); }
    bool IsFlag() const { return std::holds_alternative<FieldMembers<bool>>(member); }
};

// Every field a plan may set, in the record's order.
std::span<const SettingField> SettingFields();
// The field of that name; null for any other name.
const SettingField* FindSettingField(const std::string& name);
// Fields of the record that a run writes and a plan therefore may not set.
bool IsMeasuredField(const std::string& name);

// A field's value as JSON (integer, number or boolean).
nlohmann::ordered_json FieldValue(const StepSettings& settings, const SettingField& field);
// Takes a JSON value into the field. On a value of the wrong kind the field is
// unchanged and the result is the form's message ("Please enter an
// integer.", "Please enter a number.", "Please enter true or false.").
std::string SetFieldValue(StepSettings& settings, const SettingField& field,
                          const nlohmann::json& value);
// Sets a numeric field to value, rounded to the nearest integer for an
// integer field (held within the int range; the limits are checked apart).
void SetFieldNumber(StepSettings& settings, const SettingField& field, double value);
// The field's value as a number (a flag is 0 or 1).
double FieldNumber(const StepSettings& settings, const SettingField& field);

// The first field outside its limits, with the form's message ("Please enter
// an integer between 0 and 1250."); nothing when all are within.
struct FieldProblem {
    const SettingField* field;
    std::string message;
};
std::optional<FieldProblem> FirstFieldOutOfLimits(const StepSettings& settings);
