/*
 * Reads, writes, words and checks a run's fields through the rows of kRunFields, with double as
 * the common type for int, double and bool members. ReadFrom and WriteTo visit a row's pair of
 * member pointers and MemberIn picks the one for the record type at hand, so the same row serves a
 * document and RunValues. Copying between the two pairs a Read with a Write for each row; the
 * limits are a separate step, which callers take through Check or FirstFieldOutOfLimits.
 */
#include "record/run_fields.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <type_traits>

#include "framework/ddx.h"
#include "framework/host.h"
#include "record/number_text.h"

namespace {

// A number of a field as a window writes it.
constexpr int kValueDigits = 12;

// Halves go away from zero, and the clamp comes before the cast because casting a double outside
// int's range is undefined: 2.5 gives 3, -2.5 gives -3, 1e12 gives 2147483647.
int RoundedToInt(double value) {
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::round(value), kLowest, kHighest));
}

template <class T>
T Held(double value) {
    if constexpr (std::is_same_v<T, int>) {
        return RoundedToInt(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value != 0.0;
    } else {
        return value;
    }
}

// The field's member of a record or of values: RunValues or CWQDDoc.
template <class Record, class T>
T Record::*MemberIn(const RunFieldMembers<T>& members) {
    if constexpr (std::is_same_v<Record, RunValues>) {
        return members.values;
    } else {
        return members.record;
    }
}

template <class Record>
double ReadFrom(const RunField& field, const Record& record) {
    return std::visit(
        [&](const auto& members) { return static_cast<double>(record.*MemberIn<Record>(members)); },
        field.member);
}

template <class Record>
void WriteTo(const RunField& field, Record& record, double value) {
    std::visit(
        [&](const auto& members) {
            // A reference, so that the assignment reaches the record itself; its type without the
            // reference selects the conversion in Held.
            auto& held = record.*MemberIn<Record>(members);
            held = Held<std::remove_reference_t<decltype(held)>>(value);
        },
        field.member);
}

}  // namespace

double RunField::Read(const CWQDDoc& doc) const {
    return ReadFrom(*this, doc);
}

double RunField::Read(const RunValues& values) const {
    return ReadFrom(*this, values);
}

void RunField::Write(CWQDDoc& doc, double value) const {
    WriteTo(*this, doc, value);
}

void RunField::Write(RunValues& values, double value) const {
    WriteTo(*this, values, value);
}

const char* RunField::AsciiUnit() const {
    // The string_view makes this a comparison of text; two char pointers would compare addresses.
    return std::string_view(unit) == "µs" ? "us" : unit;
}

std::string RunField::LabelWithUnit() const {
    return *unit ? std::string(label) + " [" + unit + "]" : std::string(label);
}

std::string RunField::ValueText(double value, bool withUnit) const {
    std::string text = IsFlag()      ? (value != 0 ? "true" : "false")
                       : IsInteger() ? std::to_string(RoundedToInt(value))
                                     : FormatSignificant(value, kValueDigits);
    return withUnit && *unit ? text + " " + unit : text;
}

std::string RunField::Check(double value) const {
    switch (Kind()) {
        case RunFieldKind::Integer:
            // The finite test is needed because an infinity equals its own floor. 2.5 is refused
            // here, as its floor is 2.
            if (!std::isfinite(value) || value != std::floor(value)) {
                return kMsgEnterInteger;
            }
            // Both limits are allowed values: for the averages, 1 and 10 pass while 0 and 11 get
            // the message.
            if (value < minimum || value > maximum) {
                return AfxFormatString2(kMsgEnterIntegerBetween, std::to_string(minimum),
                                        std::to_string(maximum));
            }
            return "";
        case RunFieldKind::Number:
            return std::isfinite(value) ? "" : kMsgEnterNumber;
        case RunFieldKind::Flag:
            // Stricter than Write, which would take 2 as true.
            return value == 0.0 || value == 1.0 ? "" : kMsgEnterFlag;
    }
    return "";
}

const RunField* FindRunField(std::string_view name) {
    for (const RunField& field : kRunFields) {
        if (name == field.name || name == field.plainName) {
            return &field;
        }
    }
    return nullptr;
}

const RunField* FindRunFieldByLabel(std::string_view label) {
    const auto same = [](std::string_view a, std::string_view b) {
        // With both ends given, texts of different length are unequal, so the beginning of a label
        // does not match.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // tolower is undefined for negative values other than EOF, and a plain char may be
            // negative for the bytes of "µ".
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    };
    for (const RunField& field : kRunFields) {
        if (same(label, field.label) || same(label, field.LabelWithUnit())) {
            return &field;
        }
    }
    return nullptr;
}

RunValues RunValuesOf(const CWQDDoc& doc) {
    RunValues values;
    for (const RunField& field : kRunFields) {
        // A double holds every 32-bit int exactly, so the way through it changes no integer field.
        field.Write(values, field.Read(doc));
    }
    return values;
}

void ApplyRunValues(const RunValues& values, CWQDDoc& doc) {
    for (const RunField& field : kRunFields) {
        field.Write(doc, field.Read(values));
    }
}

std::optional<RunFieldProblem> FirstFieldOutOfLimits(const RunValues& values) {
    for (const RunField& field : kRunFields) {
        if (std::string message = field.Check(field.Read(values)); !message.empty()) {
            // The pointer stays valid after the return, as the rows live as long as the program.
            return RunFieldProblem{&field, std::move(message)};
        }
    }
    return std::nullopt;
}
