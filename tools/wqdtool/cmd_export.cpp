// wqdtool export FILE [-o OUT]: the text that Export data writes.
// wqdtool export FILE... --format csv|json [-o OUT | -d OUTDIR]: the data as
// CSV or JSON for scripts, one output per input.
// wqdtool export FILE|FOLDER --format nexus -o OUT.nxs: a NeXus file of a
// document, or of the series whose output folder FOLDER is.

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/atomic_file.h"
#include "framework/message_text.h"
#include "record/document_io.h"
#include "record/export_folder.h"
#include "record/export_formats.h"
#include "record/export_text.h"
#include "record/nexus_export.h"
#include "series/series_nexus.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

// Writes the data of measured documents as text, CSV, JSON or NeXus. Run parses the arguments and
// picks a path by --format: ExportText without it, ExportNexus for nexus, otherwise
// ExportFormatted. Each path checks its own mix of operands, -o and -d before it opens a document,
// and a document named as an operand goes through OpenWithData, so one without points counts as a
// failure. Run is declared ahead of its body because kExport stores it while the functions in
// between need kExport for their usage errors.
int Run(const std::vector<std::string>& args);

const wqdtool::Command kExport{
    "export",
    "export FILE... [--format csv|json] [-o OUT | -d OUTDIR] | export FILE|FOLDER --format nexus "
    "-o OUT.nxs",
    "write the data of a document as Export data does (to standard output without -o); with "
    "--format, as CSV (a header line, 17 significant digits) or JSON (the settings, the times, "
    "the averages and their mean) for scripts, several documents into the existing folder "
    "OUTDIR, each to its name with .csv or .json for its extension; with --format nexus, as a "
    "NeXus (HDF5) file of the document, or of the series whose output folder FOLDER is: an "
    "entry for each measured step, the plan and the summary",
    Run};
// Namespace-scope objects of one file are initialised in the order of their definitions, so
// kExport must stay above this line to be complete when it is registered.
const wqdtool::CommandRegistration registration(kExport);

// The document of file when it holds data; nothing (after saying why) otherwise.
std::unique_ptr<CWQDDoc> OpenWithData(const std::string& file) {
    auto doc = OpenDocumentOrSettings(file);
    // The null test comes first: a file that failed to open skips this block and is returned as
    // null too, so callers need a single check for both cases.
    if (doc && doc->m_nPoints == 0) {
        std::fprintf(stderr, "wqdtool: %s holds no data; nothing to export\n",
                     FileNameInMessage(file).c_str());
        return nullptr;
    }
    return doc;
}

int ExportText(const wqdtool::Arguments& parsed) {
    if (parsed.operands.size() != 1 || parsed.Has("-d")) {
        return wqdtool::UsageError(kExport);
    }
    wqdtool::DocToolHost host;
    auto doc = OpenWithData(parsed.operands[0]);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    if (!parsed.Has("-o")) {
        wqdtool::WriteOut(BuildExportText(*doc));
        return wqdtool::kExitOk;
    }
    return wqdtool::RunSaveHandler(host, parsed.options.at("-o"), [&doc] { doc->OnExportData(); });
}

int ExportFormatted(const wqdtool::Arguments& parsed, DataFormat format) {
    const std::vector<std::string>& files = parsed.operands;
    // Two files without -d would have to share one output, so they are refused; one file with
    // neither option is fine and goes to standard output. -o and -d together are refused even for
    // one file.
    if (files.empty() || (parsed.Has("-o") && parsed.Has("-d")) ||
        (files.size() > 1 && !parsed.Has("-d"))) {
        return wqdtool::UsageError(kExport);
    }
    std::map<std::string, std::string> outputOf;
    if (parsed.Has("-d")) {
        const std::string& folder = parsed.options.at("-d");
        std::string clash;
        // Output paths are settled for all inputs before the first document is opened, so a clash
        // ends the command with nothing written.
        const auto outputs = ExportPathsInFolder(files, folder, format, clash);
        if (!outputs) {
            std::fprintf(stderr, "wqdtool export: %s\n", clash.c_str());
            return wqdtool::UsageError(kExport);
        }
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            std::fprintf(stderr, "wqdtool export: %s is not a folder\n",
                         FileNameInMessage(folder).c_str());
            return wqdtool::kExitFailure;
        }
        outputOf = *outputs;
    } else if (parsed.Has("-o")) {
        outputOf[files[0]] = parsed.options.at("-o");
    }
    wqdtool::DocToolHost host;
    int status = wqdtool::kExitOk;
    for (const std::string& file : files) {
        // A file that fails marks the whole run as failed but does not stop it: with three files
        // and the second unreadable, the first and third are still exported and the exit status is
        // kExitFailure.
        const auto doc = OpenWithData(file);
        if (!doc) {
            status = wqdtool::kExitFailure;
            continue;
        }
        const std::string data = FormattedExport(*doc, format);
        // An empty map means neither -o nor -d was given, and the check at the top then leaves
        // exactly one file, so standard output holds a single export. Otherwise the operand as
        // typed is the key.
        if (outputOf.empty()) {
            wqdtool::WriteOut(data);
        } else if (const std::string error = ReplaceFileAtomically(outputOf.at(file), data);
                   !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            status = wqdtool::kExitFailure;
        }
    }
    return status;
}

int ExportNexus(const wqdtool::Arguments& parsed) {
    if (parsed.operands.size() != 1 || !parsed.Has("-o") || parsed.Has("-d")) {
        return wqdtool::UsageError(kExport);
    }
    const std::string& input = parsed.operands[0];
    const std::string& output = parsed.options.at("-o");
    std::error_code ignored;
    std::string error;
    // Only an existing folder is taken as a series. A path that does not exist gives false and
    // goes on to the document branch, where the failed open ends the command.
    if (std::filesystem::is_directory(input, ignored)) {
        error = WriteSeriesNexus(input, output);
    } else {
        wqdtool::DocToolHost host;
        const auto doc = OpenWithData(input);
        if (!doc) {
            return wqdtool::kExitFailure;
        }
        error = WriteDocumentNexus(*doc, output);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return wqdtool::kExitFailure;
    }
    return wqdtool::kExitOk;
}

int Run(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(args, {"-o", "-d", "--format"});
    if (!parsed) {
        return wqdtool::UsageError(kExport);
    }
    if (!parsed->Has("--format")) {
        return ExportText(*parsed);
    }
    const std::string& format = parsed->options.at("--format");
    if (format == "nexus") {
        return ExportNexus(*parsed);
    }
    if (format != "csv" && format != "json") {
        std::fprintf(stderr, "wqdtool export: --format takes csv, json or nexus: '%s'\n",
                     format.c_str());
        return wqdtool::UsageError(kExport);
    }
    return ExportFormatted(*parsed, format == "csv" ? DataFormat::Csv : DataFormat::Json);
}

}  // namespace
