#pragma once
// "Calibration coefficients": the document's scale and offset.

#include "framework/dialog.h"

class CCalibrationDlg : public CDialog {
public:
    CCalibrationDlg();
    void DoDataExchange(CDataExchange* pDX) override;

    double m_dScale = 1.0;
    double m_dOffset = 0.0;
};
