// Export data and Copy: the measured data as text, to a file or the clipboard.

#include "framework/atomic_file.h"
#include "framework/cmdtarget.h"
#include "framework/filedialog.h"
#include "framework/host.h"
#include "record/export_text.h"
#include "record/wqddoc.h"

void CWQDDoc::OnUpdateExportData(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_nPoints != 0);
}

void CWQDDoc::OnUpdateEditCopy(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_nPoints != 0);
}

void CWQDDoc::OnExportData() {
    if (m_nPoints == 0) {
        return;
    }
    std::string text = BuildExportText(*this);
    CFileDialog dialog(false, ".txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Text files (*.txt) |*.txt| All files (*.*) |*.*||");
    if (dialog.DoModal() != IDOK) {
        return;
    }
    if (std::string error = ReplaceFileAtomically(dialog.GetPathName(), text); !error.empty()) {
        AfxMessageBox(error);
    }
}

void CWQDDoc::OnEditCopy() {
    if (m_nPoints == 0) {
        return;
    }
    // When the clipboard cannot be opened the text is dropped and nothing is shown.
    AfxHost().SetClipboardText(BuildClipboardText(*this, AfxHost().GetLocaleDecimalSeparator()));
}
