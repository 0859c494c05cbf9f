#pragma once
// The run's fields: every value of the record that a run is programmed and
// its read-outs are converted with, one row each. A row holds the record's
// name (m_nPulses: the name the files, the plans and `wqdtool info` use), a
// plain name and unit for people and other programs ("samples",
// "actinic_amplitude" in mA), the label a window shows it by ("Actinic
// amplitude", with its unit "Actinic amplitude [mA]"), the record's member and the limits the form
// or the setup dialogs hold the value to, with their messages. The form, a series' steps, the
// profile, the tools, the NeXus export and the Python module read, write and check the fields
// through this table rather than each by its own list.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "dialogs/timing_dlg.h"
#include "record/wqddoc.h"

// The run's values apart from a document (a window's form over its record, a
// series step), under the record's own names.
struct RunValues {
    int m_nActinicAmplitude = 0;
    int m_nActinicDuration = 0;
    int m_nProbeAmplitude = 0;
    int m_nProbeDuration = 0;
    int m_nPulses = 0;
    int m_nSeparationMin = 0;
    int m_nSeparationMax = 0;
    int m_nAverages = 0;
    int m_nRepetition = 0;
    double m_dScale = 1.0;
    double m_dOffset = 0.0;
    int m_nIntegrationGain = 0;
    double m_dAdcTime = 5.0;
    bool m_bAdcSampleLock = true;
    int m_nPreampGain = 0;

    friend bool operator==(const RunValues&, const RunValues&) = default;
};

enum class RunFieldKind { Integer, Number, Flag };

// A field's member in the values and in the record.
template <class T>
struct RunFieldMembers {
    T RunValues::*values;
    T CWQDDoc::*record;
};

struct RunField {
    const char* name;       // the record's: "m_nPulses"
    const char* plainName;  // "samples"
    const char* label;      // "Samples", "Actinic amplitude": a window's words
    const char* unit;       // "mA", "µs", "s"; "" for none
    std::variant<RunFieldMembers<int>, RunFieldMembers<double>, RunFieldMembers<bool>> member;
    int minimum = 0;  // integers only
    int maximum = 0;

    RunFieldKind Kind() const { return static_cast<RunFieldKind>(member.index()); }
    // The unit as files for other programs write it, in ASCII ("us" for µs):
    // NeXus files, the Python module.
    const char* AsciiUnit() const;
    // visit(the record's member of the field: int, double or bool CWQDDoc::*).
    template <class Visit>
    decltype(auto) VisitRecordMember(Visit&& visit) const {
        return std::visit([&](const auto& members) { return visit(members.record); }, member);
    }
    bool IsInteger() const { return Kind() == RunFieldKind::Integer; }
    // The label with the unit: "Actinic amplitude [mA]", "Samples".
    std::string LabelWithUnit() const;
    // A value of the field with its unit: "250 mA", "40", "true"; or without.
    std::string ValueText(double value, bool withUnit = true) const;
    bool IsFlag() const { return Kind() == RunFieldKind::Flag; }

    // The field's value as a number (a flag is 0 or 1).
    double Read(const CWQDDoc& doc) const;
    double Read(const RunValues& values) const;
    // Sets the field to value as it holds it: an integer rounded to the
    // nearest (within the int range), a flag true unless 0. The limits are
    // not tested here (Check).
    void Write(CWQDDoc& doc, double value) const;
    void Write(RunValues& values, double value) const;
    // "" when value is one the field may hold, else the message the form or
    // the dialog gives: "Please enter an integer.", "Please enter an integer
    // between 1 and 10.", "Please enter a number.", "Please enter true or
    // false.".
    std::string Check(double value) const;
};

// The message for a flag that is neither true nor false.
inline constexpr const char* kMsgEnterFlag = "Please enter true or false.";

namespace run_fields_detail {

constexpr RunField Integer(const char* name, const char* plainName, const char* label,
                           const char* unit, int RunValues::*values, int CWQDDoc::*record,
                           int minimum, int maximum) {
    return {name, plainName, label, unit, RunFieldMembers<int>{values, record}, minimum, maximum};
}

template <class T>
constexpr RunField Value(const char* name, const char* plainName, const char* label,
                         const char* unit, T RunValues::*values, T CWQDDoc::*record) {
    return {name, plainName, label, unit, RunFieldMembers<T>{values, record}};
}

}  // namespace run_fields_detail

