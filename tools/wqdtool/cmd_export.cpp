// wqdtool export FILE [-o OUT]: the text that Export data writes.

#include <cstdio>

#include "record/document_io.h"
#include "record/export_text.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

int Run(const std::vector<std::string>& args);

const wqdtool::Command kExport{
    "export", "export FILE [-o OUT]",
    "write the data of a document as Export data does (to standard output without -o)", Run};
const wqdtool::CommandRegistration registration(kExport);

int Run(const std::vector<std::string>& args) {
    bool toFile = args.size() == 3 && args[1] == "-o";
    if (args.size() != 1 && !toFile) {
        return wqdtool::UsageError(kExport);
    }
    wqdtool::DocToolHost host;
    auto doc = OpenDocumentOrSettings(args[0]);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    if (doc->m_nPoints == 0) {
        std::fprintf(stderr, "wqdtool: %s holds no data; nothing to export\n", args[0].c_str());
        return wqdtool::kExitFailure;
    }
    if (!toFile) {
        std::string text = BuildExportText(*doc);
        bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        return written && std::fflush(stdout) == 0 ? wqdtool::kExitOk : wqdtool::kExitFailure;
    }
    return wqdtool::RunSaveHandler(host, args[2], [&doc] { doc->OnExportData(); });
}

}  // namespace
