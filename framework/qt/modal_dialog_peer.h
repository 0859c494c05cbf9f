#pragma once
// A modal dialog window built from a CDialog's template. Button clicks go to
// the dialog's command map (OK runs OnOK, Cancel OnCancel, a check box its
// own handler); Esc and the window's close button count as Cancel. The dialog
// ends when its code calls EndDialog. A template taller than the screen's free
// area gets lower scroll frames, so that the dialog fits it.

#include <QDialog>

#include "framework/qt/template_window_peer.h"

class CDialog;

class ModalDialogPeer : public QDialog, public TemplateWindowPeer {
public:
    ModalDialogPeer(CDialog& dialog, const DialogTemplate& dialogTemplate, QWidget* parent);
    ~ModalDialogPeer() override;

    // Attaches to the dialog, runs OnInitDialog and lets the user work until
    // EndDialog; returns its code, or IDCANCEL when the window closed otherwise.
    int Run();

    void Invalidate(bool erase) override;
    void UpdateWindow() override;
    CRect GetClientRect() override;
    void ResizeParentToFit(bool shrinkOnly) override;
    void EndDialog(int result) override;

protected:
    // Esc and the close button: the dialog's Cancel command.
    void reject() override;

private:
    CDialog& m_dialog;
    bool m_ended = false;
    int m_result = 0;
};
