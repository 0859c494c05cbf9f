#pragma once
// What the document commands of wqdtool share: a headless host that prints
// every message box on standard error and answers file dialogs with the
// path given on the command line, exactly as given.

#include <functional>
#include <optional>
#include <string>

#include "framework/headless/headless_host.h"

namespace wqdtool {

class DocToolHost : public HeadlessHost {
public:
    // With a profile, documents read and write that one; without, a profile in
    // memory that ends with the command.
    explicit DocToolHost(IProfileStore* profile = nullptr);

    IProfileStore& Profile() override;
    std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;

    // The path the next file dialog returns.
    void AnswerFileDialog(const std::string& path) { m_answer = path; }

private:
    IProfileStore* m_pProfile;
    std::optional<std::string> m_answer;
};

// Runs a command handler that writes a file chosen in its save dialog, with
// path as the choice. Fails when the handler showed a message (on standard
// error: the file could not be written, and why).
int RunSaveHandler(DocToolHost& host, const std::string& path,
                   const std::function<void()>& handler);

}  // namespace wqdtool
