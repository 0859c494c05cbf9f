#pragma once
// A folder of documents as a table, one row per file: its name within the
// folder, when it was measured, the sample, the mode, the averages done and
// planned, the points and the notes; or the message of a file that cannot
// be read. The measurement browser and `wqdtool list` show the same rows.

#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "record/document_summary.h"

struct ListingRow {
    std::string file;         // the path within the folder
    std::string error;        // why the file cannot be read; the rest is empty then
    std::string errorReason;  // the same in words, when error does not say it
                              // (DocumentSummary::errorReason)
    // What is wrong with a file that can be read: it ends inside the data.
    std::string problem;
    // Why its measurement details could not be read; empty when they could.
    std::string detailsProblem;
    // When the run started (from the details), and that moment in local time.
    std::optional<std::time_t> measuredAt;
    std::string measured;
    std::string sample;
    std::string mode;  // the mode's title; empty when the details do not tell it
    int averagesDone = 0;
    int averagesPlanned = 0;
    int points = 0;
    std::string notes;
    // Settings the run was made with, beyond the averages.
    int actinicAmplitude = 0;  // mA
    int samples = 0;
    int period = 0;  // s
};

// The row of a document summarised from a file of folder.
ListingRow ListingRowOf(const DocumentSummary& summary, const std::string& folder);

// The second column, which also holds a row's message: why the file cannot
// be read, else what is wrong with it, else when it was measured.
const std::string& MessageColumnText(const ListingRow& row);

// A line of the text table: the columns separated by tabs, a tab, a line
// break or a backslash inside a text written \t, \n, \r or \\. The second
// column is MessageColumnText; a row that cannot be read has nothing else.
// The header line names the columns.
std::string ListingHeaderLine();
std::string ListingTextLine(const ListingRow& row);

// {"file", "measured" (UTC, as the details hold it), "sample", "mode" (the
// key: "normal" ...), "averages_done", "averages_planned", "points", "notes"}
// with "file_problem" when there is one, or {"file", "error"}.
nlohmann::ordered_json ListingJson(const ListingRow& row, const DocumentSummary& summary);
