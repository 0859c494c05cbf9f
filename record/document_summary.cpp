/*
 * Collects what a listing needs from a document file while reading only its start and the trailer
 * behind the record. ReadDocumentSummary goes in file order: head, length check, then trailer, and
 * it returns at the first step that fails, leaving the later fields at their defaults. Errors that
 * keep the file from opening go into error, while a short record or bad details are noted apart
 * and leave the settings usable. FindDocumentFiles supplies paths for such reads by name alone,
 * without opening the files.
 */
#include "record/document_summary.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "framework/archive.h"
#include "framework/document.h"
#include "framework/file.h"
#include "framework/memfile.h"
#include "record/details_trailer.h"
#include "record/short_document.h"
#include "record/wqddoc.h"

namespace {

// Up to count bytes from the file's current place; false after a read error.
bool ReadUpTo(CFile& file, std::size_t count, std::string& bytes) {
    bytes.resize(count);
    // Cut to what was really read: reaching the end of the file gives fewer bytes and still
    // returns true, so callers must look at the size.
    bytes.resize(file.Read(bytes.data(), count));
    return file.GetLastError() == 0;
}

// Why head, the first bytes of a file, holds no document's settings that
// opening takes, as the archive that read them into settings found.
std::string HeadProblem(const std::string& head, const CArchive& ar,
                        const SettingsBlock& settings) {
    // The tests run from the least data to the most: the signature is only put together once four
    // bytes are there, and the archive's status only matters once the signature is a document's.
    if (head.empty()) {
        return "the file is empty";
    }
    if (head.size() < sizeof(std::uint32_t)) {
        return "the file holds only " + std::to_string(head.size()) + " bytes";
    }
    std::uint32_t signature = 0;
    // Little-endian, so the last byte is taken first: bytes 01 02 03 04 give 0x04030201. The cast
    // to unsigned char keeps a byte of 0x80 or more from being sign-extended over the others.
    for (int i = 3; i >= 0; --i) {
        signature =
            (signature << 8) | static_cast<unsigned char>(head[static_cast<std::size_t>(i)]);
    }
    if (signature == kSettingsSignature) {
        return "it is a settings file, not a document";
    }
    if (signature != kDocumentSignature) {
        return "it does not begin as a document does";
    }
    if (ar.GetStatus() == CArchive::endOfFile) {
        return "the file ends inside the settings: " + std::to_string(head.size()) + " of " +
               std::to_string(kDocumentFileLength) + " bytes";
    }
    return "its counts do not fit a document: " + std::to_string(settings.m_nPoints) +
           " points (at most " + std::to_string(kMaxPoints) + "), " +
           std::to_string(settings.m_nAverages) + " averages planned and " +
           std::to_string(settings.m_nAveragesDone) + " done (at most " +
           std::to_string(kMaxCurves) + ")";
}

bool IsDocumentName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".wqd";
}

}  // namespace

DocumentSummary ReadDocumentSummary(const std::string& path) {
    DocumentSummary summary;
    summary.path = path;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        summary.error = FileErrorText("open", path, file.GetLastError());
        return summary;
    }
    std::string head;
    if (!ReadUpTo(file, kSettingsFileLength, head)) {
        summary.error = FileErrorText("read", path, file.GetLastError());
        return summary;
    }
    // Parsed from memory, so that HeadProblem can examine the very bytes the archive was given.
    CMemFile headFile(head, path);
    CArchive ar(&headFile, CArchive::load);
    if (!ReadDocumentHead(ar, summary.settings)) {
        summary.error = LoadFailureText(ar, path);
        summary.errorReason = HeadProblem(head, ar, summary.settings);
        return summary;
    }
    summary.fileProblem = ShortFileProblem(static_cast<std::uintmax_t>(file.GetLength()));
    if (!summary.fileProblem.empty()) {
        return summary;  // no details after a record cut short
    }
    // The header of the trailer tells how much more to read.
    std::string tail;
    // A file that ends exactly with its record is no error here: tail is then empty, and the
    // decoder gets it as a record without a trailer.
    if (!file.Seek(static_cast<long long>(kDocumentFileLength)) ||
        !ReadUpTo(file, kDetailsHeaderSize, tail)) {
        summary.error = FileErrorText("read", path, file.GetLastError());
        return summary;
    }
    // The size includes the header already in tail: for a JSON of 100 bytes it is 12 + 100 + 4 =
    // 116, so 104 more are read. A length over the limit gives no size, so a damaged header cannot
    // cause a huge allocation; the decoder then judges the header alone.
    if (const std::optional<std::size_t> size = TrailerSizeOf(tail)) {
        std::string rest;
        if (!ReadUpTo(file, *size - kDetailsHeaderSize, rest)) {
            summary.error = FileErrorText("read", path, file.GetLastError());
            return summary;
        }
        tail += rest;
    }
    // The trailer's CRC also covers the head of the record, so the settings must have been read
    // before this.
    TrailerReading reading = DecodeDetailsTrailer(summary.settings.DocumentHead(), tail);
    if (reading.status == TrailerReading::Status::Read) {
        summary.details = std::move(reading.parsed.details);
        summary.record = reading.parsed.record;
    } else {
        summary.detailsProblem = reading.problem;
    }
    return summary;
}

std::vector<std::string> FindDocumentFiles(const std::string& folder, bool recursive,
                                           std::vector<std::string>* folders) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    const auto take = [&files, folders](const fs::directory_entry& entry) {
        std::error_code ignored;
        // is_directory follows links, so the link test is needed to leave linked folders out of
        // the list, just as the recursive walk does not enter them.
        const bool isFolder = entry.is_directory(ignored) && !entry.is_symlink(ignored);
        if (isFolder && folders) {
            folders->push_back(entry.path().string());
        }
        // Keeps out a folder that happens to be named like a document, such as old.wqd; a link to
        // a file is taken.
        if (IsDocumentName(entry.path()) && !entry.is_directory(ignored)) {
            files.push_back(entry.path().string());
        }
    };
    const auto options = fs::directory_options::skip_permission_denied;
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, options, error), end; !error && it != end;
             it.increment(error)) {
            take(*it);
        }
    } else {
        for (fs::directory_iterator it(folder, options, error), end; !error && it != end;
             it.increment(error)) {
            take(*it);
        }
    }
    // The order in which a directory is iterated is unspecified; sorting makes the result
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}
