/*
 * Exports the output folder of a series as a single HDF5 image in the NeXus layout.
 * WriteSeriesNexus reads plan.json first, because the steps resolved from it give the file names
 * to look for, then the summary and the document of each step. The image is built in memory only
 * after all of these were read, and the last call puts it at the target path. A failure on the way
 * is returned as a message and leaves that path as it was.
 */
#include "series/series_nexus.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "framework/memfile.h"
#include "framework/message_text.h"
#include "framework/regular_file.h"
#include "record/nexus_export.h"
#include "record/wqddoc.h"
#include "series/output_folder.h"
#include "series/series_folder.h"
#include "series/series_record.h"
#include "series/series_summary.h"

namespace {

// The summary's columns of words, and of whole numbers; the others hold
// numbers with a fraction, or nothing where a value is missing.
const std::set<std::string> kTextColumns = {"label",  "file",     "start_utc",
                                            "status", "fit_note", "note"};
const std::set<std::string> kCountColumns = {"step", "averages_done", "averages_planned"};

// The whole field has to be one number: "12.5" gives 12.5, while "12.5 s", " 12" and an empty
// field give nothing. from_chars ignores the locale, so the decimal sign is a point whatever the
// user's settings are.
std::optional<double> NumberOf(const std::string& field) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

// While error is empty, each row has as many fields as there are columns; AddSummaryColumn relies
// on this when it indexes the rows without a check.
struct SummaryTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    std::string error;
};

// The text is cut at newlines before the fields are split, so a field cannot contain a line break.
// An empty text gives no columns, no rows and no error.
SummaryTable ReadSummaryTable(const std::string& text, const std::string& path) {
    SummaryTable table;
    std::size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline still counts: start then lands one past the end of the
        // text and the loop stops.
        if (end == std::string::npos) {
            end = text.size();
        }
        std::vector<std::string> fields = SplitCsvLine(text.substr(start, end - start));
        start = end + 1;
        if (line == 1) {
            table.columns = std::move(fields);
            std::set<std::string> seen;
            for (const std::string& column : table.columns) {
                // Compared by dataset name and not by title, because HDF5 takes a name only once
                // in a group: two titles giving the same name would collide in AddSummaryColumn.
                if (!seen.insert(NexusMemberName(column)).second) {
                    table.error =
                        FileNameInMessage(path) + ": the column \"" + column + "\" comes twice.";
                    return table;
                }
            }
        } else if (fields.size() != table.columns.size()) {
            table.error = FileNameInMessage(path) + ", line " + std::to_string(line) + ": " +
                          std::to_string(fields.size()) + " fields where the header has " +
                          std::to_string(table.columns.size()) + ".";
            return table;
        } else {
            table.rows.push_back(std::move(fields));
        }
    }
    return table;
}

// One column as a dataset: words as texts; numbers (whole ones in a column
// of counts) as numbers, with NaN where the field is empty; a column of
// numbers with a field that is none as texts.
void AddSummaryColumn(hdf5::Group& summary, const SummaryTable& table, std::size_t column) {
    const std::string& title = table.columns[column];
    std::vector<std::string> texts;
    std::vector<double> numbers;
    // Both flags start from the title and can only be cleared by the rows, so one odd field
    // decides for the whole column: "1.5" and "" become 1.5 and NaN, but "1.5" and "x" become two
    // texts.
    bool allNumbers = !kTextColumns.contains(title);
    bool allWhole = kCountColumns.contains(title);
    for (const std::vector<std::string>& row : table.rows) {
        const std::string& field = row[column];
        texts.push_back(field);
        const std::optional<double> number =
            field.empty() ? std::optional(std::numeric_limits<double>::quiet_NaN())
                          : NumberOf(field);
        allNumbers = allNumbers && number.has_value();
        // NaN is not finite, so a count column with an empty field is written as doubles: integers
        // have no value for a missing count.
        allWhole = allWhole && number && std::isfinite(*number) && std::trunc(*number) == *number;
        // The 0.0 only keeps the list as long as the rows; it is not written, since a field that
        // is no number has cleared allNumbers by now.
        numbers.push_back(number.value_or(0.0));
    }
    const std::string name = NexusMemberName(title);
    if (!allNumbers) {
        summary.AddTexts(name, texts);
    } else if (allWhole) {
        summary.AddInt64s(name, std::vector<std::int64_t>(numbers.begin(), numbers.end()));
    } else {
        summary.AddDoubles(name, numbers);
    }
}

