#pragma once
// The settings of one step of a series: every field of the run (the table of
// record/run_fields.h), under the record's own field names (as `wqdtool info`
// and the JSON export print them). A plan sets them by name as JSON values;
// each is checked against the limits the form or the setup dialogs hold it
// to, with their own messages.

#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "acquisition/run_values.h"
#include "record/run_fields.h"

class CWQDDoc;

struct StepSettings : RunValues {
    // The document's values of these fields.
    static StepSettings Of(const CWQDDoc& doc) { return {RunValuesOf(doc)}; }
    // Writes them into the document's fields of the same names.
    void ApplyTo(CWQDDoc& doc) const { ApplyRunValues(*this, doc); }
};

// A field a plan may set: any of the run's.
using SettingField = RunField;
inline std::span<const SettingField> SettingFields() {
    return RunFields();
}
// The field of that record name (a plan names fields as the record does);
// null for any other name.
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
