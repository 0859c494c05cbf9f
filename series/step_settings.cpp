/*
 * Moves single settings between a step and JSON, each passing through RunField as a double.
 * SetFieldValue checks the kind of a value, not its range.
 */
#include "series/step_settings.h"

#include <cmath>

#include "framework/ddx.h"

const SettingField* FindSettingField(const std::string& name) {
    const RunField* field = FindRunField(name);
    // Only the exact record name counts, whatever else FindRunField may match.
    return field && name == field->name ? field : nullptr;
}

bool IsMeasuredField(const std::string& name) {
    return name == "m_nAveragesDone" || name == "m_nPoints";
}

nlohmann::ordered_json FieldValue(const StepSettings& settings, const SettingField& field) {
    const double value = field.Read(settings);
    switch (field.Kind()) {
        case RunFieldKind::Integer:
            return static_cast<int>(value);
        case RunFieldKind::Flag:
            return value != 0.0;
        case RunFieldKind::Number:
            break;
    }
    return value;
}

std::string SetFieldValue(StepSettings& settings, const SettingField& field,
                          const nlohmann::json& value) {
    if (field.IsFlag()) {
        if (!value.is_boolean()) {
            return kMsgEnterFlag;
        }
        field.Write(settings, value.get<bool>() ? 1.0 : 0.0);
        return "";
    }
    if (!value.is_number()) {
        return field.IsInteger() ? kMsgEnterInteger : kMsgEnterNumber;
    }
    const double number = value.get<double>();
    // A whole number written as a decimal is accepted for an integer field: 3.0 passes, 3.5 gets
    // the message and leaves the field unchanged.
    if (field.IsInteger() && !value.is_number_integer() && number != std::floor(number)) {
        return kMsgEnterInteger;
    }
    field.Write(settings, number);
    return "";
}
