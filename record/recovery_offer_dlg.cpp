#include "record/recovery_offer_dlg.h"

#include <algorithm>

#include "framework/ddx.h"
#include "framework/host.h"
#include "framework/message_text.h"
#include "record/record_ids.h"
#include "record/recovery_store.h"

namespace {

// Dialog units: a line of text, a check box, the margins, and the width the
// dialog's font gives a character on average (generously, so that no line
// is cut).
constexpr int kMargin = 7;
constexpr int kLineHeight = 8;
constexpr int kCheckBoxHeight = 10;
constexpr int kCharWidth = 4;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kMinimumWidth = 2 * kButtonWidth + 3 * kMargin;

constexpr const char* kIntroduction =
    "Measurements that were not saved were found. The ticked ones are restored, the others "
    "deleted; Cancel keeps them all for the next start.";

std::string SetAsideNote(const std::string& folder) {
    return "Files that cannot be read are moved to " + FileNameInMessage(folder) +
           " as \u2026.wqd.bad and removed after " + std::to_string(kSetAsideKeptDays) + " days.";
}

int TextWidth(const std::string& text) {
    return static_cast<int>(text.size()) * kCharWidth;
}

}  // namespace

CRecoveryOfferDlg::CRecoveryOfferDlg(const std::vector<std::string>& questions,
                                     const std::string& folder)
    : CDialog(IDD_RECOVERY_OFFER), m_restore(questions.size(), 1) {
    const std::string note = SetAsideNote(folder);
    int width = std::max({kMinimumWidth, TextWidth(kIntroduction), TextWidth(note)});
    for (const std::string& question : questions) {
        width = std::max(width, TextWidth(question) + kCheckBoxHeight);
    }
    std::vector<ControlTemplate> controls;
    int y = kMargin;
    controls.push_back(
        {ControlKind::Label, IDC_STATIC, kIntroduction, kMargin, y, width, kLineHeight});
    y += kLineHeight + kMargin;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        controls.push_back({ControlKind::CheckBox, IDC_RECOVERY_FIRST_FILE + static_cast<int>(i),
                            questions[i], kMargin, y, width, kCheckBoxHeight});
        y += kCheckBoxHeight + 2;
    }
    y += kMargin;
    controls.push_back({ControlKind::Label, IDC_STATIC, note, kMargin, y, width, kLineHeight});
    y += kLineHeight + kMargin;
    const int right = kMargin + width;
    controls.push_back({ControlKind::DefPushButton, IDOK, "OK", right - 2 * kButtonWidth - kMargin,
                        y, kButtonWidth, kButtonHeight});
    controls.push_back({ControlKind::PushButton, IDCANCEL, "Cancel", right - kButtonWidth, y,
                        kButtonWidth, kButtonHeight});
    m_template = {IDD_RECOVERY_OFFER,
                  "Unsaved measurements",
                  right + kMargin,
                  y + kButtonHeight + kMargin,
                  "MS Shell Dlg",
                  8,
                  false,
                  std::move(controls)};
}

void CRecoveryOfferDlg::DoDataExchange(CDataExchange* pDX) {
    for (std::size_t i = 0; i < m_restore.size(); ++i) {
        DDX_Check(pDX, IDC_RECOVERY_FIRST_FILE + static_cast<int>(i), m_restore[i]);
    }
}
