/*
 * Turns the details of a measurement into JSON and back, keeping keys it does not know.
 * ParseDetails checks the known keys through ObjectReader, fills the structures and stores the
 * whole JSON in kept. DetailsObject goes the other way: it starts from kept and sets or erases the
 * known keys over it, so what a newer program wrote survives a load and a save. The record fields
 * take their own path, as they belong to the document: DetailsJson writes them from it and
 * ApplyRecordFields puts parsed ones back.
 */
#include "record/measurement_details.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "record/wqddoc.h"

namespace {

using Json = nlohmann::ordered_json;

// A double as JSON: a number, or for what JSON has no number for the text
// "nan", "-nan", "inf" or "-inf", so that every value reads back as itself.
Json NumberJson(double value) {
    // The JSON library would write a NaN or an infinity as null, and the value would be lost. The
    // sign of a NaN has to be asked with signbit, because comparisons with a NaN are false.
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    return value;
}

// The reverse of NumberJson. Integers are accepted as doubles too, so 5 reads as 5.0; a text other
// than the four spellings, such as "Inf" or "1.5", gives nothing.
std::optional<double> NumberOf(const Json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string& text = value.get_ref<const std::string&>();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    if (text == "nan") {
        return std::copysign(nan, 1.0);
    }
    if (text == "-nan") {
        return std::copysign(nan, -1.0);
    }
    if (text == "inf") {
        return inf;
    }
    if (text == "-inf") {
        return -inf;
    }
    return std::nullopt;
}

// Sets key to value when present is true, else removes it.
template <class T>
void PutOrErase(Json& object, const char* key, const T& value, bool present) {
    // Value is evaluated by the caller even when present is false, which is why callers pass
    // value_or(0) for an empty optional. A key that is already there keeps its place in the order;
    // a new one goes to the end.
    if (present) {
        object[key] = value;
    } else {
        object.erase(key);
    }
}

// An empty text and an absent key mean the same. Clearing a text must erase the key, or the old
// text from kept would come back at the next save.
void PutText(Json& object, const char* key, const std::string& text) {
    PutOrErase(object, key, text, !text.empty());
}

// The object under key, made when absent or of another kind.
Json& ObjectAt(Json& parent, const char* key) {
    // The reference is good only until parent gains or loses a key, because ordered_json holds its
    // members in a vector. Finish with one child before asking for the next.
    Json& child = parent[key];
    if (!child.is_object()) {
        child = Json::object();
    }
    return child;
}

void EraseIfEmpty(Json& parent, const char* key) {
    // The test with contains comes first because operator[] on an absent key would create it.
    if (parent.contains(key) && parent[key].empty()) {
        parent.erase(key);
    }
}

// The interruptions, each over the object read at its place, so that the
// keys of a newer program survive.
void PutInterruptions(Json& object, const std::vector<RunInterruption>& interruptions) {
    if (interruptions.empty()) {
        object.erase("interruptions");
        return;
    }
    const Json kept = object.contains("interruptions") && object["interruptions"].is_array()
                          ? object["interruptions"]
                          : Json::array();
    Json list = Json::array();
    // Entries are matched by position alone: entry 0 is written over kept[0], and so on. Kept
    // entries beyond the current count are dropped, and places without a kept object start empty.
    // With 3 interruptions and 2 kept, the third is made new.
    for (std::size_t i = 0; i < interruptions.size(); ++i) {
        const RunInterruption& interruption = interruptions[i];
        Json entry = i < kept.size() && kept[i].is_object() ? kept[i] : Json::object();
        PutText(entry, "lost", interruption.lost);
        PutOrErase(entry, "average", interruption.average, interruption.average > 0);
        PutText(entry, "reason", interruption.reason);
        PutText(entry, "back", interruption.back);
        list.push_back(std::move(entry));
    }
    object["interruptions"] = std::move(list);
}

// The figure and relative_se are always written; the optional numbers, the end and a components
// count of 0 leave no key behind.
void PutUntil(Json& object, const UntilDetails& until) {
    object["figure"] = until.figure;
    PutOrErase(object, "components", until.components, until.components > 0);
    PutOrErase(object, "time_us", NumberJson(until.timeUs.value_or(0)), until.timeUs.has_value());
    object["relative_se"] = NumberJson(until.relativeSe);
    PutOrErase(object, "value", NumberJson(until.value.value_or(0)), until.value.has_value());
    PutOrErase(object, "standard_error", NumberJson(until.standardError.value_or(0)),
               until.standardError.has_value());
    PutText(object, "end", until.end);
}

// Flags, counts and the outcome are written even when false, 0 or empty, while the other texts
// vanish when empty. Object may already hold keys from the file, so the ones not named here stay.
void PutRun(Json& object, const RunDetails& run) {
    PutText(object, "started", run.started);
    PutText(object, "ended", run.ended);
    PutText(object, "device", run.device);
    PutText(object, "serial_number", run.serialNumber);
    object["revision"] = run.revision;
    object["sampling_rate"] = run.rateIndex;
    object["external_trigger"] = run.extTrigger;
    object["falling_edge"] = run.fallingEdge;
    object["pulse_height"] = run.pulseHeight;
    object["averages_planned"] = run.averagesPlanned;
    object["averages_done"] = run.averagesDone;
    object["outcome"] = run.outcome;
    PutText(object, "failure", run.failure);
    PutInterruptions(object, run.interruptions);
    if (run.until) {
        // ObjectAt reuses the object that was read, so its unknown keys are kept; when the run has
        // no until part, the whole object goes, unknown keys included.
        PutUntil(ObjectAt(object, "until"), *run.until);
    } else {
        object.erase("until");
    }
}

// Reads the known keys of one object of the details, each checked for its
// kind; an absent key leaves its value alone. The first fault sets the error.
class ObjectReader {
public:
    // The reader keeps references to object and error and copies only the path, so both must
    // outlive it.
    ObjectReader(const Json& object, std::string path, std::string& error)
        : m_object(object), m_path(std::move(path)), m_error(error) {}

