#include "series/plan_rows.h"

#include <charconv>
#include <cmath>

#include "framework/ddx.h"
#include "record/number_text.h"
#include "series/step_settings.h"

namespace {

constexpr int kCellDigits = 12;

const std::vector<std::string> kTitles{"Kind", "Label", "Settings", "Field",     "From",
                                       "To",   "Count", "Spacing",  "Every [s]", "Wait [s]"};

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Number(double value) {
    return FormatSignificant(value, kCellDigits);
}

// Splits at commas and semicolons.
std::vector<std::string> Items(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    for (char c : text) {
        if (c == ',' || c == ';') {
            items.push_back(Trimmed(item));
            item.clear();
        } else {
            item += c;
        }
    }
    items.push_back(Trimmed(item));
    if (items.size() == 1 && items.front().empty()) {
        items.clear();
    }
    return items;
}

}  // namespace

std::optional<nlohmann::ordered_json> SettingValueOfText(const std::string& text) {
    if (text == "true" || text == "false") {
        return nlohmann::ordered_json(text == "true");
    }
    long long whole = 0;
    const char* end = text.data() + text.size();
    if (auto [next, error] = std::from_chars(text.data(), end, whole);
        error == std::errc() && next == end) {
        return nlohmann::ordered_json(whole);
    }
    if (const std::optional<double> number = ReadNumberText(text)) {
        return nlohmann::ordered_json(*number);
    }
    return std::nullopt;
}

std::string SettingValueText(const nlohmann::ordered_json& value) {
    return value.is_number_float() ? Number(value.get<double>()) : value.dump();
}

const SettingField* FindSettingFieldByName(const std::string& name) {
    if (const SettingField* field = FindSettingField(name)) {
        return field;
    }
    return FindRunFieldByLabel(name);
}

std::vector<std::string> PlanRowTitles() {
    return kTitles;
}

const char* PlanRowKindName(PlanRowKind kind) {
    switch (kind) {
        case PlanRowKind::Ladder:
            return "Ladder";
        case PlanRowKind::Repeat:
            return "Repeat";
        case PlanRowKind::Run:
            break;
    }
    return "Run";
}

std::vector<std::string> PlanRowCells(const PlanRow& row) {
    return {PlanRowKindName(row.kind),
            row.label,
            row.settings,
            row.field,
            row.from,
            row.to,
            row.count,
            row.spacing,
            row.everyS,
            row.waitS};
}

PlanRow PlanRowOfCells(const std::vector<std::string>& cells) {
    std::vector<std::string> c = cells;
    c.resize(kTitles.size());
    PlanRow row;
    row.kind = c[0] == "Ladder"   ? PlanRowKind::Ladder
               : c[0] == "Repeat" ? PlanRowKind::Repeat
                                  : PlanRowKind::Run;
    row.label = c[1];
    row.settings = c[2];
    row.field = c[3];
    row.from = c[4];
    row.to = c[5];
    row.count = c[6];
    row.spacing = c[7];
    row.everyS = c[8];
    row.waitS = c[9];
    return row;
}

PlanRow NewPlanRow(PlanRowKind kind) {
    PlanRow row;
    row.kind = kind;
    if (kind == PlanRowKind::Ladder) {
        row.field = "m_nActinicAmplitude";
        row.from = "100";
        row.to = "1000";
        row.count = "5";
        row.spacing = "linear";
    } else if (kind == PlanRowKind::Repeat) {
        row.count = "3";
        row.everyS = "60";
    }
    return row;
}

PlanRow PlanRowOfStep(const PlanStep& step) {
    PlanRow row;
    row.label = step.label;
    row.settings = SettingsText(step.settings);
    if (step.waitS > 0) {
        row.waitS = Number(step.waitS);
    }
    if (step.ladder) {
        row.kind = PlanRowKind::Ladder;
        row.field = step.ladder->field;
        row.from = Number(step.ladder->from);
        row.to = Number(step.ladder->to);
        row.count = std::to_string(step.ladder->count);
        row.spacing = step.ladder->spacing == LadderSpacing::Log ? "log" : "linear";
    } else if (step.repeat) {
        row.kind = PlanRowKind::Repeat;
        row.count = std::to_string(step.repeat->count);
        row.everyS = Number(step.repeat->everyS);
        row.until = step.until;
    }
    return row;
}

