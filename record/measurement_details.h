#pragma once
// The measurement details of a document: how, when and on what its data were
// measured, and what the user wrote about them. They travel with the
// document as JSON after its record (record/details_trailer.h). The record's
// mode and its four ranges, which the record's own layout does not hold, are
// written beside them from the document (DetailsJson) and come back into it
// when the document is read (ApplyRecordFields).
//
// Everything read here comes from a file: each known key is checked for its
// kind and range, and keys this program does not know are kept as they were
// read, so that a newer program's details survive being saved by this one.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

class CWQDDoc;

// A JSON value kept by value, so that the users of the document do not all
// need the JSON library's header (record/measurement_details.cpp has it).
class HeldJson {
public:
    HeldJson();                                     // an empty object
    HeldJson(const nlohmann::ordered_json& value);  // NOLINT: a JSON value is held implicitly
    HeldJson(const HeldJson& other);
    HeldJson& operator=(const HeldJson& other);
    HeldJson(HeldJson&&) noexcept;
    HeldJson& operator=(HeldJson&&) noexcept;
    ~HeldJson();

    const nlohmann::ordered_json& Get() const { return *m_value; }
    nlohmann::ordered_json& Get() { return *m_value; }

private:
    std::unique_ptr<nlohmann::ordered_json> m_value;
};

// How a run ended, as the details name it.
inline constexpr const char* kOutcomeRunning = "running";  // saved while it ran
inline constexpr const char* kOutcomeCompleted = "completed";
inline constexpr const char* kOutcomeStopped = "stopped";
inline constexpr const char* kOutcomeFailed = "failed";
// Ended by itself once its figure was known well enough (UntilDetails).
inline constexpr const char* kOutcomePrecise = "precise";

// How a run that was to stop when precise ended, as the details name it:
// its figure reached the target, or the form's averages came first.
inline constexpr const char* kUntilPrecise = "precise";
inline constexpr const char* kUntilAveragesDone = "averages done";

// The target of a run that was to stop once a figure was known well enough
// (record/precision_target.h), the figure it reached and how it ended.
struct UntilDetails {
    std::string figure;            // "tau1" to "tau3", "beta", "readout", or a newer one
    int components = 0;            // of the live fit; 0 for the readout
    std::optional<double> timeUs;  // the readout's time
    double relativeSe = 0.0;       // the target
    // The figure when the run ended (or was saved); none when it had none.
    std::optional<double> value;
    std::optional<double> standardError;
    std::string end;  // kUntilPrecise, kUntilAveragesDone; empty while it runs, stopped or failed

    bool operator==(const UntilDetails&) const = default;
};

// A time the run lost its instrument and waited for it.
struct RunInterruption {
    std::string lost;    // UTC, ISO 8601
    int average = 0;     // the average it interrupted, from 1
    std::string reason;  // why, as the program said it
    std::string back;    // when the instrument was back; empty when it was not
    bool operator==(const RunInterruption&) const = default;
};

// The run that measured the document's data.
struct RunDetails {
    std::string started;  // UTC, ISO 8601: "2026-12-16T10:41:07Z"
    std::string ended;    // empty until the run is over
    // The instrument choice ("ftdi", "ftdi:SERIAL", "tty:PATH", "sim"), the
    // bridge's serial number and the instrument's revision (-1 unknown).
    std::string device;
    std::string serialNumber;
    int revision = -1;
    // The window's options for the run (the mode is the record's m_nMode).
    int rateIndex = 0;  // scope sampling rate 0..3
    bool extTrigger = false;
    bool fallingEdge = false;
    bool pulseHeight = false;
    int averagesPlanned = 0;
    int averagesDone = 0;
    std::string outcome = kOutcomeRunning;       // one of the kOutcome names, or a newer one
    std::string failure;                         // the message of a failed run
    std::vector<RunInterruption> interruptions;  // in the order they happened
    std::optional<UntilDetails> until;           // when it was to stop when precise

    bool operator==(const RunDetails&) const = default;
};

struct SeriesDetails {
    std::string name;
    int step = 0;

    bool operator==(const SeriesDetails&) const = default;
};

struct MeasurementDetails {
    // The program that measured, and its version.
    std::string programName;
    std::string programVersion;
    std::optional<RunDetails> run;
    std::optional<SeriesDetails> series;
    // The user's own words, free UTF-8 text.
    std::string sample;
    std::string operatorName;
    std::string notes;
    // A fit kept with the document: opaque here, a JSON object.
    std::optional<HeldJson> fit;
    // The object as it was read, with the keys this program does not know;
    // an empty object when there were none.
    HeldJson kept;
    // Whether the details were read with the record's mode and ranges.
    bool recordRead = false;

    // No detail at all: such a document has no trailer.
    bool IsEmpty() const;
    // Whether the details carry the record's mode and ranges: a run measured
    // them, or they were read with them. Otherwise the document holds them
    // at their defaults, which nobody measured, and the details leave them out.
    bool CarryRecordFields() const { return run.has_value() || recordRead; }
    void SetSeries(const std::string& name, int step) { series = SeriesDetails{name, step}; }
};

// Names this program, "WQD" and its version, as the one that wrote the details.
void NameThisProgram(MeasurementDetails& details);

// The details as JSON, every key that was read but is not known kept; an
// empty object for empty details.
nlohmann::ordered_json DetailsObject(const MeasurementDetails& details);
// The same with the document's m_nMode and four ranges under "record" when
// the details carry them (CarryRecordFields): what the document's file holds.
nlohmann::ordered_json DetailsJson(const MeasurementDetails& details, const CWQDDoc& doc);
// DetailsJson as the file holds it: compact UTF-8. Text that is not UTF-8
// cannot come from a file or a window; should it come from elsewhere, it is
// written with replacement characters.
std::string DetailsText(const MeasurementDetails& details, const CWQDDoc& doc);

// The record's mode and ranges that a details object carries.
struct RecordFields {
    int mode = 0;
    double signalMin = 0.0;
    double signalMax = 0.0;
    double backgroundMin = 0.0;
    double backgroundMax = 0.0;
};

struct ParsedDetails {
    MeasurementDetails details;
    std::optional<RecordFields> record;
};

// Reads a details object. Nothing, and error set to what is wrong ("run.revision
// is not an integer from -1 to 255"), when it is not an object or a known key
// holds a value of the wrong kind or outside its range.
std::optional<ParsedDetails> ParseDetails(const nlohmann::ordered_json& json, std::string& error);

// Puts the record fields back into the document.
void ApplyRecordFields(const RecordFields& fields, CWQDDoc& doc);
