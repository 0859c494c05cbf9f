/*
 * Keeps profile values in one map from section and entry to a typed value. All three write methods
 * go through Store, which handles simulated failure, write counts and first-write order. The read
 * methods return a value only when it is held in the type asked for.
 */
#include "framework/headless/memory_profile.h"

bool MemoryProfileStore::Store(const std::string& section, const std::string& entry, Value value) {
    if (m_writesFail) {
        return false;
    }
    // Reached only when writes succeed, so a refused write is not counted.
    if (m_nOpenGroups == 0) {
        ++m_nUngroupedWrites;
    }
    // Replaces an existing value even when its type differs, so an entry holds one type at a time.
    auto [it, added] = m_values.insert_or_assign(Key{section, entry}, std::move(value));
    // Writing A, B, then A again leaves the order as A, B.
    if (added) {
        m_writeOrder.push_back(it->first);
    }
    return true;
}

bool MemoryProfileStore::Contains(const std::string& section, const std::string& entry) const {
    return m_values.count({section, entry}) != 0;
}

int MemoryProfileStore::GetProfileInt(const std::string& section, const std::string& entry,
                                      int defaultValue) {
    auto it = m_values.find({section, entry});
    // An entry stored as the string "5" is not converted: reading it as an integer gives the
    // default.
    if (it == m_values.end() || !std::holds_alternative<int>(it->second)) {
        return defaultValue;
    }
    return std::get<int>(it->second);
}

bool MemoryProfileStore::WriteProfileInt(const std::string& section, const std::string& entry,
                                         int value) {
    return Store(section, entry, value);
}

std::optional<std::vector<BYTE>> MemoryProfileStore::GetProfileBinary(const std::string& section,
                                                                      const std::string& entry) {
    auto it = m_values.find({section, entry});
    // An entry of another type looks the same as an absent one.
    if (it == m_values.end() || !std::holds_alternative<std::vector<BYTE>>(it->second)) {
        return std::nullopt;
    }
    return std::get<std::vector<BYTE>>(it->second);
}

bool MemoryProfileStore::WriteProfileBinary(const std::string& section, const std::string& entry,
                                            const std::vector<BYTE>& bytes) {
    return Store(section, entry, bytes);
}

std::string MemoryProfileStore::GetProfileString(const std::string& section,
                                                 const std::string& entry,
                                                 const std::string& defaultValue) {
    auto it = m_values.find({section, entry});
    if (it == m_values.end() || !std::holds_alternative<std::string>(it->second)) {
        return defaultValue;
    }
    return std::get<std::string>(it->second);
}

bool MemoryProfileStore::WriteProfileString(const std::string& section, const std::string& entry,
                                            const std::string& value) {
    return Store(section, entry, value);
}

bool MemoryProfileStore::EndWrites() {
    // Groups nest, and only the outermost end counts: two begins and two ends take the depth from
    // 2 to 1 to 0 and add one group. An end with no open group changes nothing.
    if (m_nOpenGroups > 0 && --m_nOpenGroups == 0) {
        ++m_nWriteGroups;
    }
    // Reflects the failure switch as it is now, not the results of the individual writes in the
    // group.
    return !m_writesFail;
}
