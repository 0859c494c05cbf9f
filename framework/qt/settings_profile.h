#pragma once
// The profile store on QSettings in INI format: by default the user's profile
// of organisation "Local AppWizard-Generated Applications", application
// "WQD", in the user's configuration folder. Sections are INI groups; byte
// strings are kept as byte arrays, integers and strings as text.

#include <QString>
#include <memory>

#include "framework/profile.h"

class QSettings;

class SettingsProfileStore : public IProfileStore {
public:
    SettingsProfileStore();
    // A profile in the given INI file (tests and tools that must not touch the
    // user's profile).
    explicit SettingsProfileStore(const QString& iniPath);
    ~SettingsProfileStore() override;
    SettingsProfileStore(const SettingsProfileStore&) = delete;
    SettingsProfileStore& operator=(const SettingsProfileStore&) = delete;

    // Where the values are kept.
    QString FileName() const;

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

private:
    bool Write(const std::string& section, const std::string& entry, const QVariant& value);

    std::unique_ptr<QSettings> m_settings;
};
