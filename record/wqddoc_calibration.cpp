// Set calibration coefficients: the document's scale and offset in a dialog.

#include "dialogs/calibration_dlg.h"
#include "framework/host.h"
#include "record/wqddoc.h"

void CWQDDoc::OnCalibrationCoefficients() {
    CCalibrationDlg dialog;
    dialog.m_dScale = m_dScale;
    dialog.m_dOffset = m_dOffset;
    if (dialog.DoModal() != IDOK) {
        return;
    }
    m_dScale = dialog.m_dScale;
    m_dOffset = dialog.m_dOffset;
    UpdateAllViews(nullptr);
    SetModifiedFlag(true);
}
