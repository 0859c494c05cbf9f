/*
 * Brings a series to the point where it can start, by one of two ways. PrepareSeries resolves a
 * plan from its base settings and options, while PrepareRecordedSeries takes plan and steps from
 * the folder's own plan.json; both then survey the folder and take over the survey's error. A step
 * that fails returns at once, so the fields of PreparedSeries that come later keep their defaults
 * and error has to be checked before they are used.
 */
#include "series/series_preparation.h"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>

#include "record/document_io.h"
#include "record/wqddoc.h"
#include "series/plan_json.h"
#include "series/series_record.h"

namespace {

// The text of the folder's plan.json: a regular file, never read through a
// link (the series wrote it there itself).
RegularFileText ReadRecordFile(const std::string& folder) {
    return ReadRegularFile(AT_FDCWD, PathInFolder(folder, kSeriesRecordName), kMaxSeriesFileBytes,
                           LinkAtName::Refuse);
}

// The plan.json of folder, when there is one that reads as a record.
std::optional<SeriesRecord> FolderRecord(const std::string& folder) {
    // A record that is missing or damaged gives nothing and no message here: PrepareSeries then
    // goes on with the given base and leaves the verdict on the folder to the survey.
    const RegularFileText text = ReadRecordFile(folder);
    if (!text.bytes) {
        return std::nullopt;
    }
    SeriesRecord record = ReadSeriesRecord(*text.bytes);
    if (!record.error.empty()) {
        return std::nullopt;
    }
    return record;
}

}  // namespace

PlanFileReading ReadSeriesPlanFile(const std::string& path) {
    // Unlike plan.json in an output folder, a plan file may be reached through a link.
    const RegularFileText text =
        ReadRegularFile(AT_FDCWD, path, kMaxSeriesFileBytes, LinkAtName::Follow);
    if (!text.bytes) {
        return {{}, "Cannot read the plan " + path + ": " + text.problem + "."};
    }
    PlanReading reading = ReadSeriesPlan(*text.bytes);
    if (!reading.error.empty()) {
        return {{}, path + ": " + reading.error};
    }
    return {std::move(reading.plan), ""};
}

PreparedSeries PrepareSeries(const SeriesPlan& plan, const std::string& planFolder,
                             const StepSettings& givenBase, const RunOptions& given,
                             const std::string& folder, bool resume) {
    PreparedSeries prepared;
    StepSettings base = givenBase;
    if (!plan.base.empty()) {
        // An absolute base replaces planFolder: "/plans" with "base.wqd" gives "/plans/base.wqd",
        // while "/data/base.wqd" stays itself. A base named by the plan also wins over the one
        // recorded in the folder when resuming.
        const std::filesystem::path path = std::filesystem::path(planFolder) / plan.base;
        const std::unique_ptr<CWQDDoc> doc = OpenDocumentOrSettings(path.string());
        if (!doc) {
            prepared.error = "The plan's base " + path.string() + " cannot be read.";
            return prepared;
        }
        doc->KeepSettingsOutOfProfile();
        base = StepSettings::Of(*doc);
    } else if (const std::optional<SeriesRecord> record =
                   resume ? FolderRecord(folder) : std::nullopt) {
        // Resolved from givenBase instead, a resumed plan could give other settings than the steps
        // already measured, and its record would no longer match the folder's.
        base = record->series.base;
    }
    Resolution resolution = ResolvePlan(plan, base, given);
    if (!resolution.error.empty()) {
        prepared.error = resolution.error;
        return prepared;
    }
    prepared.series = std::move(resolution.series);
    // Needs the resolved options, so the series must be in place first. The survey compares the
    // record of this plan, not of the one given, because plan.json holds the form without a base
    // and with its options set.
    prepared.planAsRun = PlanAsRun(plan, prepared.series);
    prepared.survey = SurveyOutputFolder(
        folder, prepared.series, SeriesRecordText(prepared.planAsRun, prepared.series), resume);
    prepared.error = prepared.survey.error;
    return prepared;
}

PreparedSeries PrepareRecordedSeries(const std::string& folder) {
    PreparedSeries prepared;
    const RegularFileText text = ReadRecordFile(folder);
    if (!text.bytes) {
        prepared.error = "The folder " + folder + " holds no series to resume" +
                         (text.error == ENOENT ? std::string(".")
                                               : ": its " + std::string(kSeriesRecordName) +
                                                     " cannot be read (" + text.problem + ").");
        return prepared;
    }
    SeriesRecord record = ReadSeriesRecord(*text.bytes);
    if (!record.error.empty()) {
        prepared.error = "The series in " + folder + " cannot be resumed: " + record.error;
        return prepared;
    }
    prepared.planAsRun = std::move(record.plan);
    prepared.series = std::move(record.series);
    // The survey gets the very text that was read, not one written anew from the record, and
    // resume is true because only a folder that already holds the series makes sense here.
    prepared.survey = SurveyOutputFolder(folder, prepared.series, *text.bytes, true);
    prepared.error = prepared.survey.error;
    return prepared;
}
