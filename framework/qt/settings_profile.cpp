#include "framework/qt/settings_profile.h"

#include <QByteArray>
#include <QSettings>

namespace {

QString Key(const std::string& section, const std::string& entry) {
    return QString::fromStdString(section) + '/' + QString::fromStdString(entry);
}

}  // namespace

SettingsProfileStore::SettingsProfileStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             "Local AppWizard-Generated Applications", "WQD")) {}

SettingsProfileStore::SettingsProfileStore(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

SettingsProfileStore::~SettingsProfileStore() = default;

QString SettingsProfileStore::FileName() const {
    return m_settings->fileName();
}

bool SettingsProfileStore::Write(const std::string& section, const std::string& entry,
                                 const QVariant& value) {
    if (!m_settings->isWritable()) {
        return false;
    }
    m_settings->setValue(Key(section, entry), value);
    // Written through at once, so that a later crash loses nothing and a
    // failure is seen here.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

int SettingsProfileStore::GetProfileInt(const std::string& section, const std::string& entry,
                                        int defaultValue) {
    QVariant value = m_settings->value(Key(section, entry));
    bool ok = false;
    int result = value.toInt(&ok);
    return value.isValid() && ok ? result : defaultValue;
}

bool SettingsProfileStore::WriteProfileInt(const std::string& section, const std::string& entry,
                                           int value) {
    return Write(section, entry, value);
}

std::optional<std::vector<BYTE>> SettingsProfileStore::GetProfileBinary(const std::string& section,
                                                                        const std::string& entry) {
    QVariant value = m_settings->value(Key(section, entry));
    if (value.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    QByteArray bytes = value.toByteArray();
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

bool SettingsProfileStore::WriteProfileBinary(const std::string& section, const std::string& entry,
                                              const std::vector<BYTE>& bytes) {
    QByteArray array(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<qsizetype>(bytes.size()));
    return Write(section, entry, array);
}

std::string SettingsProfileStore::GetProfileString(const std::string& section,
                                                   const std::string& entry,
                                                   const std::string& defaultValue) {
    QVariant value = m_settings->value(Key(section, entry));
    if (value.typeId() != QMetaType::QString) {
        return defaultValue;
    }
    return value.toString().toStdString();
}

bool SettingsProfileStore::WriteProfileString(const std::string& section, const std::string& entry,
                                              const std::string& value) {
    return Write(section, entry, QString::fromStdString(value));
}
