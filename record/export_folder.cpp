/*
 * Exports a batch of documents into one folder in two stages. All output paths are worked out
 * first, and a clash between two of them stops the batch before any document is read or written.
 * After that each file stands alone: a failure adds a message and the loop goes on with the next.
 */
#include "record/export_folder.h"

#include <filesystem>

#include "framework/atomic_file.h"
#include "framework/message_text.h"
#include "record/document_io.h"
#include "record/wqddoc.h"

std::optional<std::map<std::string, std::string>> ExportPathsInFolder(
    const std::vector<std::string>& files, const std::string& folder, DataFormat format,
    std::string& error) {
    const char* extension = format == DataFormat::Csv ? ".csv" : ".json";
    std::map<std::string, std::string> inputOf;  // by output
    std::map<std::string, std::string> outputOf;
    for (const std::string& file : files) {
        const std::filesystem::path stem = std::filesystem::path(file).stem();
        // The extension is appended to the stem, not swapped in, so run.1.wqd becomes run.1.csv
        // and keeps its .1.
        const std::string output = (std::filesystem::path(folder) / stem).string() + extension;
        // emplace leaves an existing entry alone, so taken names the earlier input: a/run.wqd and
        // b/run.wqd clash on run.csv. The same path listed twice clashes too.
        if (const auto [taken, added] = inputOf.emplace(output, file); !added) {
            error = FileNameInMessage(taken->second) + " and " + FileNameInMessage(file) +
                    " would both be written to " + FileNameInMessage(output);
            return std::nullopt;
        }
        outputOf[file] = output;
    }
    return outputOf;
}

std::vector<std::string> ExportFilesToFolder(const std::vector<std::string>& files,
                                             const std::string& folder, DataFormat format) {
    std::string error;
    const auto outputs = ExportPathsInFolder(files, folder, format, error);
    if (!outputs) {
        return {error + "."};
    }
    std::vector<std::string> failures;
    for (const std::string& file : files) {
        // doc lives for one pass of the loop, so only one document is held in memory at a time.
        const std::unique_ptr<CWQDDoc> doc = ReadDocumentQuietly(file, error);
        if (!doc) {
            failures.push_back(FileNameInMessage(file) + ": " + error);
        } else if (doc->m_nPoints == 0) {
            failures.push_back(FileNameInMessage(file) + " holds no data.");
        } else if (error = ReplaceFileAtomically(outputs->at(file), FormattedExport(*doc, format));
                   !error.empty()) {
            failures.push_back(error);
        }
    }
    return failures;
}
