#pragma once
// A document template ties a document class to its window and view and
// carries the document string: "\nWQD\nWQD\nWQD files (*.wqd)\n.wqd\nWQD.Document\nWQD.Document".

#include <functional>
#include <memory>
#include <string>

#include "framework/document.h"
#include "framework/view.h"

// The last entry of the Open and Save As dialogs' filter, after the
// template's own (GetFileDialogFilter()).
inline constexpr const char* kAllFilesFilter = "All Files (*.*)|*.*||";

class CDocTemplate {
public:
    enum DocStringIndex {
        windowTitle = 0,
        docName = 1,
        fileNewName = 2,
        filterName = 3,
        filterExt = 4,
        regFileTypeId = 5,
        regFileTypeName = 6,
    };

    CDocTemplate(int resourceId, std::string docString,
                 std::function<std::unique_ptr<CDocument>()> createDocument,
                 std::function<std::unique_ptr<CView>()> createView);

    int GetResourceId() const { return m_nResourceId; }
    // One line-feed separated field of the document string; empty when absent.
    std::string GetDocString(DocStringIndex index) const;
    // The file dialog filter of the document string: "WQD files (*.wqd)|*.wqd|".
    std::string GetFileDialogFilter() const;

    std::unique_ptr<CDocument> CreateNewDocument();
    std::unique_ptr<CView> CreateView() const { return m_createView(); }
    // Titles of new documents: WQD1, WQD2, ...
    std::string NextUntitledTitle();

private:
    int m_nResourceId;
    std::string m_docString;
    std::function<std::unique_ptr<CDocument>()> m_createDocument;
    std::function<std::unique_ptr<CView>()> m_createView;
    int m_nUntitledCount = 0;
};
