/*
 * Gives each unsaved document a recovery file of its own in a private folder and manages the files
 * that ended processes left there. Prepare opens the folder and takes the process lock before any
 * other work on it; if that fails, the store stays off. Writing and discarding go through
 * m_writer, while left-over files are handled directly, under their own locks. m_files links a
 * document to its file name, and the process number in that name tells other programs whose file
 * it is. Failures are logged, and the first one reported also reaches the user through the problem
 * handler.
 */
#include "record/recovery_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "framework/document.h"
#include "framework/file.h"
#include "framework/file_steps.h"
#include "framework/host.h"
#include "framework/log.h"
#include "framework/message_text.h"
#include "framework/state_folder.h"

namespace {

constexpr std::string_view kPrefix = "unsaved-";
// Keeps the lock files apart, which share the prefix but end in ".lock".
constexpr std::string_view kSuffix = ".wqd";
constexpr std::string_view kSetAsideSuffix = ".bad";
constexpr std::size_t kTimeDigits = 14;    // YYYYMMDDhhmmss
constexpr std::size_t kRandomDigits = 16;  // hexadecimal

// The '-'-separated fields of text.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        std::size_t dash = text.find('-', start);
        // After the last dash the length is huge and substr cuts it to the rest. Empty fields
        // count too: "a--b" has three.
        fields.push_back(text.substr(start, dash - start));
        if (dash == std::string_view::npos) {
            return fields;
        }
        start = dash + 1;
    }
}

// Whether text is count digits of the given base (count 0: any number of
// at least one).
bool IsNumber(std::string_view text, int base, std::size_t count = 0) {
    unsigned long long value = 0;
    auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars takes no sign for an unsigned type and fails on overflow. Capital letters are
    // refused because the names are written with small hexadecimal digits.
    return !text.empty() && error == std::errc() && next == text.data() + text.size() &&
           (count == 0 || text.size() == count) &&
           std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

std::string DefaultRecoveryFolder() {
    const std::string state = UserStateFolder();
    return state.empty() ? std::string() : state + "/WQD/recovery";
}

// The process number comes first, for RecoveryFileOwner to read back. Process 4711, time 0 and
// random 255 give "unsaved-4711-19700101000000-00000000000000ff.wqd".
std::string RecoveryFileName(long pid, std::time_t firstWritten, unsigned long long random) {
    std::tm utc{};
    ::gmtime_r(&firstWritten, &utc);
    char stamp[kTimeDigits + 1] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &utc);
    char suffix[kRandomDigits + 1] = {};
    std::snprintf(suffix, sizeof suffix, "%016llx", random);
    return std::string(kPrefix) + std::to_string(pid) + "-" + stamp + "-" + suffix +
           std::string(kSuffix);
}

std::optional<long> RecoveryFileOwner(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
        return std::nullopt;
    }
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    const std::vector<std::string_view> fields = Fields(name);
    // A process number is written without leading zeros, so "0" and "047" mark a foreign name.
    if (fields.size() != 3 || !IsNumber(fields[0], 10) || fields[0].starts_with('0')) {
        return std::nullopt;
    }
    const bool current =
        IsNumber(fields[1], 10, kTimeDigits) && IsNumber(fields[2], 16, kRandomDigits);
    // A second accepted form: a plain number, then the 14-digit time in the last field, as in
    // "unsaved-4711-3-19700101000000.wqd".
    const bool earlier = IsNumber(fields[1], 10) && IsNumber(fields[2], 10, kTimeDigits);
    if (!current && !earlier) {
        return std::nullopt;
    }
    long pid = 0;
    // The field may fit the unsigned type IsNumber used and still be too large for a long.
    if (std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), pid).ec !=
        std::errc()) {
        return std::nullopt;
    }
    return pid;
}

CRecoveryStore::CRecoveryStore(std::string folder)
    : m_folderPath(std::move(folder)),
      m_writer([this](const std::string& error) { PostProblem(error); }) {}

