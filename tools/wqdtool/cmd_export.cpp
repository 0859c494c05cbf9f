// wqdtool export FILE [-o OUT]: the text that Export data writes.

#include <cstdio>

#include "record/document_io.h"
#include "record/export_text.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

int Run(const std::vector<std::string>& args);

const wqdtool::Command kExport{
    "export", "export FILE [-o OUT]",
    "write the data of a document as Export data does (to standard output without -o)", Run};
const wqdtool::CommandRegistration registration(kExport);

int Run(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(args, {"-o"});
    if (!parsed || parsed->operands.size() != 1) {
        return wqdtool::UsageError(kExport);
    }
    const std::string& file = parsed->operands[0];
    wqdtool::DocToolHost host;
    auto doc = OpenDocumentOrSettings(file);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    if (doc->m_nPoints == 0) {
        std::fprintf(stderr, "wqdtool: %s holds no data; nothing to export\n", file.c_str());
        return wqdtool::kExitFailure;
    }
    if (!parsed->Has("-o")) {
        wqdtool::WriteOut(BuildExportText(*doc));
        return wqdtool::kExitOk;
    }
    return wqdtool::RunSaveHandler(host, parsed->options.at("-o"), [&doc] { doc->OnExportData(); });
}

}  // namespace
