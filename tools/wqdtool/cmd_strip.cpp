// wqdtool strip FILE -o OUT: a document without its measurement details,
// exactly 24653 bytes, for a reader that insists on that length.

#include "record/document_io.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

int Run(const std::vector<std::string>& args);

const wqdtool::Command kStrip{
    "strip", "strip FILE -o OUT",
    "write the document without its measurement details to OUT: its record alone, 24653 bytes",
    Run};
const wqdtool::CommandRegistration registration(kStrip);

int Run(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(args, {"-o"});
    if (!parsed || parsed->operands.size() != 1 || !parsed->Has("-o")) {
        return wqdtool::UsageError(kStrip);
    }
    wqdtool::DocToolHost host;
    auto doc = ReadDocumentFile(parsed->operands[0]);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    doc->DropDetails();
    return doc->OnSaveDocument(parsed->options.at("-o")) ? wqdtool::kExitOk : wqdtool::kExitFailure;
}

}  // namespace