// In the order of the record's settings block, the preamplifier gain (which
// the block lacks) last: the order in which plans list them. The first nine
// are the form's, in the order of its data exchange, with its limits.
inline constexpr std::array<RunField, 15> kRunFields = [] {
    using namespace run_fields_detail;
    return std::array<RunField, 15>{{
        Integer("m_nActinicAmplitude", "actinic_amplitude", "Actinic amplitude", "mA",
                &RunValues::m_nActinicAmplitude, &CWQDDoc::m_nActinicAmplitude, 0, 1250),
        Integer("m_nActinicDuration", "actinic_duration", "Actinic duration", "µs",
                &RunValues::m_nActinicDuration, &CWQDDoc::m_nActinicDuration, 1, 1000),
        Integer("m_nProbeAmplitude", "probe_amplitude", "Probe amplitude", "mA",
                &RunValues::m_nProbeAmplitude, &CWQDDoc::m_nProbeAmplitude, 0, 1000),
        Integer("m_nProbeDuration", "probe_duration", "Probe duration", "µs",
                &RunValues::m_nProbeDuration, &CWQDDoc::m_nProbeDuration, 1, 100),
        Integer("m_nPulses", "samples", "Samples", "", &RunValues::m_nPulses, &CWQDDoc::m_nPulses,
                2, 250),
        Integer("m_nSeparationMin", "separation_min", "Shortest separation", "µs",
                &RunValues::m_nSeparationMin, &CWQDDoc::m_nSeparationMin, 3, 1000000),
        Integer("m_nSeparationMax", "separation_max", "Longest separation", "µs",
                &RunValues::m_nSeparationMax, &CWQDDoc::m_nSeparationMax, 3, 10000000),
        Integer("m_nAverages", "averages", "Averages", "", &RunValues::m_nAverages,
                &CWQDDoc::m_nAverages, 1, 10),
        Integer("m_nRepetition", "period", "Period", "s", &RunValues::m_nRepetition,
                &CWQDDoc::m_nRepetition, 1, 1000),
        Value("m_dScale", "scale", "Scale", "", &RunValues::m_dScale, &CWQDDoc::m_dScale),
        Value("m_dOffset", "offset", "Offset", "", &RunValues::m_dOffset, &CWQDDoc::m_dOffset),
        // The gains are chosen from the timing dialog's lists, by position.
        Integer("m_nIntegrationGain", "integration_gain", "Integration gain", "",
                &RunValues::m_nIntegrationGain, &CWQDDoc::m_nIntegrationGain, 0,
                kGainIndexCount - 1),
        Value("m_dAdcTime", "adc_time", "A/D sample time", "µs", &RunValues::m_dAdcTime,
              &CWQDDoc::m_dAdcTime),
        Value("m_bAdcSampleLock", "adc_sample_lock", "A/D sample locked to the pulse", "",
              &RunValues::m_bAdcSampleLock, &CWQDDoc::m_bAdcSampleLock),
        Integer("m_nPreampGain", "preamp_gain", "Preamplifier gain", "", &RunValues::m_nPreampGain,
                &CWQDDoc::m_nPreampGain, 0, kGainIndexCount - 1),
    }};
}();

inline std::span<const RunField> RunFields() {
    return kRunFields;
}

// The field of that name, the record's or the plain one; null for any other.
const RunField* FindRunField(std::string_view name);

// The field a window names so, with its unit or without ("Actinic amplitude
// [mA]", "actinic amplitude"; letters in any case); null for any other.
const RunField* FindRunFieldByLabel(std::string_view label);

// The field whose record member is member; null for a member not in the table.
constexpr const RunField* RunFieldOf(int CWQDDoc::*member) {
    for (const RunField& field : kRunFields) {
        if (const auto* integer = std::get_if<RunFieldMembers<int>>(&field.member);
            integer && integer->record == member) {
            return &field;
        }
    }
    return nullptr;
}

// The record's values of the fields, and the values into the record.
RunValues RunValuesOf(const CWQDDoc& doc);
void ApplyRunValues(const RunValues& values, CWQDDoc& doc);

// The first field, in the table's order, whose value it may not hold, with
// the field's message; nothing when every value may be held.
struct RunFieldProblem {
    const RunField* field;
    std::string message;
};
std::optional<RunFieldProblem> FirstFieldOutOfLimits(const RunValues& values);
