#pragma once
// A profile store in memory, for tests and for wqdtool runs that must not
// touch the user's profile.

#include <map>
#include <utility>
#include <variant>

#include "framework/profile.h"

class MemoryProfileStore : public IProfileStore {
public:
    using Value = std::variant<int, std::vector<BYTE>, std::string>;
    using Key = std::pair<std::string, std::string>;  // section, entry

    int GetProfileInt(const std::string& section, const std::string& entry,
                      int defaultValue) override;
    bool WriteProfileInt(const std::string& section, const std::string& entry, int value) override;
    std::optional<std::vector<BYTE>> GetProfileBinary(const std::string& section,
                                                      const std::string& entry) override;
    bool WriteProfileBinary(const std::string& section, const std::string& entry,
                            const std::vector<BYTE>& bytes) override;
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) override;
    bool WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value) override;

    // Everything stored, for tests that check what was written.
    const std::map<Key, Value>& Values() const { return m_values; }
    bool Contains(const std::string& section, const std::string& entry) const;
    // Names written, in the order of their first write.
    const std::vector<Key>& WriteOrder() const { return m_writeOrder; }
    // When set, every write fails and stores nothing.
    void SetWritesFail(bool fail) { m_writesFail = fail; }

    void BeginWrites() override { ++m_nOpenGroups; }
    bool EndWrites() override;
    // How many values were written outside any group of writes, and how many
    // groups were ended, for tests of how a writer groups its writes.
    int UngroupedWrites() const { return m_nUngroupedWrites; }
    int WriteGroups() const { return m_nWriteGroups; }

private:
    bool Store(const std::string& section, const std::string& entry, Value value);

    std::map<Key, Value> m_values;
    std::vector<Key> m_writeOrder;
    bool m_writesFail = false;
    int m_nOpenGroups = 0;
    int m_nUngroupedWrites = 0;
    int m_nWriteGroups = 0;
};
