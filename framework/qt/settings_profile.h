#pragma once
// The profile store on QSettings in INI format: by default the user's profile
// of organisation "Local AppWizard-Generated Applications", application
// "WQD", in the user's configuration folder. Sections are INI groups; byte
// strings are kept as byte arrays, integers and strings as text.
//
// The store never waits long and never harms what is not its file:
// - a profile that is not a regular file (a link to a device, a FIFO) or is
//   larger than any profile can be is not read and not written;
// - a lock of the profile held by someone else is waited for only briefly,
//   and a lock older than a few seconds counts as left by a killed process;
//   a lock that cannot be taken at all counts as held;
// - when the profile cannot be used, the program goes on without it: reads
//   give the defaults (or what was read before), writes are dropped, and one
//   note says why (LogNote).

#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

#include "framework/profile.h"

class QSettings;

class SettingsProfileStore : public IProfileStore {
public:
    // How long a write waits for another process's lock of the profile, and
    // the age from which a lock counts as stale, in milliseconds.
    static constexpr int kLockTimeoutMs = 1000;
    static constexpr int kStaleLockAgeMs = 5000;
    // A profile file larger than this is not the program's.
    static constexpr qint64 kMaxProfileBytes = 1 << 20;

    SettingsProfileStore();
    // A profile in the given INI file (tests and tools that must not touch the
    // user's profile).
    explicit SettingsProfileStore(const QString& iniPath);
    ~SettingsProfileStore() override;
    SettingsProfileStore(const SettingsProfileStore&) = delete;
    SettingsProfileStore& operator=(const SettingsProfileStore&) = delete;

    // Where the values are kept.
    QString FileName() const { return m_path; }
    // False once the store went on without its file.
    bool IsUsable() const { return !m_bGivenUp; }

    // An integer that the stored text does not give exactly (not a number,
    // or beyond the range of int) reads as the default.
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
    void BeginWrites() override { ++m_nOpenGroups; }
    bool EndWrites() override;

private:
    QVariant Value(const std::string& section, const std::string& entry) const;
    bool Write(const std::string& section, const std::string& entry, const QVariant& value);
    // Puts the kept writes into the file: one lock, one sync.
    bool WritePending();
    // Whether the profile's path names a regular file of a profile's size, or nothing yet.
    bool FileFitsAProfile();
    // Goes on without the profile, saying once why.
    void GiveUp(const QString& why);

    QString m_path;
    std::unique_ptr<QSettings> m_settings;  // null when the file was never fit to read
    std::vector<std::pair<QString, QVariant>> m_pending;
    int m_nOpenGroups = 0;
    bool m_bGivenUp = false;
};
