/*
 * Forwards control access, repaint requests and geometry to the attached peer, testing for one on
 * each call because a window can exist without it. UpdateData instead hands a CDataExchange to the
 * virtual DoDataExchange, where a derived window moves its fields. The event handlers do nothing
 * until overridden.
 */
#include "framework/wnd.h"

#include "framework/ddx.h"

CWnd::~CWnd() = default;

std::string CWnd::GetDlgItemText(int id) const {
    return m_pPeer ? m_pPeer->GetItemText(id) : std::string();
}

void CWnd::SetDlgItemText(int id, const std::string& text) {
    if (m_pPeer) {
        m_pPeer->SetItemText(id, text);
    }
}

int CWnd::IsDlgButtonChecked(int id) const {
    return m_pPeer ? m_pPeer->GetCheck(id) : 0;
}

void CWnd::CheckDlgButton(int id, int check) {
    if (m_pPeer) {
        m_pPeer->SetCheck(id, check);
    }
}

int CWnd::GetDlgItemCurSel(int id) const {
    // Without a peer the answer is -1, because 0 would mean that the first entry is selected.
    return m_pPeer ? m_pPeer->GetCurSel(id) : -1;
}

void CWnd::SetDlgItemCurSel(int id, int index) {
    if (m_pPeer) {
        m_pPeer->SetCurSel(id, index);
    }
}

void CWnd::EnableDlgItem(int id, bool enable) {
    if (m_pPeer) {
        m_pPeer->EnableItem(id, enable);
    }
}

bool CWnd::IsDlgItemEnabled(int id) const {
    return m_pPeer && m_pPeer->IsItemEnabled(id);
}

void CWnd::FocusDlgItemSelectAll(int id) {
    if (m_pPeer) {
        m_pPeer->FocusItemSelectAll(id);
    }
}

void CWnd::Invalidate(bool bErase) {
    if (m_pPeer) {
        m_pPeer->Invalidate(bErase);
    }
}

void CWnd::UpdateWindow() {
    if (m_pPeer) {
        m_pPeer->UpdateWindow();
    }
}

CRect CWnd::GetClientRect() const {
    return m_pPeer ? m_pPeer->GetClientRect() : CRect{};
}

CRect CWnd::GetControlsRect() const {
    return m_pPeer ? m_pPeer->GetControlsRect() : CRect{};
}

bool CWnd::UpdateData(bool bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        // Only a validation failure becomes false; other exceptions reach the caller. Nothing here
        // restores fields that were already written before the failure.
        return false;
    }
    return true;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::Paint(CDC*) {}

void CWnd::OnMouseMove(UINT, CPoint) {}

void CWnd::OnLButtonDown(UINT, CPoint) {}

void CWnd::OnLButtonUp(UINT, CPoint) {}

void CWnd::OnLButtonDblClk(UINT, CPoint) {}

bool CWnd::OnMouseWheel(UINT, int, CPoint) {
    // False tells the caller that the turn was not used.
    return false;
}

void CWnd::OnMouseLeave() {}
