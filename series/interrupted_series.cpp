/*
 * Writes one small JSON file for each running series and later finds those whose process is gone.
 * The first Note opens the marker folder and takes this process's lock in it; each Note then adds
 * a marker with the process id in its name. Leftovers gets that id back through MarkerOwner and
 * asks IsProcessRunning about it, so the name built in Note and the parsing in MarkerOwner have to
 * change together.
 */
#include "series/interrupted_series.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "framework/atomic_file.h"
#include "framework/file.h"
#include "framework/log.h"
#include "framework/state_folder.h"
#include "record/recovery_lock.h"
#include "series/series_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarkerPrefix = "series-";
constexpr const char* kMarkerSuffix = ".json";
constexpr unsigned kPrivateFileMode = 0600;

// The process of a marker's name "series-PID-N.json"; nothing for another name.
std::optional<long> MarkerOwner(const std::string& name) {
    const std::string prefix = kMarkerPrefix;
    if (!name.starts_with(prefix) || !name.ends_with(kMarkerSuffix)) {
        return std::nullopt;
    }
    // For "series-4711-2.json" the prefix takes 7 characters and the next dash is at 11, which
    // leaves "4711". A dash directly at 7 means an empty id and is refused.
    const std::size_t dash = name.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size()) {
        return std::nullopt;
    }
    const std::string pid = name.substr(prefix.size(), dash - prefix.size());
    // Nine digits give at most 999999999, which fits a long of 32 bits, so stol below cannot
    // throw.
    constexpr std::size_t kMaxPidDigits = 9;
    if (pid.size() > kMaxPidDigits ||
        !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stol(pid);
}

}  // namespace

std::string DefaultSeriesMarkerFolder() {
    const std::string state = UserStateFolder();
    // An empty result switches the markers off: Note and Leftovers both return early for an empty
    // folder.
    return state.empty() ? std::string() : state + "/WQD/series";
}

std::string InterruptedSeriesOfferText(const std::string& name, const std::string& folder,
                                       std::size_t step, std::size_t steps) {
    return "A series was interrupted at step " + std::to_string(step) + " of " +
           std::to_string(steps) + " (" + name + " in " + folder + "). Resume it?";
}

CSeriesMarkers::CSeriesMarkers(std::string folder) : m_folder(std::move(folder)) {}

CSeriesMarkers::~CSeriesMarkers() {
    // m_bLocked is set only after m_private was opened, so the pointer is valid here.
    if (m_bLocked) {
        ReleaseProcessLock(*m_private);
    }
}

std::string CSeriesMarkers::Note(const std::string& seriesFolder) {
    if (m_folder.empty()) {
        return "";
    }
    // Opened and locked once per object. After a failure m_bLocked stays false, so the next Note
    // tries again. No marker is written without the lock.
    if (!m_bLocked) {
        std::string error;
        m_private = PrivateFolder::Open(m_folder, error);
        if (m_private) {
            error = AcquireProcessLock(*m_private);
        }
        if (!error.empty()) {
            LogError("No note of the running series can be kept: " + error);
            return "";
        }
        m_bLocked = true;
    }
    // Shared by every CSeriesMarkers of the process, so two of them never choose the same name.
    // The first marker of process 4711 is "series-4711-1.json".
    static std::atomic<unsigned> counter{0};
    const std::string name = kMarkerPrefix + std::to_string(::getpid()) + "-" +
                             std::to_string(++counter) + kMarkerSuffix;
    const nlohmann::json marker = {{"folder", seriesFolder}};
    if (!m_private->Replace(name, marker.dump() + "\n", kPrivateFileMode)) {
        LogError(FileErrorText("write", m_private->PathOf(name), errno));
        return "";
    }
    return m_private->PathOf(name);
}

void CSeriesMarkers::Remove(const std::string& markerPath) {
    if (!markerPath.empty()) {
        // The overload with an error code does not throw, and a failed removal is ignored.
        std::error_code ignored;
        fs::remove(markerPath, ignored);
    }
}

std::vector<CSeriesMarkers::Leftover> CSeriesMarkers::Leftovers() const {
    std::vector<std::pair<fs::file_time_type, Leftover>> found;
    std::error_code error;
    // A folder that does not exist yet simply means no leftovers and is not logged.
    if (m_folder.empty() || !fs::is_directory(m_folder, error)) {
        return {};
    }
    std::string refused;
    const std::unique_ptr<PrivateFolder> folder = PrivateFolder::Open(m_folder, refused);
    if (!folder) {
        LogError("The notes of interrupted series are not read: " + refused);
        return {};
    }
    const long self = ::getpid();
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder, error)) {
        const std::string name = entry.path().filename().string();
        const std::optional<long> owner = MarkerOwner(name);
        // The name is tested first, so a file that is not a marker is never removed below. Markers
        // of this very process are skipped too, since their series may still be running.
        if (!owner || *owner == self || IsProcessRunning(*folder, *owner) ||
            !entry.is_regular_file(error)) {
            continue;
        }
        // With exceptions off, broken text gives a discarded value, which is not an object and so
        // ends in the removal below.
        const nlohmann::json marker = nlohmann::json::parse(
            ReadWholeFile(entry.path().string()).value_or(""), nullptr, false);
        if (!marker.is_object() || !marker.contains("folder") || !marker["folder"].is_string()) {
            LogNote("A note of a series that cannot be read was removed: " + entry.path().string());
            Remove(entry.path().string());
            continue;
        }
        found.push_back({entry.last_write_time(error),
                         {entry.path().string(), marker["folder"].get<std::string>()}});
    }
    // Compares the times alone, as a Leftover has no order of its own.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Leftover> leftovers;
    for (auto& [time, leftover] : found) {
        leftovers.push_back(std::move(leftover));
    }
    return leftovers;
}
