// The two setup dialogs of the view: timing and gains (values of the
// document) and the scope sampling rate (an option of the window). Values go
// into the dialog before it runs and come back only on OK.

#include "dialogs/freq_dlg.h"
#include "dialogs/timing_dlg.h"
#include "framework/host.h"
#include "view/wqdview.h"

void CWQDView::OnTimingSetup() {
    CWQDDoc* pDoc = GetDocument();
    CTimingDlg dlg;
    dlg.m_nIntegrationGain = pDoc->m_nIntegrationGain;
    dlg.m_dAdcTime = pDoc->m_dAdcTime;
    dlg.m_nPreampGain = pDoc->m_nPreampGain;
    dlg.m_bAdcSampleLock = pDoc->m_bAdcSampleLock ? 1 : 0;
    if (dlg.DoModal() != IDOK) {
        return;
    }
    pDoc->m_nIntegrationGain = dlg.m_nIntegrationGain;
    pDoc->m_dAdcTime = dlg.m_dAdcTime;
    pDoc->m_nPreampGain = dlg.m_nPreampGain;
    pDoc->m_bAdcSampleLock = dlg.m_bAdcSampleLock != 0;
}

void CWQDView::OnScopeSampleRate() {
    CFreqDlg dlg;
    dlg.m_nRateIndex = m_nRateIndex;
    if (dlg.DoModal() == IDOK) {
        m_nRateIndex = dlg.m_nRateIndex;
    }
}