    bool Text(const char* key, std::string& out) {
        const Json* value = Find(key);
        if (value && !value->is_string()) {
            return Fail(key, "is not text");
        }
        if (value) {
            out = value->get<std::string>();
        }
        return true;
    }
    // Both bounds are inclusive, and maximum must not be negative, since it is cast to unsigned. A
    // number with a fraction part, even 2.0, is a float in JSON terms and is refused.
    bool Integer(const char* key, int minimum, int maximum, int& out) {
        const Json* value = Find(key);
        if (!value) {
            return true;
        }
        // Parsed numbers without a minus sign are held as unsigned, so they are compared as such.
        // For the range -1 to 255, 18446744073709551615 read as signed would become -1 and pass;
        // compared as unsigned it exceeds 255 and fails. A minimum of 0 or less is skipped there,
        // because -1 cast to unsigned would be huge and refuse everything.
        const bool inRange =
            value->is_number_integer() &&
            (value->is_number_unsigned()
                 ? value->get<std::uint64_t>() <= static_cast<std::uint64_t>(maximum) &&
                       (minimum <= 0 ||
                        value->get<std::uint64_t>() >= static_cast<std::uint64_t>(minimum))
                 : value->get<std::int64_t>() >= minimum && value->get<std::int64_t>() <= maximum);
        if (!inRange) {
            return Fail(key, "is not an integer from " + std::to_string(minimum) + " to " +
                                 std::to_string(maximum));
        }
        out = value->get<int>();
        return true;
    }
    bool Flag(const char* key, bool& out) {
        const Json* value = Find(key);
        if (value && !value->is_boolean()) {
            return Fail(key, "is not true or false");
        }
        if (value) {
            out = value->get<bool>();
        }
        return true;
    }
    bool Number(const char* key, double& out) {
        const Json* value = Find(key);
        if (!value) {
            return true;
        }
        const std::optional<double> number = NumberOf(*value);
        if (!number) {
            return Fail(key, "is not a number");
        }
        out = *number;
        return true;
    }
    bool Number(const char* key, std::optional<double>& out) {
        double number = 0;
        // The absent key is handled here so that out stays as it was; calling the plain overload
        // at once would turn absence into the number 0.
        if (!Find(key)) {
            return true;
        }
        if (!Number(key, number)) {
            return false;
        }
        out = number;
        return true;
    }
    // The object under key; null when absent, or (after the error) not an object.
    const Json* Object(const char* key, bool& ok) {
        const Json* value = Find(key);
        // Fail returns false, so this one chain both records the error and clears ok. A null
        // result alone is ambiguous: callers test ok first, then the pointer.
        ok = !value || value->is_object() || Fail(key, "is not an object");
        return ok ? value : nullptr;
    }
    // The array under key, each element an object; null when absent, or
    // (after the error) not such an array.
    const Json* ObjectList(const char* key, bool& ok) {
        const Json* value = Find(key);
        // An empty array passes, as all_of is true over no elements.
        ok = !value ||
             (value->is_array() && std::all_of(value->begin(), value->end(),
                                               [](const Json& e) { return e.is_object(); })) ||
             Fail(key, "is not a list of objects");
        return ok ? value : nullptr;
    }
    // Builds the name shown in errors: "value" under "run.until" gives "run.until.value", and at
    // the top level, where the path is empty, the key stands alone.
    std::string PathOf(const char* key) const { return m_path.empty() ? key : m_path + "." + key; }

private:
    // A key whose value is JSON null counts as present, so it fails the kind check of the caller
    // instead of being taken as absent.
    const Json* Find(const char* key) const {
        const auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }
    bool Fail(const char* key, const std::string& what) {
        m_error = PathOf(key) + " " + what;
        return false;
    }