CRecoveryStore::~CRecoveryStore() {
    // The order matters: pending writes and removals finish while the process lock still marks the
    // files as ours, then tasks already posted are made harmless, and the lock goes last.
    m_writer.Flush();
    m_alive.reset();
    if (m_folder) {
        ReleaseProcessLock(*m_folder);
    }
}

// Must be called before the first problem occurs: ReportProblem marks a problem as reported even
// when no handler is set.
void CRecoveryStore::SetProblemHandler(std::function<void(const std::string&)> handler) {
    m_problemHandler = std::move(handler);
}

void CRecoveryStore::ReportProblem(const std::string& cause) {
    if (m_bProblemReported) {
        return;
    }
    // Set before the handler runs, so that a further problem arising during its message is not
    // reported on top.
    m_bProblemReported = true;
    if (m_problemHandler) {
        m_problemHandler(cause);
    }
}

void CRecoveryStore::PostProblem(const std::string& cause) {
    // The task may run after the store is gone, so it carries its own copy of the cause and a weak
    // reference to test before it touches the store.
    AfxHost().PostToUserInterface([this, alive = m_aliveForTasks, cause] {
        if (alive.lock()) {
            ReportProblem(cause);
        }
    });
}

bool CRecoveryStore::Prepare() {
    if (m_folder) {
        return true;
    }
    if (m_bOff) {
        return false;
    }
    std::string error;
    std::shared_ptr<PrivateFolder> folder;
    if (m_folderPath.empty()) {
        error = "There is no folder for them: neither XDG_STATE_HOME nor HOME names one.";
    } else {
        folder = PrivateFolder::Open(m_folderPath, error);
    }
    if (folder) {
        error = AcquireProcessLock(*folder);
    }
    if (!error.empty()) {
        // The failure is final for this store: later calls return false at once, without another
        // attempt or log entry.
        m_bOff = true;
        LogError("No recovery file can be kept: " + error);
        ReportProblem(error);
        return false;
    }
    // Set only once the lock is held, so the destructor releases exactly what was acquired.
    m_folder = std::move(folder);
    return true;
}

std::optional<std::string> CRecoveryStore::NewName() {
    unsigned long long random = 0;
    if (!RandomNumber(random)) {
        const std::string error =
            std::string("No random number for a file name: ") + std::strerror(errno) + ".";
        LogError("No recovery file can be kept: " + error);
        ReportProblem(error);
        return std::nullopt;
    }
    return RecoveryFileName(::getpid(), std::time(nullptr), random);
}

void CRecoveryStore::Write(CDocument& doc) {
    if (!Prepare()) {
        return;
    }
    std::string bytes;
    // Stored before a name is made, so a document that cannot be stored leaves no entry in
    // m_files.
    if (!doc.StoreToMemory(bytes)) {
        LogError("The recovery file of " + doc.GetTitle() + " cannot be made.");
        return;
    }
    auto found = m_files.find(&doc);
    if (found == m_files.end()) {
        std::optional<std::string> name = NewName();
        if (!name) {
            return;
        }
        // The name is chosen once; later writes of the same document go to the same file.
        found = m_files.emplace(&doc, OwnFile{*name}).first;
    }
    OwnFile& file = found->second;
    // The last argument is true for the first write under this name and false for every later one.
    m_writer.Write(m_folder, file.name, std::move(bytes), !file.written);
    file.written = true;
}

void CRecoveryStore::Discard(const CDocument& doc) {
    auto file = m_files.find(&doc);
    if (file == m_files.end()) {
        return;
    }
    // The removal goes through the writer as well, like the writes handed to it before.
    if (file->second.written) {
        m_writer.Remove(m_folder, file->second.name);
    }
    m_files.erase(file);
}

std::string CRecoveryStore::PathOf(const CDocument& doc) const {
    auto file = m_files.find(&doc);
    // An entry exists only after Prepare has succeeded, so m_folder is set whenever one is found.
    return file == m_files.end() ? std::string() : m_folder->PathOf(file->second.name);
}

void CRecoveryStore::Flush() {
    m_writer.Flush();
}

