// Shared by the document commands (no command of its own).

#include "tools/wqdtool/cmd_common_doc.h"

#include "tools/wqdtool/command.h"

namespace wqdtool {

// Replaces windows for the document commands: messages go to standard error and a file dialog gets
// the path set beforehand.
DocToolHost::DocToolHost(IProfileStore* profile) : m_pProfile(profile) {
    SetMessageObserver([](const ShownMessage& message) { PrintError(message.text); });
}

IProfileStore& DocToolHost::Profile() {
    return m_pProfile ? *m_pProfile : HeadlessHost::Profile();
}

std::optional<std::string> DocToolHost::RunFileDialog(const FileDialogRequest&) {
    // The answer is used up, so a second dialog without a new path gets none.
    auto answer = m_answer;
    m_answer.reset();
    return answer;
}

int RunSaveHandler(DocToolHost& host, const std::string& path,
                   const std::function<void()>& handler) {
    std::size_t shown = host.Messages().size();
    host.AnswerFileDialog(path);
    handler();
    // The handler returns nothing, so a new message is its only sign of failure.
    return host.Messages().size() == shown ? kExitOk : kExitFailure;
}

}  // namespace wqdtool
