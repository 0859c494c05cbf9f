#pragma once
// The About box: template 100 with the application icon, "WQD Version 1.0" and
// an OK button; OK or Esc closes it.

#include "app/resources/resource_ids.h"
#include "framework/dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
};