std::vector<RecoveryFile> CRecoveryStore::Leftovers() {
    std::vector<RecoveryFile> files;
    if (!Prepare()) {
        return files;
    }
    const long self = ::getpid();
    for (const PrivateFolder::Entry& entry : m_folder->List()) {
        const std::optional<long> owner = RecoveryFileOwner(entry.name);
        const bool ours = std::any_of(m_files.begin(), m_files.end(), [&entry](const auto& file) {
            return file.second.name == entry.name;
        });
        // A file with our own process number that is not in m_files comes from an ended process
        // that had the same number. The lock test cannot tell, since we hold the lock of that name
        // ourselves, so it is left out for our number.
        if (!owner || ours || !S_ISREG(entry.st.st_mode) || entry.st.st_uid != ::geteuid() ||
            (*owner != self && IsProcessRunning(*m_folder, *owner))) {
            continue;
        }
        FileLock lock(*m_folder, entry.name);
        // Another program that is offering the file holds its lock; the file is then left to that
        // program.
        if (lock.Held()) {
            files.push_back(
                {m_folder->PathOf(entry.name), entry.name, entry.st.st_mtime, std::move(lock)});
        }
    }
    std::sort(files.begin(), files.end(), [](const RecoveryFile& a, const RecoveryFile& b) {
        // Files written in the same second are ordered by name, which keeps the order fixed.
        return a.written != b.written ? a.written < b.written : a.name < b.name;
    });
    return files;
}

void CRecoveryStore::Adopt(const CDocument& doc, const RecoveryFile& file) {
    std::string name = file.name;
    // The new name carries our process number. Under the old one another program would find its
    // owner gone and take the file for a left-over. If renaming fails, the document still owns the
    // file under its old name.
    if (std::optional<std::string> renamed = NewName();
        renamed && m_folder->RenameNew(file.name, *renamed)) {
        name = *renamed;
    } else if (renamed) {
        LogError(FileErrorText("rename", file.path, errno));
    }
    if (::fchmod(file.lock.Fd(), 0600) != 0) {
        LogError(FileErrorText("protect", file.path, errno));
    }
    // Marked as written, so that Discard removes the file and the next Write does not count as the
    // first.
    m_files[&doc] = OwnFile{name, true};
}

void CRecoveryStore::Remove(const RecoveryFile& file) {
    // A file that is already gone is what was wanted, so that is not logged.
    if (!m_folder->Remove(file.name) && errno != ENOENT) {
        LogError(FileErrorText("remove", file.path, errno));
    }
}

std::string CRecoveryStore::MoveAside(const RecoveryFile& file) {
    // With ".bad" at the end the name no longer passes RecoveryFileOwner, so Leftovers will not
    // offer the file again.
    const std::string aside = file.name + std::string(kSetAsideSuffix);
    if (!m_folder->RenameNew(file.name, aside)) {
        LogError(FileErrorText("rename", file.path, errno));
        return {};
    }
    // Its time says when it was set aside: it is kept for a while from now.
    if (::futimens(file.lock.Fd(), nullptr) != 0) {
        LogError(FileErrorText("touch", m_folder->PathOf(aside), errno));
    }
    return m_folder->PathOf(aside);
}

void CRecoveryStore::RemoveExpiredSetAside() {
    if (!Prepare()) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    for (const PrivateFolder::Entry& entry : m_folder->List()) {
        std::string_view name = entry.name;
        if (!name.ends_with(kSetAsideSuffix)) {
            continue;
        }
        name.remove_suffix(kSetAsideSuffix.size());
        // What remains without ".bad" must itself be a recovery file's name, so other files ending
        // that way are left alone. A file exactly as old as the limit is still kept.
        if (!RecoveryFileOwner(name) || !S_ISREG(entry.st.st_mode) ||
            entry.st.st_uid != ::geteuid() || now - entry.st.st_mtime <= kSetAsideKeptSeconds) {
            continue;
        }
        if (m_folder->Remove(entry.name)) {
            LogNote("removed " + FileNameInMessage(m_folder->PathOf(entry.name)) +
                    ", set aside over " + std::to_string(kSetAsideKeptDays) + " days ago");
        }
    }
}
