/*
 * Passes each pane update to DocToolHost and then mirrors it on standard error. m_lineShown
 * records whether an unfinished progress line is on the terminal, so that whole-line messages
 * clear it first and do not end up appended to it.
 */
#include "tools/wqdtool/progress_host.h"

#include <unistd.h>

#include <cstdio>

#include "view/form_ids.h"

namespace wqdtool {

namespace {

// Back to the start of the line and clear it.
constexpr const char* kClearLine = "\r\033[K";

}  // namespace

ProgressHost::ProgressHost(IProfileStore* profile, bool quiet)
    : DocToolHost(profile),
      m_quiet(quiet),
      m_showProgress(!quiet && ::isatty(STDERR_FILENO) == 1) {}

void ProgressHost::SetStatusPaneProgress(UINT paneId, const std::string& text, int value,
                                         int maximum) {
    DocToolHost::SetStatusPaneProgress(paneId, text, value, maximum);
    if (!m_showProgress) {
        return;
    }
    // No line feed, so the next update overwrites this one; an empty text just clears the line and
    // leaves none shown.
    std::fprintf(stderr, "%s%s", kClearLine, text.c_str());
    std::fflush(stderr);
    m_lineShown = !text.empty();
}

void ProgressHost::SetStatusPaneText(UINT paneId, const std::string& text) {
    DocToolHost::SetStatusPaneText(paneId, text);
    // Other panes and an emptied outcome print nothing. Quiet is not tested here: the caller
    // decides.
    if (paneId != ID_INDICATOR_OUTCOME || text.empty()) {
        return;
    }
    ClearProgressLine();
    std::fprintf(stderr, "%s\n", text.c_str());
}

void ProgressHost::Note(const std::string& text) {
    if (m_quiet) {
        return;
    }
    ClearProgressLine();
    std::fprintf(stderr, "%s\n", text.c_str());
}

void ProgressHost::ClearProgressLine() {
    if (m_lineShown) {
        std::fputs(kClearLine, stderr);
        m_lineShown = false;
    }
}

}  // namespace wqdtool
