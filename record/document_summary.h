#pragma once
// What a listing of documents needs of each file, read without its arrays:
// the settings block at its start and the measurement details after its
// record. The file is judged as opening it judges it: a file that opening
// refuses gets the same message, and details that opening could not read
// the same problem.

#include <optional>
#include <string>
#include <vector>

#include "record/measurement_details.h"
#include "record/settings_block.h"

struct DocumentSummary {
    std::string path;
    // Why the file cannot be opened as a document ("Unexpected file format.");
    // empty when it can, and then the fields below hold what it holds.
    std::string error;
    // The same in words, for a file that holds no document's settings at its
    // start: "the file is empty", "it is a settings file, not a document";
    // empty when error says it all (a file that cannot be opened or read).
    std::string errorReason;
    SettingsBlock settings;
    MeasurementDetails details;
    // The mode and the ranges, when the details carry them.
    std::optional<RecordFields> record;
    std::string detailsProblem;
    // What is wrong with a file that opens: it ends inside the data
    // (record/short_document.h); empty when it holds the whole record.
    std::string fileProblem;
};

// Reads the first 77 bytes of path and the trailer after its record.
DocumentSummary ReadDocumentSummary(const std::string& path);

// The document files (names ending in ".wqd", in any case) of folder, with
// recursive also those of its subfolders, sorted by path. Folders that
// cannot be read are passed over; symbolic links to folders are not followed.
// With folders, also the subfolders looked into.
std::vector<std::string> FindDocumentFiles(const std::string& folder, bool recursive,
                                           std::vector<std::string>* folders = nullptr);
