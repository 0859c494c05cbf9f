#pragma once
// The per-user profile: named integers, byte strings and strings by section.
// The program keeps its last used settings and the recent-file list here.

#include <optional>
#include <string>
#include <vector>

#include "framework/types.h"

class IProfileStore {
public:
    virtual ~IProfileStore() = default;
    // The stored integer, or defaultValue when it is absent or unreadable.
    virtual int GetProfileInt(const std::string& section, const std::string& entry,
                              int defaultValue) = 0;
    virtual bool WriteProfileInt(const std::string& section, const std::string& entry,
                                 int value) = 0;
    // The stored bytes, or nothing when the value is absent or unreadable.
    virtual std::optional<std::vector<BYTE>> GetProfileBinary(const std::string& section,
                                                              const std::string& entry) = 0;
    virtual bool WriteProfileBinary(const std::string& section, const std::string& entry,
                                    const std::vector<BYTE>& bytes) = 0;
    virtual std::string GetProfileString(const std::string& section, const std::string& entry,
                                         const std::string& defaultValue) = 0;
    virtual bool WriteProfileString(const std::string& section, const std::string& entry,
                                    const std::string& value) = 0;

    // Groups the writes that follow, up to the matching EndWrites: the store
    // may keep them and put them all into its file at once (one lock, one
    // sync). Reads in between need not see them. Groups may nest; the
    // outermost EndWrites writes. False when the values could not be written.
    virtual void BeginWrites() {}
    virtual bool EndWrites() { return true; }
};

// Groups the writes of its lifetime (IProfileStore::BeginWrites).
class ProfileWriteGroup {
public:
    explicit ProfileWriteGroup(IProfileStore& profile) : m_profile(profile) {
        m_profile.BeginWrites();
    }
    ~ProfileWriteGroup() { m_profile.EndWrites(); }
    ProfileWriteGroup(const ProfileWriteGroup&) = delete;
    ProfileWriteGroup& operator=(const ProfileWriteGroup&) = delete;

private:
    IProfileStore& m_profile;
};
