#include "series/series_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "framework/file_steps.h"
#include "record/document_io.h"
#include "record/wqddoc.h"
#include "series/series_record.h"

namespace {

namespace fs = std::filesystem;

// What an atomic write leaves behind when it is killed: ".NAME.PID-N.tmp".
bool IsLeftoverTemporary(const std::string& name) {
    constexpr std::string_view kSuffix = ".tmp";
    return name.size() > kSuffix.size() && name[0] == '.' &&
           name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

std::string Cause(const std::error_code& error) {
    std::string text = error.message();
    return text.empty() ? text : text + ".";
}

// Whether the step's document holds all the step's averages.
bool IsComplete(const CWQDDoc* doc, const SeriesStep& step) {
    return doc && doc->m_nAverages == step.settings.m_nAverages &&
           doc->m_nAveragesDone >= step.settings.m_nAverages;
}

}  // namespace

std::string PathInFolder(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / name).string();
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return text.str();
}

std::unique_ptr<CWQDDoc> ReadStepDocument(const std::string& path) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
        return nullptr;
    }
    auto doc = std::make_unique<CWQDDoc>();
    doc->KeepSettingsOutOfProfile();
    if (!LoadDocumentBytes(*bytes, path, *doc)) {
        return nullptr;
    }
    return doc;
}

FolderSurvey SurveyOutputFolder(const std::string& folder, const ResolvedSeries& series,
                                const std::string& recordText, bool resume) {
    FolderSurvey survey;
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found) {
        return survey;
    }
    if (error) {
        survey.error = "Cannot use the folder " + folder + ": " + Cause(error);
        return survey;
    }
    if (status.type() != fs::file_type::directory) {
        survey.error = "Cannot use the folder " + folder + ": it is not a folder.";
        return survey;
    }
    std::set<std::string> ours{kSeriesRecordName, kSummaryFileName};
    for (const SeriesStep& step : series.steps) {
        ours.insert(step.FileName(series.name));
    }
    bool hasRecord = false;
    bool hasAnything = false;
    std::string stranger;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsLeftoverTemporary(name)) {
            continue;
        }
        hasAnything = true;
        hasRecord = hasRecord || name == kSeriesRecordName;
        if (!ours.count(name) && stranger.empty()) {
            stranger = name;
        }
    }
    if (error) {
        survey.error = "Cannot read the folder " + folder + ": " + Cause(error);
        return survey;
    }
    const std::string choose = " Choose an empty folder.";
    if (!hasRecord) {
        if (hasAnything) {
            survey.error = "The folder " + folder + " is not empty and holds no series." + choose;
        }
        return survey;
    }
    if (ReadWholeFile(PathInFolder(folder, kSeriesRecordName)) != recordText) {
        survey.error = "The folder " + folder + " holds another series or another plan." + choose;
        return survey;
    }
    if (!stranger.empty()) {
        survey.error =
            "The folder " + folder + " holds files of its own (" + stranger + ")." + choose;
        return survey;
    }
    survey.holdsSeries = true;
    while (survey.firstIncomplete < series.steps.size()) {
        const SeriesStep& step = series.steps[survey.firstIncomplete];
        const std::string path = PathInFolder(folder, step.FileName(series.name));
        if (!IsComplete(ReadStepDocument(path).get(), step)) {
            survey.firstIsPartial = fs::exists(path, error);
            break;
        }
        ++survey.firstIncomplete;
    }
    if (!resume) {
        survey.error = "The folder " + folder + " holds this series already (" +
                       std::to_string(survey.firstIncomplete) + " of " +
                       std::to_string(series.steps.size()) +
                       " steps complete). Resume it, or choose an empty folder.";
    }
    return survey;
}

std::string MakeOutputFolder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return "Cannot make the folder " + folder + ": " + Cause(error);
    }
    return "";
}

std::string CheckFolderWritable(const std::string& folder) {
    if (!CanCreateFileIn(folder)) {
        return "Cannot write in the folder " + folder + ": " + std::strerror(errno) + ".";
    }
    return "";
}
