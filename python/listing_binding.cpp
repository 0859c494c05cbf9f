// wqd.list: the documents of a folder as the rows of `wqdtool list --json`.

#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>
#include "python/json_value.h"

#include <filesystem>

#include "framework/message_text.h"
#include "python/bindings.h"
#include "record/document_listing.h"

namespace py = pybind11;

namespace wqdpython {

namespace {

// The rows, a text the file does not tell (empty) as null.
nlohmann::ordered_json ListingRows(const std::string& folder, bool recursive) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const std::string& path : FindDocumentFiles(folder, recursive)) {
        const DocumentSummary summary = ReadDocumentSummary(path);
        nlohmann::ordered_json row = ListingJson(ListingRowOf(summary, folder), summary);
        // The loop binds value by reference, so assigning null changes the row itself. An empty
        // "notes" becomes null and reaches Python as None, while "file" is left out of the rule
        // and stays a text even when empty.
        for (auto& [key, value] : row.items()) {
            if (key != "file" && value.is_string() && value.get_ref<const std::string&>().empty()) {
                value = nullptr;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

py::object List(const std::filesystem::path& path, bool recursive) {
    const std::string folder = path.string();
    std::error_code error;
    // With the error_code overload a missing or unreachable path gives false instead of a
    // filesystem exception, so it raises the same FileError as a path that names a plain file.
    if (!std::filesystem::is_directory(folder, error)) {
        throw FileError(FileNameInMessage(folder) + " is not a folder");
    }
    nlohmann::ordered_json rows;
    {
        // ListingRows touches no Python object, so other Python threads may run while the files
        // are read. The block must close before PythonValue builds dicts, which needs the GIL; an
        // exception from the listing also takes it back on the way out.
        py::gil_scoped_release released;
        rows = ListingRows(folder, recursive);
    }
    return PythonValue(rows);
}

}  // namespace

void BindListing(py::module_& module) {
    module.def("list", &List, py::arg("folder"), py::arg("recursive") = false,
               R"(The documents (.wqd) of folder, with recursive=True also of its
subfolders, as `wqdtool list --json` gives them: one dict per file, sorted by
path, with "file" (within the folder), "measured" (UTC, ISO 8601),
"sample", "mode", "averages_done", "averages_planned", "points" and "notes";
None for what the file does not tell. A file that cannot be read gives
{"file", "error"} with the program's message. Raises wqd.FileError when
folder is not a folder.)");
}

}  // namespace wqdpython
