#include "series/series_preparation.h"

#include <filesystem>

#include "record/document_io.h"
#include "record/wqddoc.h"
#include "series/plan_json.h"
#include "series/series_record.h"

namespace {

// The plan.json of folder, when there is one that reads as a record.
std::optional<SeriesRecord> FolderRecord(const std::string& folder) {
    const std::optional<std::string> text = ReadWholeFile(PathInFolder(folder, kSeriesRecordName));
    if (!text) {
        return std::nullopt;
    }
    SeriesRecord record = ReadSeriesRecord(*text);
    if (!record.error.empty()) {
        return std::nullopt;
    }
    return record;
}

}  // namespace

PlanFileReading ReadSeriesPlanFile(const std::string& path) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        return {{}, "Cannot read the plan " + path + "."};
    }
    PlanReading reading = ReadSeriesPlan(*text);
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
        base = record->series.base;
    }
    Resolution resolution = ResolvePlan(plan, base, given);
    if (!resolution.error.empty()) {
        prepared.error = resolution.error;
        return prepared;
    }
    prepared.series = std::move(resolution.series);
    prepared.planAsRun = PlanAsRun(plan, prepared.series);
    prepared.survey = SurveyOutputFolder(
        folder, prepared.series, SeriesRecordText(prepared.planAsRun, prepared.series), resume);
    prepared.error = prepared.survey.error;
    return prepared;
}

PreparedSeries PrepareRecordedSeries(const std::string& folder) {
    PreparedSeries prepared;
    const std::optional<std::string> text = ReadWholeFile(PathInFolder(folder, kSeriesRecordName));
    if (!text) {
        prepared.error = "The folder " + folder + " holds no series to resume.";
        return prepared;
    }
    SeriesRecord record = ReadSeriesRecord(*text);
    if (!record.error.empty()) {
        prepared.error = "The series in " + folder + " cannot be resumed: " + record.error;
        return prepared;
    }
    prepared.planAsRun = std::move(record.plan);
    prepared.series = std::move(record.series);
    prepared.survey = SurveyOutputFolder(folder, prepared.series, *text, true);
    prepared.error = prepared.survey.error;
    return prepared;
}