// Pads on the left and never cuts: 7 at width 3 gives "007", 1234 stays "1234". The comparison
// comes before the subtraction because the unsigned difference would wrap round for a long number.
std::string DigitsOf(std::size_t number, std::size_t width) {
    std::string digits = std::to_string(number);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// A file of the folder as the series reads its files: only a regular file
// of bounded size. Nothing, and no error, when it is missing.
std::optional<std::string> ReadFolderFile(const std::string& path, std::string& error) {
    // A missing file leaves error untouched, so a caller has to look at error as well as at the
    // result to tell a missing file from one that cannot be read.
    RegularFileText text = ReadRegularFile(AT_FDCWD, path, kMaxSeriesFileBytes, LinkAtName::Follow);
    if (!text.bytes && text.error != ENOENT) {
        error = "Cannot read " + FileNameInMessage(path) + ": " + text.problem + ".";
    }
    return std::move(text.bytes);
}

}  // namespace

std::string WriteSeriesNexus(const std::string& folder, const std::string& path) {
    std::string error;
    const std::string planPath = PathInFolder(folder, kSeriesRecordName);
    const std::optional<std::string> planText = ReadFolderFile(planPath, error);
    if (!planText) {
        return error.empty() ? FileNameInMessage(folder) +
                                   " holds no series: " + kSeriesRecordName + " cannot be read."
                             : error;
    }
    const SeriesRecord record = ReadSeriesRecord(*planText);
    if (!record.error.empty()) {
        return FileNameInMessage(planPath) + ": " + record.error;
    }
    const ResolvedSeries& series = record.series;

    SummaryTable summary;
    const std::string summaryPath = PathInFolder(folder, kSummaryFileName);
    const std::optional<std::string> summaryText = ReadFolderFile(summaryPath, error);
    // Tested by error and not by the missing text: a folder without a summary is exported too,
    // just without the summary group.
    if (!error.empty()) {
        return error;
    }
    if (summaryText) {
        summary = ReadSummaryTable(*summaryText, summaryPath);
        if (!summary.error.empty()) {
            return summary.error;
        }
    }

    // Every step's document, as it stands at the step's name, is read before
    // anything is written.
    const std::size_t width = std::max<std::size_t>(3, std::to_string(series.steps.size()).size());
    std::vector<std::pair<std::string, std::unique_ptr<CWQDDoc>>> entries;
    for (const SeriesStep& step : series.steps) {
        const std::string stepPath = PathInFolder(folder, step.FileName(series.name));
        const std::optional<std::string> bytes = ReadFolderFile(stepPath, error);
        if (!error.empty()) {
            return error;
        }
        if (!bytes) {
            continue;  // not measured yet
        }
        auto doc = std::make_unique<CWQDDoc>();
        doc->KeepSettingsOutOfProfile();
        CMemFile file(*bytes, stepPath);
        // One document that cannot be loaded ends the export; leaving it out would make its step
        // look as if it had not been measured.
        if (const std::string failure = doc->LoadFromFile(file); !failure.empty()) {
            return FileNameInMessage(stepPath) + ": " + failure;
        }
        // Equal widths make the order of names the order of steps: 12 steps give step_001 to
        // step_012, and 1200 steps start at step_0001.
        entries.emplace_back("step_" + DigitsOf(static_cast<std::size_t>(step.number), width),
                             std::move(doc));
    }

    hdf5::MemoryFile file;
    hdf5::Group root = file.Root();
    // The first entry is the first step with a document, which need not be step 1; with none
    // measured the name handed over is empty.
    SetNexusRootAttributes(root, std::filesystem::path(path).filename().string(),
                           entries.empty() ? std::string() : entries.front().first);
    for (const auto& [name, doc] : entries) {
        AddNexusEntry(root, name, *doc);
    }
    hdf5::Group group = root.AddGroup("series", "NXcollection");
    group.AddText("name", series.name);
    // The text goes in as it was read from the folder, not as a record written anew from the
    // parsed plan.
    group.AddText("plan", *planText).Attribute("type", "application/json");
    if (summaryText) {
        hdf5::Group table = group.AddGroup("summary", "NXcollection");
        // Keeps the titles and their order as the header had them, which the names of the datasets
        // need not show.
        table.Attribute("columns", summary.columns);
        for (std::size_t column = 0; column < summary.columns.size(); ++column) {
            AddSummaryColumn(table, summary, column);
        }
    }
    return WriteNexusImage(file.Image(), path);
}
