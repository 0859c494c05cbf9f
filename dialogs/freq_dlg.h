#pragma once
// "Set sampling rate": the scope-mode sampling rate index of a measurement window.
// Index 0..3: sampling periods of 1.25, 2.5, 5 and 10 us.

#include "framework/dialog.h"

class CFreqDlg : public CDialog {
public:
    CFreqDlg();
    void DoDataExchange(CDataExchange* pDX) override;

    int m_nRateIndex = 0;
};
