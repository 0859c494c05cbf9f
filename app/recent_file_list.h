#pragma once
// The recent-file list: the last documents opened or saved, newest first,
// kept in the profile as section "Recent File List", values File1..FileN.

#include <string>
#include <vector>

class IProfileStore;

class CRecentFileList {
public:
    static constexpr const char* kSection = "Recent File List";

    explicit CRecentFileList(int size);

    // Reads the entries; empty and repeated values are skipped.
    void ReadList(IProfileStore& profile);
    // Writes File1..FileN; entries beyond the list are written empty.
    void WriteList(IProfileStore& profile) const;

    // Puts path first; an entry for the same path moves up, and the oldest
    // entry drops off a full list.
    void Add(const std::string& path);
    void Remove(int index);

    int GetSize() const { return m_nSize; }
    int Count() const { return static_cast<int>(m_paths.size()); }
    const std::string& operator[](int index) const { return m_paths[index]; }

    // The File menu's text of entry index: "&1 " and the path, shortened to
    // about maxLength characters by leaving folders out ("/home/.../a.wqd"),
    // with '&' doubled so that it shows.
    std::string MenuText(int index, std::size_t maxLength = 30) const;

private:
    int m_nSize;
    std::vector<std::string> m_paths;
};

// path shortened to about maxLength characters: the first folder, "...", and
// as many of the last folders as fit before the file name, which is always kept.
std::string AbbreviatePath(const std::string& path, std::size_t maxLength);
