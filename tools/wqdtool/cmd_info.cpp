// wqdtool info [--json] FILE: the settings of a document or settings file,
// and the measurement details of a document that has any; when the file ends
// inside the data, or the details or the fit kept in them cannot be read,
// why ("file_problem", "details_problem", "fit_problem").

#include <cstdio>
#include <type_traits>

#include "analysis/kept_fit.h"
#include "record/document_io.h"
#include "record/export_formats.h"
#include "record/settings_block.h"
#include "record/short_document.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

// Opens a document or settings file and prints each settings field as its name, a space and its
// value. ForEachSettingsField calls a generic lambda per field, which picks the format from the
// field's type at compile time.
int Run(const std::vector<std::string>& args);

const wqdtool::Command kInfo{
    "info", "info [--json] FILE",
    "print the settings block of a document (.wqd) or settings (.wqs) file, one field a line, "
    "then the measurement details of a document that has any, one a line (their path in the "
    "details, then the value as JSON), and file_problem when the file ends inside the data, "
    "details_problem or fit_problem with the reason when the details or the fit kept in them "
    "cannot be read; with --json, {\"settings\": ..., \"details\": ...} and the same problems",
    Run};
const wqdtool::CommandRegistration registration(kInfo);

void PrintSettings(const CWQDDoc& doc) {
    // Doubles with 17 significant digits read back bit for bit.
    ForEachSettingsField(
        [](const char* name, const auto& field) {
            using T = std::decay_t<decltype(field)>;
            char line[128];
            if constexpr (std::is_same_v<T, double>) {
                std::snprintf(line, sizeof line, "%s %.17g\n", name, field);
            } else if constexpr (std::is_same_v<T, bool>) {
                std::snprintf(line, sizeof line, "%s %d\n", name, field ? 1 : 0);
            } else {
                std::snprintf(line, sizeof line, "%s %d\n", name, field);
            }
            wqdtool::WriteTerminal(line);
        },
        doc);
}

// One line per value that is not an object: "run.started "2026-..."".
// Strings are written as JSON writes them, so that no line break of a text
// breaks the line, and what is left of the controls (in the names of keys
// too) is written out for the terminal.
void PrintDetails(const nlohmann::ordered_json& object, const std::string& prefix) {
    for (const auto& [key, value] : object.items()) {
        const std::string path = prefix + key;
        if (value.is_object() && !value.empty()) {
            PrintDetails(value, path + ".");
        } else {
            wqdtool::WriteTerminal(
                path + " " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                "\n");
        }
    }
}

// What is wrong with the file, and why the details or the fit kept in them
// cannot be read: "file_problem", "details_problem" and "fit_problem", each
// only when there is one.
nlohmann::ordered_json Problems(const CWQDDoc& doc) {
    nlohmann::ordered_json problems = nlohmann::ordered_json::object();
    if (const std::string problem = ShortFileProblem(doc); !problem.empty()) {
        problems["file_problem"] = problem;
    }
    if (!doc.m_strDetailsProblem.empty()) {
        problems["details_problem"] = doc.m_strDetailsProblem;
    }
    if (const std::string problem = KeptFitProblem(doc); !problem.empty()) {
        problems["fit_problem"] = problem;
    }
    return problems;
}

int Run(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(args, {}, {"--json"});
    if (!parsed || parsed->operands.size() != 1) {
        return wqdtool::UsageError(kInfo);
    }
    wqdtool::DocToolHost host;
    auto doc = OpenDocumentOrSettings(parsed->operands[0]);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    const nlohmann::ordered_json problems = Problems(*doc);
    if (parsed->Has("--json")) {
        nlohmann::ordered_json info = {{"settings", SettingsJson(*doc)},
                                       {"details", DetailsExportJson(*doc)}};
        info.update(problems);
        wqdtool::WriteOut(info.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                          "\n");
        return wqdtool::kExitOk;
    }
    PrintSettings(*doc);
    PrintDetails(DetailsExportJson(*doc), "");
    PrintDetails(problems, "");
    return wqdtool::kExitOk;
}

}  // namespace
