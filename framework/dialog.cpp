#include "framework/dialog.h"

#include "framework/dialog_template.h"
#include "framework/host.h"

CDialog::CDialog(int templateId) : m_nTemplateId(templateId) {
    // A virtual call, so a derived dialog's OnOK runs.
    MapCommand(IDOK, [this] { OnOK(); });
    MapCommand(IDCANCEL, [this] { OnCancel(); });
}

const DialogTemplate* CDialog::GetTemplate() const {
    return FindDialogTemplate(m_nTemplateId);
}

int CDialog::DoModal() {
    return AfxHost().RunModalDialog(*this);
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    if (UpdateData(true)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result) {
    // Without a peer the call does nothing.
    if (m_pPeer) {
        m_pPeer->EndDialog(result);
    }
}
