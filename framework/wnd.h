#pragma once
// A window with controls reached by id. The window system behind it is a peer
// that the host attaches: Qt widgets, or plain objects in the headless host.
// Without a peer, reads give empty values and writes do nothing.

#include <string>

#include "framework/cmdtarget.h"
#include "framework/types.h"

class CDC;
class CDataExchange;

// Keys and buttons held during a pointer event.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;

// One notch of a mouse wheel.
constexpr int WHEEL_DELTA = 120;

class IWindowPeer {
public:
    virtual ~IWindowPeer() = default;
    virtual std::string GetItemText(int id) = 0;
    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual int GetCheck(int id) = 0;
    virtual void SetCheck(int id, int check) = 0;
    // Drop-down lists: the selected position, or -1 for none.
    virtual int GetCurSel(int id) = 0;
    virtual void SetCurSel(int id, int index) = 0;
    virtual void EnableItem(int id, bool enable) = 0;
    virtual bool IsItemEnabled(int id) = 0;
    // Gives a control the input focus with its whole text selected.
    virtual void FocusItemSelectAll(int id) = 0;
    virtual void Invalidate(bool erase) = 0;
    // Paints now whatever was invalidated.
    virtual void UpdateWindow() = 0;
    virtual CRect GetClientRect() = 0;
    // The rectangle that the window's controls cover as laid out, in client
    // coordinates; empty where controls have no laid-out size (headless).
    virtual CRect GetControlsRect() = 0;
    // Fits the frame around the window to the form's size.
    virtual void ResizeParentToFit(bool shrinkOnly) = 0;
    // Ends a modal dialog with the given result.
    virtual void EndDialog(int result) = 0;
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    void AttachPeer(IWindowPeer* peer) { m_pPeer = peer; }
    IWindowPeer* GetPeer() const { return m_pPeer; }

    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    int IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, int check);
    int GetDlgItemCurSel(int id) const;
    void SetDlgItemCurSel(int id, int index);
    void EnableDlgItem(int id, bool enable);
    bool IsDlgItemEnabled(int id) const;
    void FocusDlgItemSelectAll(int id);

    void Invalidate(bool bErase = true);
    void UpdateWindow();
    CRect GetClientRect() const;
    CRect GetControlsRect() const;

    // Runs the data exchange: true = from the controls into the fields, with
    // validation; false = from the fields into the controls. Returns false when
    // a control failed validation (its message was shown and it has the focus).
    bool UpdateData(bool bSaveAndValidate = true);
    virtual void DoDataExchange(CDataExchange* pDX);

    // Called by the peer to paint the window's content.
    virtual void Paint(CDC* pDC);

    // Pointer input over the window's own drawing (not over its controls),
    // called by the peer, in client coordinates; nFlags holds MK_* bits. The
    // defaults do nothing. A window that took a button press gets the
    // moves and the release even when the pointer leaves it.
    virtual void OnMouseMove(UINT nFlags, CPoint point);
    virtual void OnLButtonDown(UINT nFlags, CPoint point);
    virtual void OnLButtonUp(UINT nFlags, CPoint point);
    virtual void OnLButtonDblClk(UINT nFlags, CPoint point);
    // zDelta: WHEEL_DELTA per notch, positive when turned away from the
    // user. Returns whether the window used the turn.
    virtual bool OnMouseWheel(UINT nFlags, int zDelta, CPoint point);
    // The pointer left the window's drawing: out of the window or onto a control.
    virtual void OnMouseLeave();

protected:
    IWindowPeer* m_pPeer = nullptr;
};
