/*
 * Makes CWQDDoc objects without a window and fills them from a path, an open file or bytes. The
 * functions returning a document hand over ownership, or null when a step failed. Two routes lead
 * in: the document's own open handlers, and LoadFromFile, whose failure comes back as text. Files
 * opened only for viewing are also told to keep their settings out of the profile.
 */
#include "record/document_io.h"

#include <cstdint>

#include "framework/archive.h"
#include "framework/doctemplate.h"
#include "framework/file.h"
#include "framework/memfile.h"
#include "record/settings_block.h"

WqdFileKind DetectFileKind(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        return WqdFileKind::Other;
    }
    CArchive ar(&file, CArchive::load);
    std::uint32_t signature = 0;
    ar >> signature;
    // A file shorter than four bytes fails here, before its incomplete signature is compared.
    if (!ar.IsOk()) {
        return WqdFileKind::Other;
    }
    if (signature == kDocumentSignature) {
        return WqdFileKind::Document;
    }
    return signature == kSettingsSignature ? WqdFileKind::Settings : WqdFileKind::Other;
}

namespace {

std::unique_ptr<CWQDDoc> CreateDocument(CDocTemplate* pTemplate) {
    auto doc = std::make_unique<CWQDDoc>();
    // Set before the new or open handler runs, so that the handler already finds the template in
    // place.
    doc->SetDocTemplate(pTemplate);
    return doc;
}

}  // namespace

std::unique_ptr<CWQDDoc> NewDocument(CDocTemplate* pTemplate) {
    auto doc = CreateDocument(pTemplate);
    if (pTemplate) {
        doc->SetTitle(pTemplate->NextUntitledTitle());
    }
    if (!doc->OnNewDocument()) {
        return nullptr;
    }
    return doc;
}

std::unique_ptr<CWQDDoc> OpenDocumentFile(const std::string& path, CDocTemplate* pTemplate) {
    auto doc = CreateDocument(pTemplate);
    if (!doc->OnOpenDocument(path)) {
        return nullptr;
    }
    return doc;
}

std::unique_ptr<CWQDDoc> ReadDocumentFile(const std::string& path) {
    auto doc = OpenDocumentFile(path);
    if (doc) {
        doc->KeepSettingsOutOfProfile();
    }
    return doc;
}

std::unique_ptr<CWQDDoc> ReadDocumentQuietly(const std::string& path, std::string& error) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        error = FileErrorText("open", path, file.GetLastError());
        return nullptr;
    }
    // LoadFromFile returns its failure as text, empty on success, so error is also cleared when
    // the file loads.
    auto doc = std::make_unique<CWQDDoc>();
    error = doc->LoadFromFile(file);
    if (!error.empty()) {
        return nullptr;
    }
    doc->KeepSettingsOutOfProfile();
    return doc;
}

std::unique_ptr<CWQDDoc> OpenDocumentFrom(CFile& file, CDocTemplate* pTemplate) {
    auto doc = CreateDocument(pTemplate);
    if (!doc->OpenFromFile(file)) {
        return nullptr;
    }
    return doc;
}

std::unique_ptr<CWQDDoc> OpenDocumentOrSettings(const std::string& path, CDocTemplate* pTemplate) {
    if (DetectFileKind(path) != WqdFileKind::Settings) {
        return OpenDocumentFile(path, pTemplate);
    }
    auto doc = NewDocument(pTemplate);
    // The settings go into a document that OnNewDocument has already set up; if either step fails,
    // the new document is destroyed on return.
    if (!doc || !doc->LoadSettingsFile(path)) {
        return nullptr;
    }
    return doc;
}

bool LoadDocumentBytes(std::string_view bytes, const std::string& path, CDocument& doc) {
    CMemFile file(bytes, path);
    CArchive ar(&file, CArchive::load);
    // Whatever doc held is dropped first, so after a false return its earlier contents are gone.
    doc.DeleteContents();
    doc.Serialize(ar);
    return ar.IsOk();
}
