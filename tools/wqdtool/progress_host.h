#pragma once
// The host of wqdtool's measurement window. A run's progress, which the
// program with windows shows in its status bar, goes to one line of standard
// error that each update rewrites, when standard error is a terminal and
// progress was not silenced; the outcome pane's text (a stopped run) is
// printed as a line of its own, and so are the notes of a run (its
// instrument lost and back) unless progress was silenced.

#include <string>

#include "tools/wqdtool/cmd_common_doc.h"

namespace wqdtool {

class ProgressHost : public DocToolHost {
public:
    ProgressHost(IProfileStore* profile, bool quiet);

    void SetStatusPaneProgress(UINT paneId, const std::string& text, int value,
                               int maximum) override;
    void SetStatusPaneText(UINT paneId, const std::string& text) override;
    // A line on standard error, unless quiet.
    void Note(const std::string& text);

private:
    // Clears the progress line when one is shown.
    void ClearProgressLine();

    bool m_quiet;
    bool m_showProgress;
    bool m_lineShown = false;
};

}  // namespace wqdtool