    const Json& m_object;
    std::string m_path;
    std::string& m_error;
};

constexpr int kMaxRevision = 255;
constexpr int kMaxRateIndex = 3;
constexpr int kMaxCount = std::numeric_limits<std::int32_t>::max();

bool ParseInterruptions(const Json& list, std::vector<RunInterruption>& interruptions,
                        std::string& error) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The index goes into the path, so a fault in the second entry is reported as
        // run.interruptions[1].
        ObjectReader read(list[i], "run.interruptions[" + std::to_string(i) + "]", error);
        RunInterruption& interruption = interruptions.emplace_back();
        if (!read.Text("lost", interruption.lost) ||
            !read.Integer("average", 1, kMaxCurves, interruption.average) ||
            !read.Text("reason", interruption.reason) || !read.Text("back", interruption.back)) {
            return false;
        }
    }
    return true;
}

constexpr int kMaxComponents = 3;

bool ParseUntil(const Json& object, UntilDetails& until, std::string& error) {
    ObjectReader read(object, "run.until", error);
    // The chain stops at the first fault, so the error names that key and later ones are not read.
    // The type of each field picks the overload of Number: an optional stays empty when its key is
    // absent.
    return read.Text("figure", until.figure) &&
           read.Integer("components", 0, kMaxComponents, until.components) &&
           read.Number("time_us", until.timeUs) && read.Number("relative_se", until.relativeSe) &&
           read.Number("value", until.value) &&
           read.Number("standard_error", until.standardError) && read.Text("end", until.end);
}

bool ParseRun(const Json& object, RunDetails& run, std::string& error) {
    ObjectReader read(object, "run", error);
    bool ok = true;
    const Json* interruptions = read.ObjectList("interruptions", ok);
    // The nested parts are read before the plain keys, so a fault in them is the one reported when
    // both have faults. On failure run stays partly filled, and ParseDetails discards it.
    if (!ok || (interruptions && !ParseInterruptions(*interruptions, run.interruptions, error))) {
        return false;
    }
    const Json* until = read.Object("until", ok);
    // emplace runs only when the key is there, since && stops before it otherwise; run.until then
    // stays empty.
    if (!ok || (until && !ParseUntil(*until, run.until.emplace(), error))) {
        return false;
    }
    return read.Text("started", run.started) && read.Text("ended", run.ended) &&
           read.Text("device", run.device) && read.Text("serial_number", run.serialNumber) &&
           read.Integer("revision", -1, kMaxRevision, run.revision) &&
           read.Integer("sampling_rate", 0, kMaxRateIndex, run.rateIndex) &&
           read.Flag("external_trigger", run.extTrigger) &&
           read.Flag("falling_edge", run.fallingEdge) &&
           read.Flag("pulse_height", run.pulseHeight) &&
           read.Integer("averages_planned", 0, kMaxCurves, run.averagesPlanned) &&
           read.Integer("averages_done", 0, kMaxCurves, run.averagesDone) &&
           read.Text("outcome", run.outcome) && read.Text("failure", run.failure);
}

