#pragma once
// The start-up offer of several measurements that a program which ended left
// unsaved, in one dialog: a check box for each, ticked at first, with its
// question ("A measurement that was not saved was found (…). Restore it?"),
// in a list that scrolls. At most kRecoveryFilesListed files are listed; one
// more check box ("and 2980 more. Restore them all?") stands for all the
// others. OK restores the ticked ones and deletes the others; Cancel keeps
// them all for the next start. The dialog also says where files that cannot
// be read are set aside. Its template is made for the files it lists, and its
// size is bounded however many there are.

#include <cstddef>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/dialog_template.h"

inline constexpr std::size_t kRecoveryFilesListed = 20;

class CRecoveryOfferDlg : public CDialog {
public:
    // questions: one line for each file; folder: where unreadable files go.
    CRecoveryOfferDlg(const std::vector<std::string>& questions, const std::string& folder);

    const DialogTemplate* GetTemplate() const override { return &m_template; }
    void DoDataExchange(CDataExchange* pDX) override;

    // One for each file, listed or not, 1 when it is to be restored.
    std::vector<int> m_restore;

private:
    DialogTemplate m_template;
};
