// wqdtool annotate FILE [--sample S] [--operator O] [--notes N]: the user's
// words in a document's measurement details, written in place atomically.

#include <cstdio>

#include "record/document_io.h"
#include "record/user_details.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

int Run(const std::vector<std::string>& args);

const wqdtool::Command kAnnotate{
    "annotate", "annotate FILE [--sample S] [--operator O] [--notes N]",
    "set the sample, the operator or the notes of a document's measurement details (UTF-8 "
    "text; an empty value removes it) and save the document in place; the other details and "
    "the data stay as they are",
    Run};
const wqdtool::CommandRegistration registration(kAnnotate);

int Run(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(args, {"--sample", "--operator", "--notes"});
    if (!parsed || parsed->operands.size() != 1 ||
        (!parsed->Has("--sample") && !parsed->Has("--operator") && !parsed->Has("--notes"))) {
        return wqdtool::UsageError(kAnnotate);
    }
    const std::string& path = parsed->operands[0];
    wqdtool::DocToolHost host;
    if (DetectFileKind(path) == WqdFileKind::Settings) {
        std::fprintf(stderr,
                     "wqdtool annotate: %s is a settings file; only documents have details\n",
                     path.c_str());
        return wqdtool::kExitFailure;
    }
    auto doc = ReadDocumentFile(path);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    UserDetails user = UserDetailsOf(*doc);
    const auto take = [&parsed](const char* option, std::string& field) {
        if (parsed->Has(option)) {
            field = parsed->options.at(option);
        }
    };
    take("--sample", user.sample);
    take("--operator", user.operatorName);
    take("--notes", user.notes);
    std::string error;
    if (!TakeUserDetails(*doc, user, error)) {
        std::fprintf(stderr, "wqdtool annotate: %s\n", error.c_str());
        return wqdtool::kExitFailure;
    }
    if (!doc->IsModified()) {
        return wqdtool::kExitOk;
    }
    return doc->OnSaveDocument(path) ? wqdtool::kExitOk : wqdtool::kExitFailure;
}

}  // namespace
