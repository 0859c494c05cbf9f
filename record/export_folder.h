#pragma once
// The data of several document files as CSV or JSON files in one folder
// (wqdtool export -d, the measurement browser's Export).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "record/export_formats.h"

// The file each document file is exported to in folder: folder/NAME.csv or
// NAME.json, NAME the document's file name without its extension. Nothing,
// and error naming them, when two documents would be written to one file.
std::optional<std::map<std::string, std::string>> ExportPathsInFolder(
    const std::vector<std::string>& files, const std::string& folder, DataFormat format,
    std::string& error);

// Reads each document file (without message boxes) and writes its data into
// folder, each file atomically. The messages of what could not be done: two
// documents of one name, a file that cannot be read (as opening it says), a
// document without data, a file that cannot be written; none when every
// document was written.
std::vector<std::string> ExportFilesToFolder(const std::vector<std::string>& files,
                                             const std::string& folder, DataFormat format);
