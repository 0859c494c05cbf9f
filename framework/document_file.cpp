// The open and save flow of CDocument around Serialize, with the framework's
// messages. Opening reads the file through a loading archive; saving stores
// the whole document in memory and then replaces the file atomically, so a
// failed save never leaves a damaged document behind.

#include <unistd.h>

#include <string>

#include "framework/archive.h"
#include "framework/atomic_file.h"
#include "framework/doctemplate.h"
#include "framework/document.h"
#include "framework/file.h"
#include "framework/filedialog.h"
#include "framework/host.h"
#include "framework/memfile.h"
#include "framework/message_text.h"

namespace {

const char* const kMsgFailedToOpen = "Failed to open document.";
const char* const kMsgUnexpectedFormat = "Unexpected file format.";
const char* const kMsgInvalidFilename = "Invalid filename.";
const char* const kMsgFailedToSave = "Failed to save document.";
const char* const kMsgAskToSave = "Save changes to %1?";

}  // namespace

std::string LoadFailureText(const CArchive& ar, const std::string& path) {
    switch (ar.GetStatus()) {
        case CArchive::fileError:
            return FileErrorText("read", path, ar.GetFileError());
        case CArchive::endOfFile:
        case CArchive::badSchema:
            return kMsgUnexpectedFormat;
        default:
            return kMsgFailedToOpen;
    }
}

namespace {

bool IsReadOnlyFile(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

bool CDocument::OnOpenDocument(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        AfxMessageBox(FileErrorText("open", path, file.GetLastError()));
        return false;
    }
    return OpenFromFile(file);
}

bool CDocument::OpenFromFile(CFile& file) {
    const std::string error = LoadFromFile(file);
    if (!error.empty()) {
        AfxMessageBox(error);
        return false;
    }
    return true;
}

std::string CDocument::LoadFromFile(CFile& file) {
    const std::string& path = file.GetFilePath();
    long long length = file.GetLength();
    if (length < 0) {
        return FileErrorText("read", path, file.GetLastError());
    }
    if (length == 0) {
        // An empty file holds no document at all.
        return kMsgUnexpectedFormat;
    }
    DeleteContents();
    CArchive ar(&file, CArchive::load);
    Serialize(ar);
    if (!ar.IsOk()) {
        return LoadFailureText(ar, path);
    }
    SetPathName(path);
    SetModifiedFlag(false);
    return "";
}

bool CDocument::StoreToMemory(std::string& bytes) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    Serialize(ar);
    if (!ar.Close()) {
        return false;
    }
    bytes = file.Data();
    return true;
}

bool CDocument::OnSaveDocument(const std::string& path) {
    if (path.empty()) {
        AfxMessageBox(kMsgInvalidFilename);
        return false;
    }
    // The whole document is made in memory first; the file then gets it at once.
    std::string bytes;
    if (!StoreToMemory(bytes)) {
        AfxMessageBox(kMsgFailedToSave);
        return false;
    }
    if (std::string error = ReplaceFileAtomically(path, bytes, FileContentEnd()); !error.empty()) {
        AfxMessageBox(error);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::DoSave(const std::string& path, bool bReplace) {
    std::string newName = path;
    if (newName.empty()) {
        std::string filter;
        std::string ext;
        if (m_pDocTemplate) {
            filter = m_pDocTemplate->GetFileDialogFilter();
            ext = m_pDocTemplate->GetDocString(CDocTemplate::filterExt);
        }
        filter += kAllFilesFilter;
        // Proposes the document's path, or its title with the default extension.
        std::string proposed = m_strPathName;
        if (proposed.empty()) {
            proposed = m_strTitle;
            if (!proposed.empty() && proposed.find('.') == std::string::npos) {
                proposed += ext;
            }
        }
        CFileDialog dialog(false, ext.c_str(), proposed.c_str(),
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                           filter.c_str());
        if (dialog.DoModal() != IDOK) {
            return false;
        }
        newName = dialog.GetPathName();
    }
    if (!OnSaveDocument(newName)) {
        return false;
    }
    if (bReplace) {
        SetPathName(newName);
    }
    m_listeners.Notify(DocumentEvent::Saved);
    return true;
}

bool CDocument::DoFileSave() {
    // A document without a file, or whose file is read-only, is saved under a new name.
    if (m_strPathName.empty() || IsReadOnlyFile(m_strPathName)) {
        return DoSave(std::string());
    }
    return DoSave(m_strPathName);
}

bool CDocument::SaveModified() {
    if (!IsModified()) {
        return true;
    }
    std::string prompt =
        AfxFormatString2(kMsgAskToSave, FileNameInMessage(m_strTitle), std::string());
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDCANCEL:
            return false;
        case IDYES:
            return DoFileSave();
        default:
            return true;
    }
}
