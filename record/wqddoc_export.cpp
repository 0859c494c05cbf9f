// Export data and Copy: the measured data as text, to a file or the clipboard.

#include "framework/atomic_file.h"
#include "framework/cmdtarget.h"
#include "framework/filedialog.h"
#include "framework/host.h"
#include "record/export_text.h"
#include "record/nexus_export.h"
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
    // A file of its own type after the text's: a name ending in .nxs is
    // written as a NeXus file, any other as the text.
    CFileDialog dialog(false, ".txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Text files (*.txt) |*.txt| All files (*.*) |*.*| NeXus files (*.nxs) "
                       "|*.nxs||");
    dialog.ExtensionOfChosenFilter();
    if (dialog.DoModal() != IDOK) {
        return;
    }
    const std::string& path = dialog.GetPathName();
    const std::string error = HasNexusExtension(path) ? WriteDocumentNexus(*this, path)
                                                      : ReplaceFileAtomically(path, text);
    if (!error.empty()) {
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
