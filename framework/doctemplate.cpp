/*
 * Cuts fields out of one line-feed separated string and builds the file filter and untitled titles
 * from them. Documents come from the factory given at construction and are tied to this template.
 */
#include "framework/doctemplate.h"

#include <utility>

#include "framework/document.h"
#include "framework/view.h"

CDocTemplate::CDocTemplate(int resourceId, std::string docString,
                           std::function<std::unique_ptr<CDocument>()> createDocument,
                           std::function<std::unique_ptr<CView>()> createView)
    : m_nResourceId(resourceId),
      m_docString(std::move(docString)),
      m_createDocument(std::move(createDocument)),
      m_createView(std::move(createView)) {}

std::string CDocTemplate::GetDocString(DocStringIndex index) const {
    size_t start = 0;
    // Skips one line feed per index: in "\nWQD\nWQD", docName (1) starts at 1 and ends at 4,
    // giving "WQD".
    for (int i = 0; i < index; ++i) {
        start = m_docString.find('\n', start);
        if (start == std::string::npos) {
            return {};
        }
        ++start;
    }
    size_t end = m_docString.find('\n', start);
    return m_docString.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string CDocTemplate::GetFileDialogFilter() const {
    std::string name = GetDocString(filterName);
    std::string ext = GetDocString(filterExt);
    if (name.empty() || ext.empty()) {
        return {};
    }
    // The extension field brings its own point, so ".wqd" becomes "*.wqd".
    return name + "|*" + ext + "|";
}

std::unique_ptr<CDocument> CDocTemplate::CreateNewDocument() {
    auto document = m_createDocument();
    // The document keeps a plain pointer, so the template must outlive it.
    document->SetDocTemplate(this);
    return document;
}

std::string CDocTemplate::NextUntitledTitle() {
    return GetDocString(docName) + std::to_string(++m_nUntitledCount);
}
