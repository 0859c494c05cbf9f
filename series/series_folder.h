#pragma once
// The output folder of a series is its state: plan.json, summary.csv and one
// document per step. Before anything is measured the folder must be empty
// (it is made when missing) or hold this very series, which a resume
// continues with its first incomplete step; anything else is refused. A
// step is complete when its document holds all its averages; completed
// steps are never written again.
//
// A file counts as a step's document only when it is a regular file of the
// user's that holds the whole record, with details that can be read and
// name the series and the step. What else stands at a step's name is
// measured again, and said: a symbolic link, a FIFO or a device there is
// replaced by the step's document, never followed; a folder there is refused.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "series/output_folder.h"
#include "series/series_steps.h"

class CWQDDoc;

inline constexpr const char* kSummaryFileName = "summary.csv";

// What the folder holds, as far as the series is concerned.
struct FolderSurvey {
    std::string error;                // empty when the series may run there
    bool holdsSeries = false;         // plan.json of this series is there
    std::size_t firstIncomplete = 0;  // index of the step to measure first
    bool firstIsPartial = false;      // that step has a document with some averages
    // What stands at the names of the series' files that the series did not
    // write there, for the user: "light-004.wqd is a symbolic link: step 4 is
    // measured again, and its document replaces the link, not what it points to."
    std::vector<std::string> notes;
    // The text of plan.json that the folder was compared with.
    std::string recordText;
};

// Looks at folder for the series of recordText (the plan.json it would
// write), without changing anything. Without resume only an empty or missing
// folder is taken; with resume also one that holds this series. Files the
// atomic writes left behind (".NAME.….tmp") and the lock file of a series
// that ended are passed over. Refused also: a folder that
// SeriesOutputFolder::Open refuses, among them one another series runs in.
FolderSurvey SurveyOutputFolder(const std::string& folder, const ResolvedSeries& series,
                                const std::string& recordText, bool resume);
// The same for a folder already open, which the series has locked.
FolderSurvey SurveyOpenFolder(const SeriesOutputFolder& folder, const ResolvedSeries& series,
                              const std::string& recordText, bool resume);

// A step's document as the folder holds it.
struct StepFile {
    std::unique_ptr<CWQDDoc> doc;  // when it counts as the step's document
    // Why a file at the step's name does not count ("the file ends inside
    // the data: 1000 of 24653 bytes", "it is step 2 of the series dark");
    // empty when it counts or there is none.
    std::string problem;
};
StepFile ReadStepFile(const SeriesOutputFolder& folder, const ResolvedSeries& series,
                      const SeriesStep& step);

// Makes the folder when it is missing, closed to the writes of users outside
// its group; "" or the message naming it and the cause.
std::string MakeOutputFolder(const std::string& folder);

// "" when a file can be made in folder; else the message naming the folder
// and the cause.
std::string CheckFolderWritable(const std::string& folder);

// The path of a file in the folder.
std::string PathInFolder(const std::string& folder, const std::string& name);

// The content of the file at path (a link there followed), read only when
// it is a regular file of at most kMaxSeriesFileBytes; nothing otherwise.
std::optional<std::string> ReadWholeFile(const std::string& path);
