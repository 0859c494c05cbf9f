#include "record/recovery_offer.h"

#include <string_view>

#include "framework/archive.h"
#include "framework/file.h"
#include "framework/host.h"
#include "framework/memfile.h"
#include "record/details_trailer.h"
#include "record/recovery_store.h"
#include "record/settings_block.h"
#include "record/wqddoc.h"

namespace {

// Reads the document file of a recovery file, its measurement details with
// it; "" or the reason it cannot be read, as a sentence. A recovery file is
// always written whole, so a short one is damaged.
std::string ReadDocumentFile(const std::string& path, std::string& bytes) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        return FileErrorText("open", path, file.GetLastError());
    }
    bytes.resize(kDocumentFileLength + kMaxTrailerSize);
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    if (file.GetLastError() != 0) {
        return FileErrorText("read", path, file.GetLastError());
    }
    if (bytes.size() < kDocumentFileLength) {
        return "The file " + path + " is not a whole measurement document.";
    }
    return {};
}

// Loads bytes into doc through its Serialize; false when they are no document.
bool LoadDocumentBytes(std::string_view bytes, const std::string& path, CDocument& doc) {
    CMemFile file(bytes, path);
    CArchive ar(&file, CArchive::load);
    doc.DeleteContents();
    doc.Serialize(ar);
    return ar.IsOk();
}

std::string LocalTimeText(std::time_t time) {
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

void ReportUnreadable(const RecoveryFile& file, const std::string& reason) {
    const std::string aside = CRecoveryStore::MoveAside(file);
    AfxMessageBox("A measurement that was not saved was found but cannot be restored. " + reason +
                      (aside.empty() ? std::string() : " It was moved to " + aside + "."),
                  MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

std::string RestoreOfferText(const CWQDDoc& doc, std::time_t written) {
    return "A measurement that was not saved was found (" + LocalTimeText(written) + ", " +
           std::to_string(doc.m_nAveragesDone) + " of " + std::to_string(doc.m_nAverages) +
           " averages). Restore it?";
}

void OfferLeftoverMeasurements(CRecoveryStore& store, const OpenFilledDocument& open) {
    for (const RecoveryFile& file : store.Leftovers()) {
        std::string bytes;
        std::string reason = ReadDocumentFile(file.path, bytes);
        CWQDDoc found;
        if (reason.empty() && !LoadDocumentBytes(bytes, file.path, found)) {
            reason = "The file " + file.path + " is not a whole measurement document.";
        }
        if (!reason.empty()) {
            ReportUnreadable(file, reason);
            continue;
        }
        if (AfxMessageBox(RestoreOfferText(found, file.written), MB_YESNO | MB_ICONQUESTION) !=
            IDYES) {
            CRecoveryStore::Remove(file);
            continue;
        }
        CDocument* restored = open([&bytes, &file](CDocument& doc) {
            LoadDocumentBytes(bytes, file.path, doc);
            doc.SetModifiedFlag(true);
        });
        if (restored) {
            store.Adopt(*restored, file);
        }
    }
}
