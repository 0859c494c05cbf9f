#include "framework/document.h"

#include <algorithm>

#include "framework/framework_commands.h"
#include "framework/view.h"

CDocument::CDocument() {
    MapCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
    // The empty path makes DoSave ask for a name.
    MapCommand(ID_FILE_SAVE_AS, [this] { DoSave(std::string()); });
}

CDocument::~CDocument() {
    // Views are not owned and may outlive the document, so their pointers are cleared.
    for (CView* view : m_views) {
        view->m_pDocument = nullptr;
    }
}

void CDocument::SetTitle(const std::string& title) {
    m_strTitle = title;
}

void CDocument::SetPathName(const std::string& path) {
    m_strPathName = path;
    auto slash = path.find_last_of('/');
    SetTitle(slash == std::string::npos ? path : path.substr(slash + 1));
}

void CDocument::SetModifiedFlag(bool bModified) {
    m_bModified = bModified;
    if (bModified) {
        m_listeners.Notify(DocumentEvent::Changed);
    }
}

Subscription CDocument::Listen(std::function<void(DocumentEvent)> listener) const {
    return m_listeners.Add(std::move(listener));
}

void CDocument::AddView(CView* pView) {
    // A view listed twice would be updated twice and stay listed after one removal.
    if (std::find(m_views.begin(), m_views.end(), pView) == m_views.end()) {
        m_views.push_back(pView);
        pView->m_pDocument = this;
    }
}

void CDocument::RemoveView(CView* pView) {
    auto it = std::find(m_views.begin(), m_views.end(), pView);
    if (it != m_views.end()) {
        m_views.erase(it);
        pView->m_pDocument = nullptr;
    }
}

void CDocument::UpdateAllViews(CView* pSender, long lHint) {
    // OnUpdate must not add or remove views, which would invalidate this loop.
    for (CView* view : m_views) {
        if (view != pSender) {
            view->OnUpdate(pSender, lHint);
        }
    }
}

bool CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

void CDocument::DeleteContents() {}

void CDocument::Serialize(CArchive&) {}
