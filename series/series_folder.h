#pragma once
// The output folder of a series is its state: plan.json, summary.csv and one
// document per step. Before anything is measured the folder must be empty
// (it is made when missing) or hold this very series, which a resume
// continues with its first incomplete step; anything else is refused. A
// step is complete when its document holds all its averages; completed
// steps are never written again.

#include <memory>
#include <optional>
#include <string>

#include "series/series_steps.h"

class CWQDDoc;

inline constexpr const char* kSummaryFileName = "summary.csv";

// What the folder holds, as far as the series is concerned.
struct FolderSurvey {
    std::string error;                // empty when the series may run there
    bool holdsSeries = false;         // plan.json of this series is there
    std::size_t firstIncomplete = 0;  // index of the step to measure first
    bool firstIsPartial = false;      // that step has a document with some averages
};

// Looks at folder for the series of recordText (the plan.json it would
// write), without changing anything. Without resume only an empty or missing
// folder is taken; with resume also one that holds this series. Files the
// atomic writes left behind (".NAME.….tmp") are passed over.
FolderSurvey SurveyOutputFolder(const std::string& folder, const ResolvedSeries& series,
                                const std::string& recordText, bool resume);

// Makes the folder when it is missing; "" or the message naming it and the cause.
std::string MakeOutputFolder(const std::string& folder);

// "" when a file can be made in folder; else the message naming the folder
// and the cause.
std::string CheckFolderWritable(const std::string& folder);

// The path of a file in the folder.
std::string PathInFolder(const std::string& folder, const std::string& name);

// A step's document read from the folder without a message; null when it
// is missing or cannot be read.
std::unique_ptr<CWQDDoc> ReadStepDocument(const std::string& path);

// The text of a file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
