#pragma once
// A modal dialog built from a template: the host creates its controls, calls
// OnInitDialog, and routes button clicks to the dialog's command map. OK (id 1)
// runs the exchange from the controls and closes only when it succeeds;
// Cancel (id 2) closes without it.

#include "framework/wnd.h"

struct DialogTemplate;

class CDialog : public CWnd {
public:
    explicit CDialog(int templateId);

    int GetTemplateId() const { return m_nTemplateId; }
    // The controls the host builds: the program's template of that id, or
    // one the dialog makes for what it shows (null when there is none).
    virtual const DialogTemplate* GetTemplate() const;

    // Runs the dialog through the host; IDOK or IDCANCEL.
    virtual int DoModal();
    // Values into the controls; returns true to let the framework set the focus.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

private:
    int m_nTemplateId;
};
