/*
 * Builds the template of the recovery dialog at run time from the questions it is given, and
 * carries the ticks between the check boxes and m_restore. The constructor first makes the list's
 * rows, derives the sizes of list and dialog from them within fixed limits, then places the
 * controls from top to bottom. DoDataExchange relies on the same control numbers and the same
 * split between listed and remaining files as ListRows.
 */
#include "record/recovery_offer_dlg.h"

#include <algorithm>

#include "framework/ddx.h"
#include "framework/host.h"
#include "framework/message_text.h"
#include "record/record_ids.h"
#include "record/recovery_store.h"

namespace {

// Dialog units: a line of text, a check box and the step between two, the
// margins, and the width the dialog's font gives a character on average
// (generously, so that no line is cut).
constexpr int kMargin = 7;
constexpr int kLineHeight = 8;
constexpr int kCheckBoxHeight = 10;
constexpr int kRowStep = kCheckBoxHeight + 2;
constexpr int kCharWidth = 4;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
// Two buttons with a margin between and beside them: 2 * 50 + 3 * 7 = 121.
constexpr int kMinimumWidth = 2 * kButtonWidth + 3 * kMargin;
// The list: its inner margin, room for its scroll bar, the rows it shows at
// once, and the widest it gets (wider rows scroll sideways).
constexpr int kListPadding = 3;
constexpr int kScrollBarWidth = 12;
constexpr int kRowsShown = 10;
constexpr int kMaximumListWidth = 420;
// The widest the dialog gets: a longer line of its notes is cut.
constexpr int kMaximumWidth = 480;

constexpr const char* kIntroduction =
    "Measurements that were not saved were found.\n"
    "The ticked ones are restored, the others deleted; Cancel keeps them all for the next start.";

std::string SetAsideNote(const std::string& folder) {
    return "Files that cannot be read are moved to " + FileNameInMessage(folder) + "\nas \u2026" +
           ".wqd.bad and removed after " + std::to_string(kSetAsideKeptDays) + " days.";
}

std::string MoreText(std::size_t count) {
    return "and " + std::to_string(count) + " more. Restore them all?";
}

// The width of the longest line of text.
int TextWidth(const std::string& text) {
    // Counts bytes, not characters, so a character of several bytes in UTF-8 makes the estimate
    // wider, never narrower. For "ab\nabcd" the longest line is 4, which gives 16 units.
    std::size_t longest = 0;
    for (std::size_t start = 0; start <= text.size();) {
        // For the last line find returns npos, which min turns into the end of the text; start
        // then passes the size and the loop ends.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return static_cast<int>(longest) * kCharWidth;
}

int LinesOf(const std::string& text) {
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The list's rows: a check box for each file listed, and one for the rest.
std::vector<ControlTemplate> ListRows(const std::vector<std::string>& questions) {
    // With 25 questions, 20 get a row each and a 21st row stands for the other 5.
    const std::size_t listed = std::min(questions.size(), kRecoveryFilesListed);
    std::vector<std::pair<int, std::string>> rows;
    for (std::size_t i = 0; i < listed; ++i) {
        rows.emplace_back(IDC_RECOVERY_FIRST_FILE + static_cast<int>(i), questions[i]);
    }
    if (questions.size() > listed) {
        rows.emplace_back(IDC_RECOVERY_MORE, MoreText(questions.size() - listed));
    }
    int width = 0;
    for (const auto& row : rows) {
        // All rows get the width of the widest, with a square of the box's height added for the
        // tick. The constructor can therefore take the width from the first row alone.
        width = std::max(width, TextWidth(row.second) + kCheckBoxHeight);
    }
    std::vector<ControlTemplate> boxes;
    int y = kListPadding;
    for (auto& [id, text] : rows) {
        // Moves the text out of the row, so the widths must have been measured before this loop.
        boxes.push_back(
            {ControlKind::CheckBox, id, std::move(text), kListPadding, y, width, kCheckBoxHeight});
        y += kRowStep;
    }
    return boxes;
}

}  // namespace

// Starts with every file ticked, including those that get no row of their own.
CRecoveryOfferDlg::CRecoveryOfferDlg(const std::vector<std::string>& questions,
                                     const std::string& folder)
    : CDialog(IDD_RECOVERY_OFFER), m_restore(questions.size(), 1) {
    std::vector<ControlTemplate> rows = ListRows(questions);
    const int rowsWidth = rows.empty() ? 0 : rows.front().cx;
    const int listWidth =
        std::min(kMaximumListWidth, rowsWidth + 2 * kListPadding + kScrollBarWidth);
    // Three rows give 3 * 12 + 6 = 42 units; from ten rows on it stays at 126 and the list
    // scrolls.
    const int listHeight =
        std::min(static_cast<int>(rows.size()), kRowsShown) * kRowStep + 2 * kListPadding;
    const std::string note = SetAsideNote(folder);
    // The outer min wins over every wish for width, so a long folder path cannot stretch the
    // dialog without limit.
    const int width =
        std::min(kMaximumWidth,
                 std::max({kMinimumWidth, TextWidth(kIntroduction), TextWidth(note), listWidth}));

    std::vector<ControlTemplate> controls;
    int y = kMargin;
    const int introHeight = LinesOf(kIntroduction) * kLineHeight;
    controls.push_back(
        {ControlKind::Label, IDC_STATIC, kIntroduction, kMargin, y, width, introHeight});
    y += introHeight + kMargin;
    ControlTemplate list{
        ControlKind::ScrollFrame, IDC_STATIC, "", kMargin, y, listWidth, listHeight};
    // The rows were placed relative to the list's corner and move into it here, after their width
    // and number have been used.
    list.children = std::move(rows);
    controls.push_back(std::move(list));
    y += listHeight + kMargin;
    const int noteHeight = LinesOf(note) * kLineHeight;
    controls.push_back({ControlKind::Label, IDC_STATIC, note, kMargin, y, width, noteHeight});
    y += noteHeight + kMargin;
    const int right = kMargin + width;
    // Both buttons are set from the right edge: OK starts 107 units before it and Cancel 50, which
    // leaves a gap of 7.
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
    const std::size_t listed = std::min(m_restore.size(), kRecoveryFilesListed);
    for (std::size_t i = 0; i < listed; ++i) {
        DDX_Check(pDX, IDC_RECOVERY_FIRST_FILE + static_cast<int>(i), m_restore[i]);
    }
    if (listed < m_restore.size()) {
        // The first file without a row speaks for all of them: its value goes through the one
        // check box and is then copied to the rest. With 25 files these are the indexes 20 to 24.
        int rest = m_restore[listed];
        DDX_Check(pDX, IDC_RECOVERY_MORE, rest);
        std::fill(m_restore.begin() + static_cast<std::ptrdiff_t>(listed), m_restore.end(), rest);
    }
}
