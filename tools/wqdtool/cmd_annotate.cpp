// wqdtool annotate FILE [--sample S] [--operator O] [--notes N]
// [--replace-damaged]: the user's words in a document's measurement details,
// written in place atomically. Details that cannot be read are kept unless
// --replace-damaged says to start new ones.

#include "framework/message_text.h"
#include "record/details_trailer.h"
#include "record/document_io.h"
#include "record/short_document.h"
#include "record/user_details.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

// Changes the user's words in one document and saves it under the same path. The checks come
// first, and each refusal returns before the save, so the file is left as it was. The new words
// are laid over the present ones and handed to the document, which is written only if that
// modified it.
int Run(const std::vector<std::string>& args);

// Run is declared above because this entry stores it, while Run itself needs the entry for its
// usage error.
const wqdtool::Command kAnnotate{
    "annotate", "annotate FILE [--sample S] [--operator O] [--notes N] [--replace-damaged]",
    "set the sample, the operator or the notes of a document's measurement details (UTF-8 "
    "text; an empty value removes it) and save the document in place; the other details and "
    "the data stay as they are. A document whose details cannot be read (damaged, or written "
    "by a newer program) is refused and left as it is; with --replace-damaged its details start "
    "anew, with the program's name and the words given. A file that ends inside the data is "
    "refused",
    Run};
const wqdtool::CommandRegistration registration(kAnnotate);

int Refuse(const std::string& path, const std::string& why) {
    wqdtool::PrintError("wqdtool annotate: " + FileNameInMessage(path) + ": " + why);
    return wqdtool::kExitFailure;
}

int Run(const std::vector<std::string>& args) {
    const auto parsed =
        wqdtool::ParseArguments(args, {"--sample", "--operator", "--notes"}, {"--replace-damaged"});
    // At least one of the three words must be given; --replace-damaged alone is a usage error.
    if (!parsed || parsed->operands.size() != 1 ||
        (!parsed->Has("--sample") && !parsed->Has("--operator") && !parsed->Has("--notes"))) {
        return wqdtool::UsageError(kAnnotate);
    }
    const std::string& path = parsed->operands[0];
    // Must exist before the document is read: it prints the message boxes on standard error, which
    // is why a failed read below returns without a message of its own.
    wqdtool::DocToolHost host;
    if (DetectFileKind(path) == WqdFileKind::Settings) {
        wqdtool::PrintError("wqdtool annotate: " + FileNameInMessage(path) +
                            " is a settings file; only documents have details");
        return wqdtool::kExitFailure;
    }
    auto doc = ReadDocumentFile(path);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    if (const std::string problem = ShortFileProblem(*doc); !problem.empty()) {
        return Refuse(path, problem +
                                ". Nothing was written: saving would fill the rest of the data "
                                "with zeros.");
    }
    const bool replace = parsed->Has("--replace-damaged");
    // Without the flag, unreadable details stop the command here; with it, Replace is passed on
    // below.
    if (!doc->m_strDetailsProblem.empty() && !replace) {
        return Refuse(path, DetailsProblemText(doc->m_strDetailsProblem) +
                                " Nothing was written; --replace-damaged starts new details in "
                                "their place.");
    }
    // Starting from the present words keeps those whose option is not given.
    UserDetails user = UserDetailsOf(*doc);
    const auto take = [&parsed](const char* option, std::string& field) {
        // Presence is tested, not the text, because an empty value is a request to remove the
        // word.
        if (parsed->Has(option)) {
            field = parsed->options.at(option);
        }
    };
    take("--sample", user.sample);
    take("--operator", user.operatorName);
    take("--notes", user.notes);
    std::string error;
    if (!TakeUserDetails(*doc, user, error,
                         replace ? UnreadDetails::Replace : UnreadDetails::Keep)) {
        wqdtool::PrintError("wqdtool annotate: " + error);
        return wqdtool::kExitFailure;
    }
    // Words equal to the present ones need no write, and the command still succeeds.
    if (!doc->IsModified()) {
        return wqdtool::kExitOk;
    }
    return doc->OnSaveDocument(path) ? wqdtool::kExitOk : wqdtool::kExitFailure;
}

}  // namespace
