/*
 * Turns the JSON text of a plan into a SeriesPlan and back. ReadSeriesPlan parses the text
 * together with the places of its keys, and PlanReader then checks and fills the plan in one walk.
 * Its methods return false once Fail has stored a message, and their callers stop there, so one
 * error is reported at a time. SeriesPlanToJson and StepToJson write the same keys but leave out
 * empty or unset ones; a new key therefore needs a place in the reader, in its list of allowed
 * keys and in the writer.
 */
#include "series/plan_json.h"

#include <cctype>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "acquisition/link_loss.h"
#include "series/step_settings.h"

namespace {

constexpr const char* kMsgNoSteps = "The plan has no steps.";

// Takes 3 and 3.0 alike and refuses 3.5. The isfinite test is needed because an infinite value
// equals its own floor.
bool IsWhole(const nlohmann::json& value) {
    return value.is_number_integer() ||
           (value.is_number_float() && std::isfinite(value.get<double>()) &&
            value.get<double>() == std::floor(value.get<double>()));
}

// An integer within [minimum, maximum], or nothing.
std::optional<int> WholeWithin(const nlohmann::json& value, int minimum, int maximum) {
    if (!IsWhole(value)) {
        return std::nullopt;
    }
    // Compared as a double before the cast: a number such as 1e12 does not fit an int, and
    // converting it would be undefined.
    const double number = value.get<double>();
    if (number < minimum || number > maximum) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

bool HasControlCharacter(const std::string& text) {
    // Read as unsigned char so that the bytes of UTF-8 letters, 0x80 and above, do not become
    // negative and pass for control characters.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// Reads one plan, stopping at the first problem.
class PlanReader {
public:
    // Keeps a reference only, so the source has to outlive the reader.
    explicit PlanReader(const LocatedJson& source) : m_source(source) {}

    // Reads the plan at pointer. The error is empty on success; after an error the plan may be
    // partly filled and is not to be used.
    PlanReading Read(const std::string& pointer) {
        PlanReading reading;
        const nlohmann::json* value = At(pointer);
        if (!value || !value->is_object()) {
            reading.error = "The plan must be a JSON object.";
            return reading;
        }
        if (!ReadPlan(*value, pointer, reading.plan)) {
            reading.error = m_error;
        }
        return reading;
    }

private:
    // An empty pointer names the whole text. A path that leads nowhere gives null, while a pointer
    // that is not well formed makes the json_pointer constructor throw.
    const nlohmann::json* At(const std::string& pointer) const {
        const nlohmann::json::json_pointer path(pointer);
        return m_source.value.contains(path) ? &m_source.value.at(path) : nullptr;
    }

    // Returns false so that a check can store its message and leave its method in one statement.
    bool Fail(std::string message) {
        m_error = std::move(message);
        return false;
    }

    // Refuses the first key of object that is not allowed, naming its place.
    bool OnlyKeys(const nlohmann::json& object, const std::string& pointer,
                  std::initializer_list<const char*> allowed, const std::string& where) {
        // The items come sorted by name, not in the order of the text, because nlohmann::json
        // keeps its objects in a std::map. Of two unknown keys the alphabetically first is
        // reported.
        for (const auto& [key, value] : object.items()) {
            bool known = false;
            for (const char* name : allowed) {
                known = known || key == name;
            }
            if (!known) {
                return Fail(Placed(pointer + "/" + key) + ": unknown key \"" + key + "\" " + where +
                            ".");
            }
        }
        return true;
    }

    std::string Placed(const std::string& pointer) const {
        std::string place = DescribePlace(m_source.PlaceOf(pointer));
        place[0] = 'L';
        return place;
    }

    // The number is that of the first step the entry makes in the series, not its index in the
    // list; ReadSteps does the counting.
    static std::string StepName(int first) { return "Step " + std::to_string(first); }

    static std::string TooManySteps() {
        return "The plan has more than " + std::to_string(kMaxSeriesSteps) +
               " steps: a plan makes 1 to " + std::to_string(kMaxSeriesSteps) + ".";
    }

    // Unknown keys are refused before any value is read, so a misspelt optional key gives an error
    // instead of being quietly ignored.
    bool ReadPlan(const nlohmann::json& object, const std::string& pointer, SeriesPlan& plan) {
        if (!OnlyKeys(object, pointer,
                      {"name", "base", "settings", "mode", "rate", "ext_trigger", "falling_edge",
                       "pulse_height", "steps", "readouts_us", "fit", "reconnect_s"},
                      "in the plan")) {
            return false;
        }
        // The contains test has to come first: operator[] on a const object must not be used with
        // a key it does not hold. The same order is kept for the other keys.
        if (!object.contains("name") || !object["name"].is_string() ||
            !IsValidSeriesName(object["name"].get<std::string>())) {
            return Fail(
                "The plan's \"name\" must be 1 to 64 letters, digits, '.', '_' or '-', not "
                "beginning with '.' or '-': it names the series' files.");
        }
        plan.name = object["name"].get<std::string>();
        if (object.contains("base")) {
            // The base is only checked to be a non-empty string; the file it names is not opened
            // here.
            if (!object["base"].is_string() || object["base"].get<std::string>().empty()) {
                return Fail(
                    "The plan's \"base\" must name a settings (.wqs) or document (.wqd) file.");
            }
            plan.base = object["base"].get<std::string>();
        }
        // The && chain stops at the first part that fails, so m_error keeps that part's message
        // and the later parts are not read.
        return ReadOptions(object, plan.options) &&
               ReadSettings(object, pointer, "Settings", "in the settings", plan.settings) &&
               ReadSteps(object, pointer, plan.steps) && ReadReadouts(object, plan.readoutsUs) &&
               ReadFit(object, pointer, plan.fit) && ReadReconnect(object, plan.reconnectS);
    }

    // An absent key leaves the optional empty, which stays distinct from a given 0.
    bool ReadReconnect(const nlohmann::json& object, std::optional<double>& reconnectS) {
        if (!object.contains("reconnect_s")) {
            return true;
        }
        const nlohmann::json& wait = object["reconnect_s"];
        if (!wait.is_number() || wait.get<double>() < 0 || wait.get<double>() > kMaxReconnectS) {
            return Fail("The plan's \"reconnect_s\" must be a number of seconds from 0 to 604800.");
        }
        reconnectS = wait.get<double>();
        return true;
    }

    bool ReadOptions(const nlohmann::json& object, PlanOptions& options) {
        if (object.contains("mode")) {
            const nlohmann::json& mode = object["mode"];
            // A mode that is not a string takes the same way as an unknown name: both give an
            // empty optional and the one message below.
            options.mode = mode.is_string() ? ModeOfName(mode.get<std::string>()) : std::nullopt;
            if (!options.mode) {
                return Fail(
                    "The plan's \"mode\" must be \"normal\", \"background\", \"scope-preamp\" or "
                    "\"scope-integrator\".");
            }
        }
        if (object.contains("rate")) {
            // WholeWithin gives nothing for a wrong type, a fraction or a number out of range, so
            // one test covers them all.
            options.rateIndex = WholeWithin(object["rate"], 0, 3);
            if (!options.rateIndex) {
                return Fail("The plan's \"rate\" must be 0, 1, 2 or 3.");
            }
        }
        // Pairs each key with the optional it fills. An absent key leaves its optional empty, so
        // "not said" differs from false.
        const std::pair<const char*, std::optional<bool>*> flags[] = {
            {"ext_trigger", &options.extTrigger},
            {"falling_edge", &options.fallingEdge},
            {"pulse_height", &options.pulseHeight}};
        for (const auto& [key, flag] : flags) {
            if (!object.contains(key)) {
                continue;
            }
            if (!object[key].is_boolean()) {
                return Fail(std::string("The plan's \"") + key + "\" must be true or false.");
            }
            *flag = object[key].get<bool>();
        }
        return true;
    }

    // A "settings" object of the plan or of a step: known fields with values
    // of their kind.
    bool ReadSettings(const nlohmann::json& owner, const std::string& ownerPointer,
                      const std::string& name, const std::string& where,
                      nlohmann::ordered_json& settings) {
        // No settings are no error; the target then stays empty and the writer leaves the key out.
        if (!owner.contains("settings")) {
            return true;
        }
        const nlohmann::json& object = owner["settings"];
        const std::string pointer = ownerPointer + "/settings";
        if (!object.is_object()) {
            return Fail(name + ": \"settings\" must be an object of field names and values.");
        }
        for (const auto& [key, value] : object.items()) {
            // Asked before the lookup so that a measured field gets its own reason rather than
            // being called unknown or taken as a setting.
            if (IsMeasuredField(key)) {
                return Fail(Placed(pointer + "/" + key) + ": " + key + " " + where +
                            " is measured by the run and cannot be set.");
            }
            const SettingField* field = FindSettingField(key);
            if (!field) {
                return Fail(Placed(pointer + "/" + key) + ": unknown key \"" + key + "\" " + where +
                            ".");
            }
            // The value is tried on a throwaway StepSettings, which lets SetFieldValue judge its
            // kind and range. Each field gets a fresh one, so how several fields fit together is
            // not checked here.
            StepSettings scratch;
            if (const std::string error = SetFieldValue(scratch, *field, value); !error.empty()) {
                return Fail(name + " (" + key + "): " + error);
            }
            // The JSON value is kept as it was given, not as the field stored it.
            settings[key] = value;
        }
        return true;
    }

    bool ReadSteps(const nlohmann::json& object, const std::string& pointer,
                   std::vector<PlanStep>& steps) {
        // Unlike the optional parts, the steps must be there, and the list must not be empty.
        if (!object.contains("steps") || !object["steps"].is_array()) {
            return Fail("The plan needs \"steps\": a list of steps.");
        }
        const nlohmann::json& list = object["steps"];
        if (list.empty()) {
            return Fail(kMsgNoSteps);
        }
        // Each entry makes a step at least: a longer list is refused before
        // any of it is read.
        if (list.size() > static_cast<std::size_t>(kMaxSeriesSteps)) {
            return Fail(TooManySteps());
        }
        // The number of the next step to be made, counted from 1 across ladders and repeats.
        int first = 1;
        for (std::size_t i = 0; i < list.size(); ++i) {
            PlanStep step;
            if (!ReadStep(list[i], pointer + "/steps/" + std::to_string(i), first, step)) {
                return false;
            }
            // An entry counts for as many steps as it makes. A ladder of 5, a plain step and a
            // repeat of 3 move first from 1 to 6, 7 and 10, which is 9 steps in all.
            first += step.ladder ? step.ladder->count : step.repeat ? step.repeat->count : 1;
            // Here first - 1 is the number of steps so far. Testing after each entry also keeps
            // the sum small, since one entry adds at most kMaxSeriesSteps.
            if (first - 1 > kMaxSeriesSteps) {
                return Fail(TooManySteps());
            }
            steps.push_back(std::move(step));
        }
        return true;
    }

    // Reads one entry of the list; first is used only to name the step in messages.
    bool ReadStep(const nlohmann::json& object, const std::string& pointer, int first,
                  PlanStep& step) {
        const std::string name = StepName(first);
        if (!object.is_object()) {
            return Fail(name + ": a step must be an object.");
        }
        const std::string where = "in step " + std::to_string(first);
        if (!OnlyKeys(object, pointer, {"label", "settings", "wait_s", "ladder", "repeat"},
                      where)) {
            return false;
        }
        if (object.contains("label")) {
            const nlohmann::json& label = object["label"];
            // Control characters are refused, line ends among them, so a label stays on one line.
            if (!label.is_string() || label.get<std::string>().size() > kMaxLabelLength ||
                HasControlCharacter(label.get<std::string>())) {
                return Fail(name + ": \"label\" must be a line of text of at most 200 characters.");
            }
            step.label = label.get<std::string>();
        }
        if (object.contains("wait_s")) {
            const nlohmann::json& wait = object["wait_s"];
            // A wait of 0 is allowed here, unlike the repeat's "every_s".
            if (!wait.is_number() || wait.get<double>() < 0 ||
                wait.get<double>() > kMaxSeriesSeconds) {
                return Fail(name + ": \"wait_s\" must be a number of seconds from 0 to 604800.");
            }
            step.waitS = wait.get<double>();
        }
        // An entry is expanded in one way only; ReadSteps relies on this, as it would count just
        // the ladder if both were there.
        if (object.contains("ladder") && object.contains("repeat")) {
            return Fail(name + ": a step is a ladder or a repeat, not both.");
        }
        // Has to run before the ladder is read, because the check for a field that is both set and
        // stepped looks into step.settings.
        if (!ReadSettings(object, pointer, name, "in the settings of step " + std::to_string(first),
                          step.settings)) {
            return false;
        }
        if (object.contains("ladder")) {
            // Made before reading, as ReadLadder fills the plan in place. If it fails, the whole
            // plan is refused, so a half-filled ladder does not matter.
            step.ladder.emplace();
            if (!ReadLadder(object["ladder"], pointer + "/ladder", first, *step.ladder)) {
                return false;
            }
            // The ladder gives this field a value of its own at each step, so a fixed one beside
            // it would be ambiguous.
            if (step.settings.contains(step.ladder->field)) {
                return Fail(name + ": " + step.ladder->field +
                            " is set in the step's settings and stepped by its ladder.");
            }
        }
        if (object.contains("repeat")) {
            step.repeat.emplace();
            return ReadRepeat(object["repeat"], pointer + "/repeat", first, *step.repeat,
                              step.until);
        }
        return true;
    }

    // Fills the ladder from its two ends, its count and its spacing. The values in between are not
    // worked out here, nor are the ends tried on the field.
    bool ReadLadder(const nlohmann::json& object, const std::string& pointer, int first,
                    LadderPlan& ladder) {
        const std::string name = StepName(first);
        if (!object.is_object()) {
            return Fail(name + ": \"ladder\" must be an object.");
        }
        if (!OnlyKeys(object, pointer, {"field", "from", "to", "count", "spacing"},
                      "in the ladder of step " + std::to_string(first))) {
            return false;
        }
        // A field that is absent, not a string or unknown becomes null, so these cases share one
        // message with a flag, which has no numeric range to step through.
        const SettingField* field = object.contains("field") && object["field"].is_string()
                                        ? FindSettingField(object["field"].get<std::string>())
                                        : nullptr;
        if (!field || field->IsFlag()) {
            return Fail(name +
                        ": the ladder's \"field\" must name a numeric setting, such as "
                        "\"m_nActinicAmplitude\".");
        }
        ladder.field = field->name;
        // Both ends are read by the same code; the pointer in each pair says which member gets the
        // number.
        for (const auto& [key, end] :
             {std::pair{"from", &ladder.from}, std::pair{"to", &ladder.to}}) {
            if (!object.contains(key) || !object[key].is_number()) {
                return Fail(name + ": the ladder needs \"" + key + "\", a number.");
            }
            *end = object[key].get<double>();
        }
        // At least 2, since a ladder has two ends to reach.
        const std::optional<int> count = object.contains("count")
                                             ? WholeWithin(object["count"], 2, kMaxSeriesSteps)
                                             : std::nullopt;
        if (!count) {
            return Fail(name + ": the ladder's \"count\" must be a whole number from 2 to " +
                        std::to_string(kMaxSeriesSteps) + ".");
        }
        ladder.count = *count;
        // Only equal ends are refused; a ladder that falls, such as from 100 to 10, passes.
        if (ladder.from == ladder.to) {
            return Fail(name + ": the ladder's \"from\" and \"to\" are the same.");
        }
        if (object.contains("spacing")) {
            const nlohmann::json& spacing = object["spacing"];
            // A spacing that is not a string equals neither word and is refused too. "linear"
            // changes nothing, so it relies on the member's initial value, as an absent key does.
            if (spacing == "log") {
                ladder.spacing = LadderSpacing::Log;
            } else if (spacing != "linear") {
                return Fail(name + ": the ladder's \"spacing\" must be \"linear\" or \"log\".");
            }
        }
        // Checked after the spacing is known: steps of equal ratio cannot start from, reach or
        // cross 0, though a linear ladder may.
        if (ladder.spacing == LadderSpacing::Log && (ladder.from <= 0 || ladder.to <= 0)) {
            return Fail(name + ": a log ladder needs \"from\" and \"to\" above 0.");
        }
        return true;
    }

    // Reads a repeat of one of two kinds: a fixed "count", or an "until" that ends it once a
    // figure is precise enough. until is filled only for the second kind.
    bool ReadRepeat(const nlohmann::json& object, const std::string& pointer, int first,
                    RepeatPlan& repeat, std::optional<UntilPlan>& until) {
        const std::string name = StepName(first);
        if (!object.is_object()) {
            return Fail(name + ": \"repeat\" must be an object.");
        }
        if (!OnlyKeys(object, pointer, {"count", "every_s", "until"},
                      "in the repeat of step " + std::to_string(first))) {
            return false;
        }
        if (object.contains("until")) {
            // The two limits would compete, so a count beside an until is refused rather than
            // ignored.
            if (object.contains("count")) {
                return Fail(name +
                            ": a repeat until precise takes \"max_repeats\" in its \"until\", "
                            "not a \"count\".");
            }
            if (!ReadUntil(object["until"], pointer + "/until", first, until.emplace())) {
                return false;
            }
            // The upper limit stands in for the count, so ReadSteps reckons with the most steps
            // the repeat can make: "max_repeats" 30 counts as 30.
            repeat.count = until->maxRepeats;
        } else {
            const std::optional<int> count = object.contains("count")
                                                 ? WholeWithin(object["count"], 1, kMaxSeriesSteps)
                                                 : std::nullopt;
            if (!count) {
                return Fail(name + ": the repeat's \"count\" must be a whole number from 1 to " +
                            std::to_string(kMaxSeriesSteps) + ".");
            }
            repeat.count = *count;
        }
        // Needed for both kinds of repeat. It must be above 0, as it is the time from one repeat
        // to the next.
        if (!object.contains("every_s") || !object["every_s"].is_number() ||
            object["every_s"].get<double>() <= 0 ||
            object["every_s"].get<double>() > kMaxSeriesSeconds) {
            return Fail(name +
                        ": the repeat's \"every_s\" must be above 0 and at most 604800 seconds.");
        }
        repeat.everyS = object["every_s"].get<double>();
        return true;
    }

    // {"figure": "tau1", "components": 2, "relative_se": 0.02, "max_repeats": 30}
    bool ReadUntil(const nlohmann::json& object, const std::string& pointer, int first,
                   UntilPlan& until) {
        const std::string name = StepName(first);
        if (!object.is_object()) {
            return Fail(name + ": the repeat's \"until\" must be an object.");
        }
        if (!OnlyKeys(object, pointer, {"figure", "components", "relative_se", "max_repeats"},
                      "in the until of step " + std::to_string(first))) {
            return false;
        }
        // Anything but a known figure name gives an empty optional and falls into the refusal
        // below.
        const std::optional<PrecisionTarget> figure =
            object.contains("figure") && object["figure"].is_string()
                ? TargetOfFigureKey(object["figure"].get<std::string>())
                : std::nullopt;
        // TargetOfFigureKey can also return a readout, which is not a figure of the fit and so
        // cannot be aimed at here.
        if (!figure || figure->figure == PreciseFigure::Readout) {
            return Fail(name +
                        ": the until's \"figure\" must be \"tau1\", \"tau2\", \"tau3\" or "
                        "\"beta\": a figure of the fit of the repeats together.");
        }
        until.target = *figure;
        // Sets one component when the key is absent, whatever the looked-up target held.
        until.target.components = 1;
        if (object.contains("components")) {
            const std::optional<int> components = WholeWithin(object["components"], 1, 3);
            if (!components) {
                return Fail(name + ": the until's \"components\" must be 1, 2 or 3.");
            }
            until.target.components = *components;
        }
        // Only the type is tested here; whether the value makes sense is left to
        // CheckPrecisionTarget.
        if (!object.contains("relative_se") || !object["relative_se"].is_number()) {
            return Fail(name +
                        ": the until needs \"relative_se\", the standard error as a fraction of "
                        "the figure's value (0.02 for 2 %).");
        }
        until.target.relativeSe = object["relative_se"].get<double>();
        const std::optional<int> most = object.contains("max_repeats")
                                            ? WholeWithin(object["max_repeats"], 1, kMaxSeriesSteps)
                                            : std::nullopt;
        if (!most) {
            return Fail(name + ": the until's \"max_repeats\" must be a whole number from 1 to " +
                        std::to_string(kMaxSeriesSteps) + ".");
        }
        until.maxRepeats = *most;
        // Comes last because it judges the target as a whole, with its figure, components and
        // relative error all filled in.
        if (const std::string error = CheckPrecisionTarget(until.target); !error.empty()) {
            return Fail(name + " (until): " + error);
        }
        return true;
    }

    // Relies on readouts being empty on entry, since each time is compared with the last one
    // stored.
    bool ReadReadouts(const nlohmann::json& object, std::vector<double>& readouts) {
        if (!object.contains("readouts_us")) {
            return true;
        }
        const nlohmann::json& list = object["readouts_us"];
        // One text for every refusal, so neither the entry at fault nor its place is named.
        constexpr const char* kMsg =
            "\"readouts_us\" must be a list of at most 10 times in µs, each above 0 and above the "
            "one before.";
        if (!list.is_array() || list.size() > kMaxReadouts) {
            return Fail(kMsg);
        }
        for (const nlohmann::json& time : list) {
            // Strictly rising, which also rules out duplicates: 10, 20, 20 is refused at the third
            // time.
            if (!time.is_number() || time.get<double>() <= 0 ||
                (!readouts.empty() && time.get<double>() <= readouts.back())) {
                return Fail(kMsg);
            }
            readouts.push_back(time.get<double>());
        }
        return true;
    }

    // An absent "fit" leaves the optional empty; a given one must at least say its "components",
    // and the rest may be left out.
    bool ReadFit(const nlohmann::json& object, const std::string& pointer,
                 std::optional<FitPlan>& fit) {
        if (!object.contains("fit")) {
            return true;
        }
        const nlohmann::json& given = object["fit"];
        if (!given.is_object()) {
            return Fail("\"fit\" must be an object.");
        }
        if (!OnlyKeys(given, pointer + "/fit", {"components", "from_us", "to_us", "together"},
                      "in the fit")) {
            return false;
        }
        fit.emplace();
        const std::optional<int> components =
            given.contains("components") ? WholeWithin(given["components"], 1, 3) : std::nullopt;
        if (!components) {
            return Fail("The fit's \"components\" must be 1, 2 or 3.");
        }
        fit->components = *components;
        // Either end may be given alone; one that is absent stays empty, and no limit is made up
        // for it.
        for (const auto& [key, end] :
             {std::pair{"from_us", &fit->fromUs}, std::pair{"to_us", &fit->toUs}}) {
            if (!given.contains(key)) {
                continue;
            }
            if (!given[key].is_number()) {
                return Fail(std::string("The fit's \"") + key + "\" must be a time in µs.");
            }
            *end = given[key].get<double>();
        }
        // Compared only when both ends are given. Equal ends are refused as well, since they would
        // leave no time between them.
        if (fit->fromUs && fit->toUs && *fit->fromUs >= *fit->toUs) {
            return Fail("The fit's \"from_us\" must be below its \"to_us\".");
        }
        if (given.contains("together")) {
            if (!given["together"].is_boolean()) {
                return Fail("The fit's \"together\" must be true or false.");
            }
            fit->together = given["together"].get<bool>();
        }
        return true;
    }

    // Supplies both the values and the places of their keys for the messages.
    const LocatedJson& m_source;
    std::string m_error;
};

// Writes one step with the keys that ReadStep allows. Parts that are empty or 0 are left out, so a
// plain step becomes an empty object, which ReadStep accepts.
nlohmann::ordered_json StepToJson(const PlanStep& step) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (!step.label.empty()) {
        json["label"] = step.label;
    }
    if (!step.settings.empty()) {
        json["settings"] = step.settings;
    }
    if (step.waitS > 0) {
        json["wait_s"] = step.waitS;
    }
    if (step.ladder) {
        // The library makes an object of a braced list whose entries are all pairs that begin with
        // a string; an entry of another shape would turn it into an array.
        json["ladder"] = {
            {"field", step.ladder->field},
            {"from", step.ladder->from},
            {"to", step.ladder->to},
            {"count", step.ladder->count},
            {"spacing", step.ladder->spacing == LadderSpacing::Log ? "log" : "linear"}};
    }
    // An until is tested first and written without a "count", because ReadRepeat refuses the two
    // together; the limit goes into "max_repeats".
    if (step.repeat && step.until) {
        const UntilPlan& until = *step.until;
        json["repeat"] = {{"every_s", step.repeat->everyS},
                          {"until",
                           {{"figure", FigureKey(until.target)},
                            {"components", until.target.components},
                            {"relative_se", until.target.relativeSe},
                            {"max_repeats", until.maxRepeats}}}};
    } else if (step.repeat) {
        json["repeat"] = {{"count", step.repeat->count}, {"every_s", step.repeat->everyS}};
    }
    return json;
}

}  // namespace

// Text that is not valid JSON, or that breaks the limits of ReadLocatedJson, returns here with an
// empty plan and the parser's message.
PlanReading ReadSeriesPlan(const std::string& text) {
    const LocatedJson source = ReadLocatedJson(text);
    if (!source.error.empty()) {
        return {{}, source.error};
    }
    // The empty pointer stands for the whole text, so the plan is its outermost value.
    return ReadSeriesPlanAt(source, "");
}

// For a plan that lies inside a larger JSON text. Keys are looked up by their full pointer, so the
// places in messages refer to that text and not to the plan alone.
PlanReading ReadSeriesPlanAt(const LocatedJson& source, const std::string& pointer) {
    return PlanReader(source).Read(pointer);
}

// An ordered_json keeps the keys in the order they are added here, beginning with the name, where
// a plain json would sort them.
nlohmann::ordered_json SeriesPlanToJson(const SeriesPlan& plan) {
    nlohmann::ordered_json json = {{"name", plan.name}};
    if (!plan.base.empty()) {
        json["base"] = plan.base;
    }
    if (!plan.settings.empty()) {
        json["settings"] = plan.settings;
    }
    if (plan.options.mode) {
        json["mode"] = NameOfMode(*plan.options.mode);
    }
    // The test is whether a value is present, not what it is, so a rate of 0 and, below, a flag
    // given as false are written too.
    if (plan.options.rateIndex) {
        json["rate"] = *plan.options.rateIndex;
    }
    if (plan.options.extTrigger) {
        json["ext_trigger"] = *plan.options.extTrigger;
    }
    if (plan.options.fallingEdge) {
        json["falling_edge"] = *plan.options.fallingEdge;
    }
    if (plan.options.pulseHeight) {
        json["pulse_height"] = *plan.options.pulseHeight;
    }
    // Written even when there are no steps, so the key is always there; ReadSteps refuses an empty
    // list when such a text is read back.
    json["steps"] = nlohmann::ordered_json::array();
    for (const PlanStep& step : plan.steps) {
        json["steps"].push_back(StepToJson(step));
    }
    if (!plan.readoutsUs.empty()) {
        json["readouts_us"] = plan.readoutsUs;
    }
    if (plan.fit) {
        // The components are always written, as ReadFit requires them.
        nlohmann::ordered_json fit = {{"components", plan.fit->components}};
        if (plan.fit->fromUs) {
            fit["from_us"] = *plan.fit->fromUs;
        }
        if (plan.fit->toUs) {
            fit["to_us"] = *plan.fit->toUs;
        }
        if (plan.fit->together) {
            fit["together"] = true;
        }
        json["fit"] = fit;
    }
    // A present 0 is written as well, since it differs from a plan that says nothing about
    // reconnecting.
    if (plan.reconnectS) {
        json["reconnect_s"] = *plan.reconnectS;
    }
    return json;
}

// Indented by two spaces for people to read, with a line end after the last brace.
std::string SeriesPlanText(const SeriesPlan& plan) {
    return SeriesPlanToJson(plan).dump(2) + "\n";
}

bool IsValidSeriesName(const std::string& name) {
    // A leading '.' would make hidden files, and a leading '-' could be taken for an option on a
    // command line. The length goes first, so name[0] is read only from a name that has one.
    if (name.empty() || name.size() > kMaxNameLength || name[0] == '.' || name[0] == '-') {
        return false;
    }
    // The characters are unsigned because isalnum is undefined for negative values other than EOF.
    // A '/' is not among those allowed, so a name cannot lead into another folder.
    for (unsigned char c : name) {
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}
