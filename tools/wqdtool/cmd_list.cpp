// wqdtool list DIR [--recursive] [--json]: the documents of a folder as the
// measurement browser lists them.

#include <filesystem>

#include "record/document_listing.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/command.h"

namespace {

// Lists the documents of one folder as tab-separated text or as a JSON array. Run finds the files,
// reads a summary of each, turns it into a row, and either prints the row or collects it. A
// summary that reports a problem does not change the exit status: past the folder check, the
// command returns kExitOk.
int Run(const std::vector<std::string>& args);

const wqdtool::Command kList{
    "list", "list DIR [--recursive] [--json]",
    "list the documents (.wqd) of the folder DIR, with --recursive also of its subfolders, one a "
    "line: file, measured (local date and time), sample, mode, averages done/planned, points, "
    "notes, separated by tabs after a header line (a tab, line break or backslash in a text "
    "written \\t, \\n, \\r, \\\\, other control characters \\xNN); a file that cannot be read "
    "with its message after its name, one that ends inside the data with that in place of the "
    "time measured. With --json, an array of objects (\"measured\" in UTC as the details hold "
    "it, \"mode\" as measure --mode names it, \"file_problem\" for a file that ends inside the "
    "data; {\"file\", \"error\"} for a file that cannot be read)",
    Run};
const wqdtool::CommandRegistration registration(kList);

int Run(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(args, {}, {"--recursive", "--json"});
    if (!parsed || parsed->operands.size() != 1) {
        return wqdtool::UsageError(kList);
    }
    const std::string& folder = parsed->operands[0];
    std::error_code error;
    // With the error_code overload a missing path gives false instead of an exception, so it gets
    // the same message as a plain file.
    if (!std::filesystem::is_directory(folder, error)) {
        wqdtool::PrintError("wqdtool list: " + folder + " is not a folder");
        return wqdtool::kExitFailure;
    }
    const bool json = parsed->Has("--json");
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    if (!json) {
        wqdtool::WriteOut(ListingHeaderLine());
    }
    for (const std::string& path : FindDocumentFiles(folder, parsed->Has("--recursive"))) {
        const DocumentSummary summary = ReadDocumentSummary(path);
        const ListingRow row = ListingRowOf(summary, folder);
        if (json) {
            // Text rows go out as they are read, while JSON rows wait for the end because the
            // array is printed in one dump.
            rows.push_back(ListingJson(row, summary));
        } else {
            wqdtool::WriteTerminal(ListingTextLine(row));
        }
    }
    if (json) {
        // The replace handler swaps invalid UTF-8 for a replacement character; the default handler
        // would throw and lose the whole list. A folder without documents still prints [].
        wqdtool::WriteOut(rows.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                          "\n");
    }
    return wqdtool::kExitOk;
}

}  // namespace
