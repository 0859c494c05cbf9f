#pragma once
// A view shows one document in a window; a form view lays out controls from
// a dialog template and leaves the rest of its area for drawing.

#include "framework/wnd.h"

class CDocument;

class CView : public CWnd {
public:
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // Called once after the view is attached to its document and its window exists.
    virtual void OnInitialUpdate();
    // Called by CDocument::UpdateAllViews; the default redraws the whole view.
    virtual void OnUpdate(CView* pSender, long lHint);
    virtual void OnDraw(CDC* pDC) = 0;
    void Paint(CDC* pDC) override { OnDraw(pDC); }

    // Commands go to the view first, then to its document.
    bool OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};

class CFormView : public CView {
public:
    explicit CFormView(int templateId) : m_nTemplateId(templateId) {}
    int GetTemplateId() const { return m_nTemplateId; }

    // Fills the controls from the fields and redraws.
    void OnInitialUpdate() override;
    void ResizeParentToFit(bool bShrinkOnly = true);

private:
    int m_nTemplateId;
};
