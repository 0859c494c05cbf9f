/*
 * Turns the summary of a document file into a table row, and that row into a line of text or a
 * JSON object. ListingRowOf runs first; the two writers then work from its row. An unreadable file
 * is carried through as a row with a path and an error, and each writer tests for that error
 * before it uses other fields. The text line shows the local start time, while the JSON takes the
 * stored timestamp from the summary.
 */
#include "record/document_listing.h"

#include <filesystem>

#include "record/mode_names.h"
#include "record/utc_time.h"

namespace {

// A text as one column of a tab-separated line.
std::string ColumnText(const std::string& text) {
    std::string column;
    for (const char c : text) {
        switch (c) {
            case '\t':
                column += "\\t";
                break;
            case '\n':
                column += "\\n";
                break;
            case '\r':
                column += "\\r";
                break;
            // The backslash is escaped as well, so that a real tab (written \t) and a text that
            // already holds a backslash and a t (written \\t) stay distinct.
            case '\\':
                column += "\\\\";
                break;
            default:
                column += c;
        }
    }
    return column;
}

const char* ModeKeyOf(const DocumentSummary& summary) {
    return summary.record ? ModeKey(summary.record->mode) : "";
}

}  // namespace

ListingRow ListingRowOf(const DocumentSummary& summary, const std::string& folder) {
    ListingRow row;
    // Compares the paths as text, without asking the file system: with folder /data, /data/a/x.wqd
    // gives a/x.wqd, while /other/x.wqd gives ../other/x.wqd and so counts as outside. The result
    // is empty when no relative path can be formed, which must be tested before its first part is
    // looked at.
    const std::filesystem::path within =
        std::filesystem::path(summary.path).lexically_relative(folder);
    // A file outside the folder keeps its whole path.
    row.file = within.empty() || *within.begin() == ".." ? summary.path : within.string();
    if (!summary.error.empty()) {
        row.error = summary.error;
        row.errorReason = summary.errorReason;
        return row;
    }
    row.problem = summary.fileProblem;
    row.detailsProblem = summary.detailsProblem;
    const MeasurementDetails& details = summary.details;
    // Without run details measuredAt stays unset and measured empty, so a row without a time can
    // be told from one with a time.
    if (details.run) {
        row.measuredAt = ParseTimestamp(details.run->started);
        row.measured = LocalTimeOfTimestamp(details.run->started);
    }
    row.sample = details.sample;
    row.mode = summary.record ? ModeTitle(summary.record->mode) : "";
    row.averagesDone = summary.settings.m_nAveragesDone;
    row.averagesPlanned = summary.settings.m_nAverages;
    row.points = summary.settings.m_nPoints;
    row.notes = details.notes;
    row.actinicAmplitude = summary.settings.m_nActinicAmplitude;
    row.samples = summary.settings.m_nPulses;
    row.period = summary.settings.m_nRepetition;
    return row;
}

std::string ListingHeaderLine() {
    return "file\tmeasured\tsample\tmode\taverages\tpoints\tnotes\n";
}

const std::string& MessageColumnText(const ListingRow& row) {
    // The result refers into row, so it is valid only as long as row lives and is unchanged.
    return !row.error.empty() ? row.error : !row.problem.empty() ? row.problem : row.measured;
}

std::string ListingTextLine(const ListingRow& row) {
    if (!row.error.empty()) {
        // One tab before the error and five after it make the same seven columns as the header
        // line, so a reader splitting on tabs needs no special case.
        return ColumnText(row.file) + '\t' + ColumnText(row.error) + "\t\t\t\t\t\n";
    }
    return ColumnText(row.file) + '\t' + ColumnText(MessageColumnText(row)) + '\t' +
           ColumnText(row.sample) + '\t' + ColumnText(row.mode) + '\t' +
           std::to_string(row.averagesDone) + '/' + std::to_string(row.averagesPlanned) + '\t' +
           std::to_string(row.points) + '\t' + ColumnText(row.notes) + '\n';
}

// row and summary must belong to the same file, as the values are drawn from both.
nlohmann::ordered_json ListingJson(const ListingRow& row, const DocumentSummary& summary) {
    if (!row.error.empty()) {
        return {{"file", row.file}, {"error", row.error}};
    }
    const MeasurementDetails& details = summary.details;
    nlohmann::ordered_json json = {{"file", row.file},
                                   {"measured", details.run ? details.run->started : std::string()},
                                   {"sample", row.sample},
                                   {"mode", ModeKeyOf(summary)},
                                   {"averages_done", row.averagesDone},
                                   {"averages_planned", row.averagesPlanned},
                                   {"points", row.points},
                                   {"notes", row.notes}};
    if (!row.problem.empty()) {
        json["file_problem"] = row.problem;
    }
    return json;
}
