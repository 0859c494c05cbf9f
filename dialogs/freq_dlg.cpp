/*
 * Exchanges the sampling rate combo's selection with the index member.
 */
#include "dialogs/freq_dlg.h"

#include "dialogs/dialog_ids.h"
#include "framework/ddx.h"

CFreqDlg::CFreqDlg() : CDialog(IDD_FREQ) {}

void CFreqDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_CBIndex(pDX, IDC_SAMPLE_RATE, m_nRateIndex);
}
