#pragma once
// "Timing and gain setup": integration gain, A/D sample time, preamplifier gain
// and whether the A/D sample is locked to the end of the probing pulse. The
// A/D time edit is enabled only while the sample is not locked.

#include "framework/dialog.h"

// The gains the two lists offer, by position: 0 = 1x, 1 = 10x. A gain index
// from outside (the profile, a file) is taken only within them.
constexpr int kGainIndexCount = 2;
constexpr bool IsGainIndex(int index) {
    return index >= 0 && index < kGainIndexCount;
}

class CTimingDlg : public CDialog {
public:
    CTimingDlg();
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    // Each click of the "Locked to end of pulse" check box.
    void OnLockedToEndOfPulse();

    int m_nIntegrationGain = 0;  // 0 = 1x, 1 = 10x, -1 = none selected
    double m_dAdcTime = 0.0;     // us
    int m_nPreampGain = 0;       // 0 = 1x, 1 = 10x, -1 = none selected
    int m_bAdcSampleLock = 0;    // 1 checked

private:
    void EnableAdcTime();
};
