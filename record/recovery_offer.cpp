/*
 * Finds the measurements left in the recovery store at start-up, loads each into a trial document,
 * and sorts them into readable and unreadable ones. The unreadable ones are moved aside and
 * reported first; then the user is asked about the rest, and each is restored, deleted or kept.
 * The list of RecoveryFile objects holds the files' locks and lives through the whole offer, so
 * the other lists just point into it.
 */
#include "record/recovery_offer.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/archive.h"
#include "framework/file.h"
#include "framework/host.h"
#include "framework/memfile.h"
#include "framework/message_text.h"
#include "record/details_trailer.h"
#include "record/document_io.h"
#include "record/recovery_offer_dlg.h"
#include "record/recovery_store.h"
#include "record/settings_block.h"
#include "record/wqddoc.h"

namespace {

// A left-over file read, with the document it holds.
struct Found {
    // Points into the caller's vector of files, which must neither grow nor go away while this is
    // in use.
    RecoveryFile* file;
    // Kept after the trial load, so that a restored document is filled from the very bytes that
    // were checked.
    std::string bytes;
    std::unique_ptr<CWQDDoc> doc;
};

std::string NotADocumentText(const RecoveryFile& file) {
    return "The file " + FileNameInMessage(file.path) + " is not a whole measurement document.";
}

// Reads the document file of a recovery file through its lock's descriptor,
// its measurement details with it; "" or the reason it cannot be read, as a
// sentence. A recovery file is always written whole, so a short one is damaged.
std::string ReadDocumentFile(const RecoveryFile& file, std::string& bytes) {
    // Room for the longest document file with its trailer; cut down below to what was really read.
    bytes.resize(kDocumentFileLength + kMaxTrailerSize);
    std::size_t done = 0;
    // pread may return less than asked, so it is repeated until the buffer is full or the file
    // ends. It takes its offset from done and leaves the descriptor's own position alone.
    while (done < bytes.size()) {
        ssize_t got = ::pread(file.lock.Fd(), bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return FileErrorText("read", file.path, errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    // Only the fixed part is required here; LoadDocumentBytes judges the content afterwards.
    if (done < kDocumentFileLength) {
        return NotADocumentText(file);
    }
    return {};
}

std::string LocalTimeText(std::time_t time) {
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

constexpr const char* kUnreadable =
    "A measurement that was not saved was found but cannot be restored.";

std::string KeptForText() {
    return "Files moved aside are removed after " + std::to_string(kSetAsideKeptDays) + " days.";
}

// Moves each unreadable file aside and says so in one message: for one file
// its reason and where it went, for several a line each.
void ReportUnreadable(CRecoveryStore& store,
                      const std::vector<std::pair<RecoveryFile*, std::string>>& unreadable) {
    if (unreadable.empty()) {
        return;
    }
    const bool one = unreadable.size() == 1;
    const std::string separator = one ? " " : "\n";
    std::string text = one ? std::string(kUnreadable)
                           : std::to_string(unreadable.size()) +
                                 " measurements that were not saved were found but cannot be "
                                 "restored.";
    for (const auto& [file, reason] : unreadable) {
        // An empty result means the file could not be moved; the message then gives its reason
        // without a new place.
        const std::string aside = store.MoveAside(*file);
        text += separator + reason;
        if (!aside.empty()) {
            text += " It was moved to " + FileNameInMessage(aside) + ".";
        }
    }
    text += separator + KeptForText();
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// Which of the found files the user wants restored; nothing when they are to
// be kept for the next start.
std::optional<std::vector<bool>> AskWhichToRestore(const std::vector<Found>& found,
                                                   const std::string& folder) {
    std::vector<std::string> questions;
    for (const Found& one : found) {
        questions.push_back(RestoreOfferText(*one.doc, one.file->written));
    }
    if (found.size() == 1) {
        // A No here is a decision, not a postponement: it gives {false}, and the caller deletes
        // the file. Only the dialog for several files can return nothing and so keep them.
        return std::vector<bool>{AfxMessageBox(questions[0], MB_YESNO | MB_ICONQUESTION) == IDYES};
    }
    CRecoveryOfferDlg dialog(questions, folder);
    if (dialog.DoModal() != IDOK) {
        return std::nullopt;
    }
    return std::vector<bool>(dialog.m_restore.begin(), dialog.m_restore.end());
}

}  // namespace

std::string RestoreOfferText(const CWQDDoc& doc, std::time_t written) {
    return "A measurement that was not saved was found (" + LocalTimeText(written) + ", " +
           std::to_string(doc.m_nAveragesDone) + " of " + std::to_string(doc.m_nAverages) +
           " averages). Restore it?";
}

std::string RecoveryProblemText(const std::string& cause) {
    return "Measurements that are not saved cannot be recovered after a crash. " + cause;
}

std::string RecoveryProblemStatusText(const std::string& cause) {
    return "Unsaved measurements cannot be recovered: " + cause;
}

void OfferLeftoverMeasurements(CRecoveryStore& store, const OpenFilledDocument& open) {
    // Done before the question, so expired files go even when there is nothing to offer.
    store.RemoveExpiredSetAside();
    std::vector<RecoveryFile> files = store.Leftovers();
    std::vector<Found> found;
    std::vector<std::pair<RecoveryFile*, std::string>> unreadable;
    for (RecoveryFile& file : files) {
        // The trial document shows whether the bytes load and supplies the averages for the
        // question; it is never shown in a window.
        Found one{&file, {}, std::make_unique<CWQDDoc>()};
        std::string reason = ReadDocumentFile(file, one.bytes);
        if (reason.empty() && !LoadDocumentBytes(one.bytes, file.path, *one.doc)) {
            reason = NotADocumentText(file);
        }
        if (reason.empty()) {
            found.push_back(std::move(one));
        } else {
            unreadable.emplace_back(&file, reason);
        }
    }
    ReportUnreadable(store, unreadable);
    if (found.empty()) {
        return;
    }
    const std::optional<std::vector<bool>> restore = AskWhichToRestore(found, store.Folder());
    // Cancelled: the files stay on disk, and their locks end with the vector.
    if (!restore) {
        return;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const RecoveryFile& file = *found[i].file;
        if (!(*restore)[i]) {
            store.Remove(file);
            continue;
        }
        const std::string& bytes = found[i].bytes;
        // bytes and file are captured by reference, which holds because fill is called before open
        // returns.
        CDocument* restored = open([&bytes, &file](CDocument& doc) {
            LoadDocumentBytes(bytes, file.path, doc);
            // Set after the load: the measurement is still unsaved, even though its data came from
            // a file.
            doc.SetModifiedFlag(true);
        });
        // Without a document the file is neither adopted nor removed, so it stays for a later
        // start.
        if (restored) {
            store.Adopt(*restored, file);
        }
    }
}
