// wqdtool settings FILE OUT: the settings file that Save settings writes.

#include "record/document_io.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

// Opens a document or settings file and runs its Save settings handler, with the second operand as
// the file to write.
int Run(const std::vector<std::string>& args);

const wqdtool::Command kSettings{
    "settings", "settings FILE OUT",
    "write the settings of a document (or settings file) to a settings file as Save settings "
    "does",
    Run};
const wqdtool::CommandRegistration registration(kSettings);

int Run(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(args, {});
    if (!parsed || parsed->operands.size() != 2) {
        return wqdtool::UsageError(kSettings);
    }
    wqdtool::DocToolHost host;
    auto doc = OpenDocumentOrSettings(parsed->operands[0]);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    // The handler runs through RunSaveHandler, which is given the output name and supplies the
    // exit status; doc is captured by reference and lives until the call returns.
    return wqdtool::RunSaveHandler(host, parsed->operands[1], [&doc] { doc->OnSaveSettings(); });
}

}  // namespace
