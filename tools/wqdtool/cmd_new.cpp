// wqdtool new OUT: File › New, then Save: a document made from the user's
// profile, saved to OUT.

#include "framework/doctemplate.h"
#include "framework/qt/user_profile.h"
#include "framework/view.h"
#include "record/document_io.h"
#include "record/record_ids.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

// Creates a document from the user's profile and saves it to the path given. Run sets up the
// profile store and the host, makes the document through a template, and then saves it with
// DoFileSave, the path being supplied through the host.
int Run(const std::vector<std::string>& args);

const wqdtool::Command kNew{
    "new", "new OUT",
    "save a new document with the settings of the user's profile, as File > New and Save do", Run};
const wqdtool::CommandRegistration registration(kNew);

int Run(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(args, {});
    if (!parsed || parsed->operands.size() != 1) {
        return wqdtool::UsageError(kNew);
    }
    const auto profile = MakeUserProfileStore();
    wqdtool::DocToolHost host(profile.get());
    CDocTemplate docTemplate(IDR_WQDTYPE_DOCSTRING, kWqdDocString, nullptr, nullptr);
    auto doc = NewDocument(&docTemplate);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    // The answer has to be in place before DoFileSave runs, since the path is not passed to it.
    host.AnswerFileDialog(parsed->operands[0]);
    return doc->DoFileSave() ? wqdtool::kExitOk : wqdtool::kExitFailure;
}

}  // namespace
