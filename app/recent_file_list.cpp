/*
 * Keeps distinct paths, newest first, and turns them into menu texts. Add and Remove change only
 * the list in memory; WriteList must be called to store it, and ReadList replaces it with what the
 * profile holds.
 */
#include "app/recent_file_list.h"

#include <algorithm>

#include "framework/profile.h"

namespace {

std::string EntryName(int index) {
    return "File" + std::to_string(index + 1);
}

std::string DoubleAmpersands(const std::string& text) {
    std::string result;
    for (char c : text) {
        result += c;
        if (c == '&') {
            result += '&';
        }
    }
    return result;
}

}  // namespace

CRecentFileList::CRecentFileList(int size) : m_nSize(size) {}

void CRecentFileList::ReadList(IProfileStore& profile) {
    m_paths.clear();
    for (int i = 0; i < m_nSize; ++i) {
        std::string path = profile.GetProfileString(kSection, EntryName(i), "");
        if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end()) {
            m_paths.push_back(path);
        }
    }
}

void CRecentFileList::WriteList(IProfileStore& profile) const {
    ProfileWriteGroup group(profile);
    for (int i = 0; i < m_nSize; ++i) {
        // Empty values overwrite old entries; otherwise a removed path would come back at the next
        // ReadList.
        profile.WriteProfileString(kSection, EntryName(i), i < Count() ? m_paths[i] : "");
    }
}

void CRecentFileList::Add(const std::string& path) {
    if (path.empty()) {
        return;
    }
    // Removed before it is inserted, so a known path moves up without pushing out the oldest.
    // Paths are compared as plain text.
    std::erase(m_paths, path);
    m_paths.insert(m_paths.begin(), path);
    if (Count() > m_nSize) {
        m_paths.resize(m_nSize);
    }
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < Count()) {
        m_paths.erase(m_paths.begin() + index);
    }
}

std::string CRecentFileList::MenuText(int index, std::size_t maxLength) const {
    // The index must be below Count(). Ampersands are doubled after shortening, so the extra ones
    // do not count towards maxLength.
    return "&" + std::to_string(index + 1) + " " +
           DoubleAmpersands(AbbreviatePath(m_paths[index], maxLength));
}

std::string AbbreviatePath(const std::string& path, std::size_t maxLength) {
    if (path.size() <= maxLength) {
        return path;
    }
    auto lastSlash = path.find_last_of('/');
    if (lastSlash == std::string::npos || lastSlash == 0) {
        return path;
    }
    // The first folder ("/home" or "data") stays as the anchor.
    auto firstEnd = path.find('/', path[0] == '/' ? 1 : 0);
    std::string head = path.substr(0, firstEnd) + "/...";
    std::string tail = path.substr(lastSlash);  // "/name.wqd"
    // Adds whole folders from the end while they fit.
    auto cut = lastSlash;
    // For "/home/user/data/run/a.wqd" and 20, "/run" fits with 19 characters and "/data" would
    // make 24, giving "/home/.../run/a.wqd".
    while (cut > firstEnd) {
        auto previous = path.find_last_of('/', cut - 1);
        if (previous == std::string::npos || previous <= firstEnd ||
            head.size() + (path.size() - previous) > maxLength) {
            break;
        }
        cut = previous;
    }
    tail = path.substr(cut);
    return cut <= firstEnd ? path : head + tail;
}
