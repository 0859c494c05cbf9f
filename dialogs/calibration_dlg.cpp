/*
 * Ties the two calibration edits to the scale and offset members through one exchange.
 */
#include "dialogs/calibration_dlg.h"

#include "dialogs/dialog_ids.h"
#include "framework/ddx.h"

CCalibrationDlg::CCalibrationDlg() : CDialog(IDD_CALIBRATION) {}

void CCalibrationDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_SCALE, m_dScale);
    DDX_Text(pDX, IDC_OFFSET, m_dOffset);
}