// A key that is absent keeps the value RecordFields starts with, not the document's current one.
bool ParseRecord(const Json& object, RecordFields& fields, std::string& error) {
    ObjectReader read(object, "record", error);
    return read.Integer("m_nMode", ModeNormal, ModeScopeIntegrator, fields.mode) &&
           read.Number("m_dSignalMin", fields.signalMin) &&
           read.Number("m_dSignalMax", fields.signalMax) &&
           read.Number("m_dBackgroundMin", fields.backgroundMin) &&
           read.Number("m_dBackgroundMax", fields.backgroundMax);
}

}  // namespace

// Every constructor allocates a Json, so Get() has a value to refer to from the start.
HeldJson::HeldJson() : m_value(std::make_unique<Json>(Json::object())) {}
HeldJson::HeldJson(const Json& value) : m_value(std::make_unique<Json>(value)) {}
HeldJson::HeldJson(const HeldJson& other) : m_value(std::make_unique<Json>(other.Get())) {}
HeldJson& HeldJson::operator=(const HeldJson& other) {
    *m_value = other.Get();
    return *this;
}
// Moving swaps with a newly made empty object, so the source still holds a valid Json instead of a
// null pointer.
HeldJson::HeldJson(HeldJson&& other) noexcept : HeldJson() {
    std::swap(m_value, other.m_value);
}
HeldJson& HeldJson::operator=(HeldJson&& other) noexcept {
    // The source receives the old value of this object and frees it when it goes.
    std::swap(m_value, other.m_value);
    return *this;
}
HeldJson::~HeldJson() = default;

void NameThisProgram(MeasurementDetails& details) {
    details.programName = "WQD";
    details.programVersion = WQD_VERSION_TEXT;
}

// Asks what would be written rather than testing each field. An unknown key in kept makes the
// details non-empty; a record object in kept does not, as DetailsObject drops it.
bool MeasurementDetails::IsEmpty() const {
    return DetailsObject(*this).empty();
}

// The order of the result follows the kept JSON, with new keys after it. Parts without a value are
// erased rather than skipped, so that nothing stale from kept is written.
Json DetailsObject(const MeasurementDetails& details) {
    Json object = details.kept.Get().is_object() ? details.kept.Get() : Json::object();
    // The kept copy of the record fields may be out of date, so it is always removed; DetailsJson
    // adds them from the document.
    object.erase("record");
    // ObjectAt creates the object even if neither text is set, hence the EraseIfEmpty below. If
    // kept had an unknown key in it, the object stays with that key alone.
    Json& program = ObjectAt(object, "program");
    PutText(program, "name", details.programName);
    PutText(program, "version", details.programVersion);
    EraseIfEmpty(object, "program");
    if (details.run) {
        PutRun(ObjectAt(object, "run"), *details.run);
    } else {
        object.erase("run");
    }
    if (details.series) {
        Json& series = ObjectAt(object, "series");
        series["name"] = details.series->name;
        series["step"] = details.series->step;
    } else {
        object.erase("series");
    }
    PutText(object, "sample", details.sample);
    PutText(object, "operator", details.operatorName);
    PutText(object, "notes", details.notes);
    // The fit is replaced as a whole, not merged key by key, since none of its keys are
    // interpreted here.
    PutOrErase(object, "fit", details.fit ? details.fit->Get() : Json(), details.fit.has_value());
    return object;
}