StepOfRow PlanStepOfRow(const PlanRow& row, int rowNumber) {
    StepOfRow result;
    PlanStep& step = result.step;
    const std::string name = "Row " + std::to_string(rowNumber);
    auto number = [&](const std::string& text, const char* title, double& value) {
        const std::optional<double> read = ReadNumberText(text);
        if (!read) {
            result.error = name + " (" + title + "): " + kMsgEnterNumber;
            return false;
        }
        value = *read;
        return true;
    };
    auto whole = [&](const std::string& text, const char* title, int& value) {
        const std::optional<double> read = ReadNumberText(text);
        if (!read || *read != std::floor(*read) || std::abs(*read) > 1e9) {
            result.error = name + " (" + title + "): " + kMsgEnterInteger;
            return false;
        }
        value = static_cast<int>(*read);
        return true;
    };
    step.label = Trimmed(row.label);
    SettingsReading settings = ReadSettingsText(row.settings);
    if (!settings.error.empty()) {
        result.error = name + " (Settings): " + settings.error;
        return result;
    }
    step.settings = std::move(settings.settings);
    if (!Trimmed(row.waitS).empty() && !number(row.waitS, "Wait [s]", step.waitS)) {
        return result;
    }
    if (row.kind == PlanRowKind::Ladder) {
        LadderPlan& ladder = step.ladder.emplace();
        ladder.field = Trimmed(row.field);
        ladder.spacing = Trimmed(row.spacing) == "log" ? LadderSpacing::Log : LadderSpacing::Linear;
        if (!number(row.from, "From", ladder.from) || !number(row.to, "To", ladder.to) ||
            !whole(row.count, "Count", ladder.count)) {
            return result;
        }
    } else if (row.kind == PlanRowKind::Repeat) {
        RepeatPlan& repeat = step.repeat.emplace();
        if (!whole(row.count, "Count", repeat.count) ||
            !number(row.everyS, "Every [s]", repeat.everyS)) {
            return result;
        }
        step.until = row.until;
        if (step.until) {
            step.until->maxRepeats = repeat.count;
        }
    }
    return result;
}

std::string SettingsText(const nlohmann::ordered_json& settings) {
    std::string text;
    for (const auto& [key, value] : settings.items()) {
        const SettingField* field = FindSettingField(key);
        text += (text.empty() ? "" : ", ") + (field ? field->LabelWithUnit() : key) + "=" +
                SettingValueText(value);
    }
    return text;
}

SettingsReading ReadSettingsText(const std::string& text) {
    SettingsReading reading;
    for (const std::string& item : Items(text)) {
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos) {
            reading.error = "\"" + item + "\": write field=value.";
            return reading;
        }
        const std::string name = Trimmed(item.substr(0, equals));
        const SettingField* field = FindSettingFieldByName(name);
        if (!field) {
            reading.error = "\"" + name + "\" is not a setting.";
            return reading;
        }
        const std::optional<nlohmann::ordered_json> value =
            SettingValueOfText(Trimmed(item.substr(equals + 1)));
        if (!value) {
            reading.error = name + ": " + kMsgEnterNumber;
            return reading;
        }
        reading.settings[field->name] = *value;
    }
    return reading;
}

std::string TimesText(const std::vector<double>& times) {
    std::string text;
    for (double time : times) {
        text += (text.empty() ? "" : ", ") + Number(time);
    }
    return text;
}

std::optional<std::vector<double>> ReadTimesText(const std::string& text) {
    std::vector<double> times;
    for (const std::string& item : Items(text)) {
        const std::optional<double> time = ReadNumberText(item);
        if (!time) {
            return std::nullopt;
        }
        times.push_back(*time);
    }
    return times;
}

std::optional<double> ReadNumberText(const std::string& text) {
    const std::string trimmed = Trimmed(text);
    double value = 0.0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [next, error] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || error != std::errc() || next != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}
