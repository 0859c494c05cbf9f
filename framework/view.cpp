/*
 * Ties a view to its document: updates become repaints, and unhandled commands pass on to the
 * document.
 */
#include "framework/view.h"

#include "framework/document.h"

CView::~CView() {
    if (m_pDocument) {
        m_pDocument->RemoveView(this);
    }
}

void CView::OnInitialUpdate() {
    // Virtual, so a derived OnUpdate also handles the first display, with no sender and hint 0.
    OnUpdate(nullptr, 0);
}

void CView::OnUpdate(CView*, long) {
    Invalidate(true);
}

bool CView::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    if (CWnd::OnCmdMsg(nID, pCmdUI)) {
        return true;
    }
    return m_pDocument && m_pDocument->OnCmdMsg(nID, pCmdUI);
}

void CFormView::OnInitialUpdate() {
    UpdateData(false);
    CView::OnInitialUpdate();
}

void CFormView::ResizeParentToFit(bool bShrinkOnly) {
    if (m_pPeer) {
        m_pPeer->ResizeParentToFit(bShrinkOnly);
    }
}
