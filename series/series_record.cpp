/*
 * Writes the record of a series as JSON and reads it back. Reading takes only the plan and the
 * base settings from the text, resolves the steps again, builds the record anew and compares it
 * with what was read. Anything added to the written record must therefore follow from the plan and
 * the base settings, or be read back too; otherwise ReadSeriesRecord refuses the records that hold
 * it.
 */
#include "series/series_record.h"

#include "series/located_json.h"
#include "series/plan_json.h"

namespace {

constexpr const char* kMsgNotThisSeries = "its steps are not those of its plan.";

// Goes through the same list of fields as ReadBaseSettings, so a field added to that list is both
// written and required: a record written without it is then refused.
nlohmann::ordered_json SettingsJson(const StepSettings& settings) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const SettingField& field : SettingFields()) {
        json[field.name] = FieldValue(settings, field);
    }
    return json;
}

nlohmann::ordered_json StepJson(const std::string& seriesName, const SeriesStep& step) {
    nlohmann::ordered_json json = {
        {"step", step.number}, {"file", step.FileName(seriesName)}, {"label", step.label}};
    if (step.waitS > 0) {
        json["wait_s"] = step.waitS;
    }
    if (step.repeat) {
        // The index counts from zero in memory and from one in the file: the first of five repeats
        // is written as index 1, count 5.
        json["repeat"] = {{"index", step.repeat->index + 1},
                          {"count", step.repeat->count},
                          {"every_s", step.repeat->everyS}};
    }
    if (!step.variedField.empty()) {
        // The inner braces make an object with one member named after the field, as in "varied":
        // {"FIELD": 2.5}.
        json["varied"] = {{step.variedField, step.variedValue}};
    }
    json["settings"] = SettingsJson(step.settings);
    return json;
}

// Every field of the settings from a JSON object; the reason when one is
// missing or of the wrong kind.
std::string ReadBaseSettings(const nlohmann::json& json, StepSettings& settings) {
    // An absent key arrives here as a null value, which is no object either, so one message covers
    // both.
    if (!json.is_object()) {
        return "\"base_settings\" is missing.";
    }
    for (const SettingField& field : SettingFields()) {
        if (!json.contains(field.name)) {
            return std::string("\"base_settings\" lacks ") + field.name + ".";
        }
        if (const std::string error = SetFieldValue(settings, field, json[field.name]);
            !error.empty()) {
            return std::string("\"base_settings\" (") + field.name + "): " + error;
        }
    }
    return "";
}

}  // namespace

SeriesPlan PlanAsRun(const SeriesPlan& plan, const ResolvedSeries& series) {
    SeriesPlan asRun = plan;
    // The settings the base file gave are in series.base and go into the record, so a later change
    // to that file does not reach a resumed series.
    asRun.base.clear();
    asRun.options.mode = series.options.mode;
    asRun.options.rateIndex = series.options.rateIndex;
    asRun.options.extTrigger = series.options.extTrigger;
    asRun.options.fallingEdge = series.options.fallingEdge;
    asRun.options.pulseHeight = series.options.pulseHeight;
    return asRun;
}

nlohmann::ordered_json SeriesRecordJson(const SeriesPlan& planAsRun, const ResolvedSeries& series) {
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    for (const SeriesStep& step : series.steps) {
        steps.push_back(StepJson(series.name, step));
    }
    return {{"plan", SeriesPlanToJson(planAsRun)},
            {"base_settings", SettingsJson(series.base)},
            {"steps", steps}};
}

std::string SeriesRecordText(const SeriesPlan& planAsRun, const ResolvedSeries& series) {
    // ordered_json keeps the keys in the order they were inserted, so the same plan and series
    // give the same text.
    return SeriesRecordJson(planAsRun, series).dump(2) + "\n";
}

SeriesRecord ReadSeriesRecord(const std::string& text) {
    SeriesRecord record;
    const LocatedJson source = ReadLocatedJson(text);
    if (!source.error.empty()) {
        record.error = source.error;
        return record;
    }
    if (!source.value.is_object() || !source.value.contains("plan")) {
        record.error = "It holds no series plan.";
        return record;
    }
    PlanReading reading = ReadSeriesPlanAt(source, "/plan");
    if (!reading.error.empty()) {
        record.error = reading.error;
        return record;
    }
    record.plan = std::move(reading.plan);
    StepSettings base;
    const nlohmann::json empty;
    record.error = ReadBaseSettings(
        source.value.contains("base_settings") ? source.value["base_settings"] : empty, base);
    if (!record.error.empty()) {
        return record;
    }
    // Default options will do, because a plan made by PlanAsRun carries its own values for all
    // five.
    Resolution resolution = ResolvePlan(record.plan, base, RunOptions{});
    if (!resolution.error.empty()) {
        record.error = resolution.error;
        return record;
    }
    record.series = std::move(resolution.series);
    // Plain json sorts its keys, so their order in the file does not count, but a changed value or
    // an extra key does. On a mismatch plan and series stay filled in; callers have to test error
    // before using them.
    if (nlohmann::json(SeriesRecordJson(record.plan, record.series)) != source.value) {
        record.error = kMsgNotThisSeries;
    }
    return record;
}
