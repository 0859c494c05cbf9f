#include "series/step_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

#include "framework/ddx.h"
#include "framework/host.h"
#include "record/form_limits.h"
#include "record/wqddoc.h"

namespace {

constexpr const char* kMsgEnterFlag = "Please enter true or false.";

// The gains are chosen from two entries of a list: index 0 or 1.
constexpr int kLastGainIndex = 1;

template <class T>
constexpr FieldMembers<T> Members(T RunValues::*step, T CWQDDoc::*doc) {
    return {step, doc};
}

// A form field with the form's limits.
constexpr SettingField FormField(const char* name, int RunValues::*step, int CWQDDoc::*doc) {
    const FormLimits* limits = FormLimitsOf(doc);
    return {name, Members(step, doc), limits->minimum, limits->maximum};
}

constexpr std::array<SettingField, 15> kFields{{
    FormField("m_nActinicAmplitude", &StepSettings::m_nActinicAmplitude,
              &CWQDDoc::m_nActinicAmplitude),
    FormField("m_nActinicDuration", &StepSettings::m_nActinicDuration,
              &CWQDDoc::m_nActinicDuration),
    FormField("m_nProbeAmplitude", &StepSettings::m_nProbeAmplitude, &CWQDDoc::m_nProbeAmplitude),
    FormField("m_nProbeDuration", &StepSettings::m_nProbeDuration, &CWQDDoc::m_nProbeDuration),
    FormField("m_nPulses", &StepSettings::m_nPulses, &CWQDDoc::m_nPulses),
    FormField("m_nSeparationMin", &StepSettings::m_nSeparationMin, &CWQDDoc::m_nSeparationMin),
    FormField("m_nSeparationMax", &StepSettings::m_nSeparationMax, &CWQDDoc::m_nSeparationMax),
    FormField("m_nAverages", &StepSettings::m_nAverages, &CWQDDoc::m_nAverages),
    FormField("m_nRepetition", &StepSettings::m_nRepetition, &CWQDDoc::m_nRepetition),
    {"m_dScale", Members(&StepSettings::m_dScale, &CWQDDoc::m_dScale)},
    {"m_dOffset", Members(&StepSettings::m_dOffset, &CWQDDoc::m_dOffset)},
    {"m_nIntegrationGain", Members(&StepSettings::m_nIntegrationGain, &CWQDDoc::m_nIntegrationGain),
     0, kLastGainIndex},
    {"m_dAdcTime", Members(&StepSettings::m_dAdcTime, &CWQDDoc::m_dAdcTime)},
    {"m_bAdcSampleLock", Members(&StepSettings::m_bAdcSampleLock, &CWQDDoc::m_bAdcSampleLock)},
    {"m_nPreampGain", Members(&StepSettings::m_nPreampGain, &CWQDDoc::m_nPreampGain), 0,
     kLastGainIndex},
}};

int ClampToInt(double value) {
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, kLowest, kHighest));
}

}  // namespace

StepSettings StepSettings::Of(const CWQDDoc& doc) {
    StepSettings settings;
    for (const SettingField& field : kFields) {
        std::visit([&](auto members) { settings.*members.step = doc.*members.doc; }, field.member);
    }
    return settings;
}

void StepSettings::ApplyTo(CWQDDoc& doc) const {
    for (const SettingField& field : kFields) {
        std::visit([&](auto members) { doc.*members.doc = this->*members.step; }, field.member);
    }
}

std::span<const SettingField> SettingFields() {
    return kFields;
}

const SettingField* FindSettingField(const std::string& name) {
    for (const SettingField& field : kFields) {
        if (name == field.name) {
            return &field;
        }
    }
    return nullptr;
}

bool IsMeasuredField(const std::string& name) {
    return name == "m_nAveragesDone" || name == "m_nPoints";
}

nlohmann::ordered_json FieldValue(const StepSettings& settings, const SettingField& field) {
    return std::visit([&](auto members) { return nlohmann::ordered_json(settings.*members.step); },
                      field.member);
}

std::string SetFieldValue(StepSettings& settings, const SettingField& field,
                          const nlohmann::json& value) {
    if (const auto* flag = std::get_if<FieldMembers<bool>>(&field.member)) {
        if (!value.is_boolean()) {
            return kMsgEnterFlag;
        }
        settings.*flag->step = value.get<bool>();
        return "";
    }
    if (!value.is_number()) {
        return field.IsInteger() ? kMsgEnterInteger : kMsgEnterNumber;
    }
    const double number = value.get<double>();
    if (field.IsInteger() && !value.is_number_integer() && number != std::floor(number)) {
        return kMsgEnterInteger;
    }
    SetFieldNumber(settings, field, number);
    return "";
}

void SetFieldNumber(StepSettings& settings, const SettingField& field, double value) {
    std::visit(
        [&](auto members) {
            using T = std::remove_reference_t<decltype(settings.*members.step)>;
            if constexpr (std::is_same_v<T, int>) {
                settings.*members.step = ClampToInt(std::round(value));
            } else if constexpr (std::is_same_v<T, double>) {
                settings.*members.step = value;
            } else {
                settings.*members.step = value != 0.0;
            }
        },
        field.member);
}

double FieldNumber(const StepSettings& settings, const SettingField& field) {
    return std::visit([&](auto members) { return static_cast<double>(settings.*members.step); },
                      field.member);
}

std::optional<FieldProblem> FirstFieldOutOfLimits(const StepSettings& settings) {
    for (const SettingField& field : kFields) {
        if (const auto* integer = std::get_if<FieldMembers<int>>(&field.member)) {
            const int value = settings.*integer->step;
            if (value < field.minimum || value > field.maximum) {
                return FieldProblem{
                    &field, AfxFormatString2(kMsgEnterIntegerBetween, std::to_string(field.minimum),
                                             std::to_string(field.maximum))};
            }
        } else if (const auto* number = std::get_if<FieldMembers<double>>(&field.member);
                   number && !std::isfinite(settings.*number->step)) {
            return FieldProblem{&field, kMsgEnterNumber};
        }
    }
    return std::nullopt;
}
