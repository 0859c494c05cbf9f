#include "dialogs/timing_dlg.h"

#include "dialogs/dialog_ids.h"
#include "framework/ddx.h"

CTimingDlg::CTimingDlg() : CDialog(IDD_TIMING) {
    MapCommand(IDC_LOCKED_TO_END_OF_PULSE, [this] { OnLockedToEndOfPulse(); });
}

void CTimingDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_CBIndex(pDX, IDC_INTEGRATION_GAIN, m_nIntegrationGain);
    DDX_Text(pDX, IDC_ADC_TIME, m_dAdcTime);
    DDX_CBIndex(pDX, IDC_PREAMP_GAIN, m_nPreampGain);
    DDX_Check(pDX, IDC_LOCKED_TO_END_OF_PULSE, m_bAdcSampleLock);
}

bool CTimingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    EnableAdcTime();
    return true;
}

void CTimingDlg::OnLockedToEndOfPulse() {
    // The lock is read through the whole exchange; when an earlier control fails,
    // the lock keeps its value and so does the edit's enable state.
    UpdateData(true);
    EnableAdcTime();
}

void CTimingDlg::EnableAdcTime() {
    EnableDlgItem(IDC_ADC_TIME, m_bAdcSampleLock == 0);
}
