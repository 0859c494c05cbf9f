#include "record/recovery_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>

#include "framework/document.h"
#include "framework/file.h"
#include "framework/log.h"
#include "framework/state_folder.h"
#include "record/recovery_lock.h"

namespace {

constexpr std::string_view kPrefix = "unsaved-";
constexpr std::string_view kSuffix = ".wqd";
constexpr std::size_t kTimeDigits = 14;  // YYYYMMDDhhmmss
// Added to the name of a file that cannot be read.
constexpr std::string_view kDamagedSuffix = ".bad";

// Reads an unsigned decimal number up to the next '-' (or the end) off the
// front of text; nothing when there is no digit or another character.
std::optional<unsigned long> TakeNumber(std::string_view& text) {
    std::size_t end = std::min(text.find('-'), text.size());
    unsigned long value = 0;
    auto [next, error] = std::from_chars(text.data(), text.data() + end, value);
    if (end == 0 || error != std::errc() || next != text.data() + end) {
        return std::nullopt;
    }
    text.remove_prefix(std::min(end + 1, text.size()));
    return value;
}

}  // namespace

std::string DefaultRecoveryFolder() {
    const std::string state = UserStateFolder();
    return state.empty() ? std::string() : state + "/WQD/recovery";
}

std::string RecoveryFileName(long pid, unsigned number, std::time_t firstWritten) {
    std::tm utc{};
    ::gmtime_r(&firstWritten, &utc);
    char stamp[kTimeDigits + 1] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &utc);
    return std::string(kPrefix) + std::to_string(pid) + "-" + std::to_string(number) + "-" + stamp +
           std::string(kSuffix);
}

std::optional<long> RecoveryFileOwner(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
        return std::nullopt;
    }
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    const std::string_view stampText = name.substr(name.find_last_of('-') + 1);
    auto pid = TakeNumber(name);
    auto number = TakeNumber(name);
    auto stamp = TakeNumber(name);
    if (!pid || !number || !stamp || !name.empty() || stampText.size() != kTimeDigits ||
        *pid == 0) {
        return std::nullopt;
    }
    return static_cast<long>(*pid);
}

CRecoveryStore::CRecoveryStore(std::string folder) : m_folder(std::move(folder)) {}

CRecoveryStore::~CRecoveryStore() {
    m_writer.Flush();
    if (m_bLocked) {
        ReleaseProcessLock(m_folder);
    }
}

bool CRecoveryStore::Prepare() {
    if (m_bLocked) {
        return true;
    }
    if (m_folder.empty()) {
        return false;
    }
    std::string error = CreatePrivateFolder(m_folder);
    if (error.empty()) {
        error = AcquireProcessLock(m_folder);
    }
    if (!error.empty()) {
        LogError("No recovery file can be kept: " + error);
        return false;
    }
    m_bLocked = true;
    return true;
}

std::string CRecoveryStore::NewPath() const {
    static std::atomic<unsigned> counter{0};
    return m_folder + "/" + RecoveryFileName(::getpid(), ++counter, std::time(nullptr));
}

void CRecoveryStore::Write(CDocument& doc) {
    if (!Prepare()) {
        return;
    }
    std::string bytes;
    if (!doc.StoreToMemory(bytes)) {
        LogError("The recovery file of " + doc.GetTitle() + " cannot be made.");
        return;
    }
    auto [file, added] = m_files.try_emplace(&doc);
    if (added) {
        file->second = NewPath();
    }
    m_writer.Replace(file->second, std::move(bytes), 0600);
}

void CRecoveryStore::Discard(const CDocument& doc) {
    auto file = m_files.find(&doc);
    if (file == m_files.end()) {
        return;
    }
    m_writer.Remove(file->second);
    m_files.erase(file);
}

std::string CRecoveryStore::PathOf(const CDocument& doc) const {
    auto file = m_files.find(&doc);
    return file == m_files.end() ? std::string() : file->second;
}

void CRecoveryStore::Flush() {
    m_writer.Flush();
}

std::vector<RecoveryFile> CRecoveryStore::Leftovers() const {
    std::vector<RecoveryFile> files;
    DIR* dir = m_folder.empty() ? nullptr : ::opendir(m_folder.c_str());
    if (dir == nullptr) {
        return files;
    }
    const long self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::optional<long> owner = RecoveryFileOwner(entry->d_name);
        const std::string path = m_folder + "/" + entry->d_name;
        struct stat st {};
        const bool ours = std::any_of(m_files.begin(), m_files.end(),
                                      [&path](const auto& file) { return file.second == path; });
        if (!owner || ours || (*owner != self && IsProcessRunning(m_folder, *owner)) ||
            ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            continue;
        }
        files.push_back({path, st.st_mtime});
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end(), [](const RecoveryFile& a, const RecoveryFile& b) {
        return a.written != b.written ? a.written < b.written : a.path < b.path;
    });
    return files;
}

void CRecoveryStore::Adopt(const CDocument& doc, const RecoveryFile& file) {
    std::string path = file.path;
    if (Prepare()) {
        const std::string renamed = NewPath();
        if (::rename(file.path.c_str(), renamed.c_str()) == 0) {
            path = renamed;
        } else {
            LogError(FileErrorText("rename", file.path, errno));
        }
    }
    m_files[&doc] = path;
}

void CRecoveryStore::Remove(const RecoveryFile& file) {
    if (::unlink(file.path.c_str()) != 0 && errno != ENOENT) {
        LogError(FileErrorText("remove", file.path, errno));
    }
}

std::string CRecoveryStore::MoveAside(const RecoveryFile& file) {
    const std::string aside = file.path + std::string(kDamagedSuffix);
    if (::rename(file.path.c_str(), aside.c_str()) != 0) {
        LogError(FileErrorText("rename", file.path, errno));
        return {};
    }
    // Its days are counted from now.
    if (::utimensat(AT_FDCWD, aside.c_str(), nullptr, 0) != 0) {
        LogError(FileErrorText("stamp", aside, errno));
    }
    return aside;
}

void CRecoveryStore::RemoveOldDamaged(std::time_t now) const {
    DIR* dir = m_folder.empty() ? nullptr : ::opendir(m_folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const std::time_t oldest = now - static_cast<std::time_t>(kDamagedKeptDays) * 24 * 60 * 60;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.ends_with(kDamagedSuffix) ||
            !RecoveryFileOwner(name.substr(0, name.size() - kDamagedSuffix.size()))) {
            continue;
        }
        const std::string path = m_folder + "/" + entry->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_mtime < oldest && ::unlink(path.c_str()) != 0) {
            LogError(FileErrorText("remove", path, errno));
        }
    }
    ::closedir(dir);
}
