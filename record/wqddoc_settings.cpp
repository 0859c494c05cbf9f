// Save settings and Load settings: the settings block in a file of its own.

#include <cstdint>

#include "framework/archive.h"
#include "framework/atomic_file.h"
#include "framework/file.h"
#include "framework/filedialog.h"
#include "framework/host.h"
#include "framework/memfile.h"
#include "framework/view.h"
#include "record/settings_block.h"
#include "record/settings_form.h"
#include "record/wqddoc.h"

namespace {

// Pairs of shown text and pattern, with '|' between the parts and '||' at the end.
const char* const kSettingsFilter = "Setup files (*.wqs) |*.wqs| All files (*.*) |*.*||";
const char* const kMsgIncompatible = "Incompatible file format.";

}  // namespace

void CWQDDoc::OnSaveSettings() {
    CFileDialog dialog(false, ".wqs", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       kSettingsFilter);
    if (dialog.DoModal() == IDOK) {
        SaveSettingsFile(dialog.GetPathName());
    }
}

void CWQDDoc::OnLoadSettings() {
    CFileDialog dialog(true, ".wqs", nullptr, OFN_FILEMUSTEXIST, kSettingsFilter);
    if (dialog.DoModal() == IDOK) {
        LoadSettingsFile(dialog.GetPathName());
    }
}

// Builds the whole content in memory before the disk is touched, so that the file at path is
// replaced in one step or, on an error, reported and left to ReplaceFileAtomically.
bool CWQDDoc::SaveSettingsFile(const std::string& path) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    // The signature goes first because LoadSettingsFrom decides by it whether to read the block at
    // all.
    ar << kSettingsSignature;
    SettingsBlock::Of(*this).Store(ar);
    // Closing flushes what the archive still buffers into the memory file, so it has to come
    // before Data() is used.
    ar.Close();
    if (std::string error = ReplaceFileAtomically(path, file.Data(), FileContentEnd());
        !error.empty()) {
        AfxMessageBox(error);
        return false;
    }
    return true;
}

bool CWQDDoc::LoadSettingsFile(const std::string& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        // A path that cannot be opened ends the command silently; one that
        // names no file at all is worth a word.
        if (file.GetLastError() == kNotRegularFile) {
            AfxMessageBox(FileErrorText("open", path, kNotRegularFile));
        }
        return false;
    }
    return LoadSettingsFrom(file);
}

bool CWQDDoc::LoadSettingsFrom(CFile& file) {
    const std::string& path = file.GetFilePath();
    CArchive ar(&file, CArchive::load);
    std::uint32_t signature = 0;
    ar >> signature;
    // A document file is accepted as well as a settings file: the same block is read right after
    // either signature. A file too short for the signature fails IsOk and counts as unknown.
    bool known = ar.IsOk() && (signature == kSettingsSignature || signature == kDocumentSignature);
    // Starts from the document's present values, so fields that a short file does not reach keep
    // them.
    SettingsBlock block = SettingsBlock::Of(*this);
    if (known) {
        // A file that ends inside the block gives the fields it holds in full.
        block.Load(ar);
    }
    // Tested before the signature, since a failed read also leaves known false and would be
    // reported as an incompatible format.
    if (ar.GetStatus() == CArchive::fileError) {
        AfxMessageBox(FileErrorText("read", path, ar.GetFileError()));
        return false;
    }
    // The block is checked before ApplyTo, so a refused file leaves the document's settings as
    // they were.
    if (!known || !block.FitsArrays() || !block.HasUsableInstrumentValues()) {
        AfxMessageBox(kMsgIncompatible);
        return false;
    }
    block.ApplyTo(*this);
    UpdateAllViews(nullptr);
    // Views that do not implement ISettingsForm give a null cast and are passed over.
    for (CView* view : GetViews()) {
        if (auto* form = dynamic_cast<ISettingsForm*>(view)) {
            form->LoadFormFromDocument();
        }
    }
    SetModifiedFlag(true);
    return true;
}
