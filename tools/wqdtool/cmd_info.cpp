// wqdtool info FILE: the settings of a document or settings file.

#include <cstdio>
#include <type_traits>

#include "record/document_io.h"
#include "record/settings_block.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

// Opens a document or settings file and prints each settings field as its name, a space and its
// value. ForEachSettingsField calls a generic lambda per field, which picks the format from the
// field's type at compile time.
int Run(const std::vector<std::string>& args);

const wqdtool::Command kInfo{
    "info", "info FILE",
    "print the settings block of a document (.wqd) or settings (.wqs) file, one field a line", Run};
const wqdtool::CommandRegistration registration(kInfo);

int Run(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(args, {});
    if (!parsed || parsed->operands.size() != 1) {
        return wqdtool::UsageError(kInfo);
    }
    wqdtool::DocToolHost host;
    auto doc = OpenDocumentOrSettings(parsed->operands[0]);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    // Doubles with 17 significant digits read back bit for bit.
    ForEachSettingsField(
        [](const char* name, const auto& field) {
            using T = std::decay_t<decltype(field)>;
            char line[128];
            // T is free of const and reference, without which neither type test would match. Each
            // field type compiles only its own branch, so a double never meets %d: 0.1 prints as
            // 0.10000000000000001, and true as 1.
            if constexpr (std::is_same_v<T, double>) {
                std::snprintf(line, sizeof line, "%s %.17g\n", name, field);
            } else if constexpr (std::is_same_v<T, bool>) {
                std::snprintf(line, sizeof line, "%s %d\n", name, field ? 1 : 0);
            } else {
                std::snprintf(line, sizeof line, "%s %d\n", name, field);
            }
            wqdtool::WriteOut(line);
        },
        *doc);
    return wqdtool::kExitOk;
}

}  // namespace