Json DetailsJson(const MeasurementDetails& details, const CWQDDoc& doc) {
    Json object = DetailsObject(details);
    if (!details.CarryRecordFields()) {
        return object;
    }
    // A braced list whose elements are all pairs starting with a text becomes a JSON object, so
    // adding an element of another shape would turn the whole into an array.
    object["record"] = {{"m_nMode", doc.m_nMode},
                        {"m_dSignalMin", NumberJson(doc.m_dSignalMin)},
                        {"m_dSignalMax", NumberJson(doc.m_dSignalMax)},
                        {"m_dBackgroundMin", NumberJson(doc.m_dBackgroundMin)},
                        {"m_dBackgroundMax", NumberJson(doc.m_dBackgroundMax)}};
    return object;
}

std::string DetailsText(const MeasurementDetails& details, const CWQDDoc& doc) {
    // The text is compact, on one line, with letters beyond ASCII left as UTF-8. The replace
    // handler puts the replacement character for bytes that are not valid UTF-8; the default
    // handler would throw, and one bad byte in the notes would prevent saving.
    return DetailsJson(details, doc).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// All or nothing: any fault returns no value with error naming the key, and the partly filled
// result is dropped. Absent keys are no fault, so an empty object parses.
std::optional<ParsedDetails> ParseDetails(const Json& json, std::string& error) {
    if (!json.is_object()) {
        error = "the details are not a JSON object";
        return std::nullopt;
    }
    ParsedDetails parsed;
    MeasurementDetails& details = parsed.details;
    ObjectReader read(json, "", error);
    bool ok = true;
    const Json* program = read.Object("program", ok);
    if (!ok) {
        return std::nullopt;
    }
    if (program) {
        ObjectReader readProgram(*program, "program", error);
        if (!readProgram.Text("name", details.programName) ||
            !readProgram.Text("version", details.programVersion)) {
            return std::nullopt;
        }
    }
    const Json* run = read.Object("run", ok);
    // details.run is created only when the key is there. That difference matters on writing, where
    // a missing run erases the key and a present one writes its flags and counts.
    if (!ok || (run && !ParseRun(*run, details.run.emplace(), error))) {
        return std::nullopt;
    }
    const Json* record = read.Object("record", ok);
    if (!ok || (record && !ParseRecord(*record, parsed.record.emplace(), error))) {
        return std::nullopt;
    }
    // Set from the presence of the key alone, so an empty record object counts as read.
    details.recordRead = record != nullptr;
    const Json* series = read.Object("series", ok);
    if (!ok) {
        return std::nullopt;
    }
    if (series) {
        ObjectReader readSeries(*series, "series", error);
        SeriesDetails& step = details.series.emplace();
        if (!readSeries.Text("name", step.name) ||
            !readSeries.Integer("step", 0, kMaxCount, step.step)) {
            return std::nullopt;
        }
    }
    if (!read.Text("sample", details.sample) || !read.Text("operator", details.operatorName) ||
        !read.Text("notes", details.notes)) {
        return std::nullopt;
    }
    // Only the kind is checked; the contents are copied as they stand and written back by
    // DetailsObject.
    const Json* fit = read.Object("fit", ok);
    if (!ok) {
        return std::nullopt;
    }
    if (fit) {
        details.fit = HeldJson(*fit);
    }
    // The complete input is kept, known keys included. That does no harm, because DetailsObject
    // sets or erases each known key over it.
    details.kept = HeldJson(json);
    return parsed;
}

// All five fields are overwritten, including those whose keys were absent from the record, which
// then carry the initial values of RecordFields.
void ApplyRecordFields(const RecordFields& fields, CWQDDoc& doc) {
    doc.m_nMode = fields.mode;
    doc.m_dSignalMin = fields.signalMin;
    doc.m_dSignalMax = fields.signalMax;
    doc.m_dBackgroundMin = fields.backgroundMin;
    doc.m_dBackgroundMax = fields.backgroundMax;
}
