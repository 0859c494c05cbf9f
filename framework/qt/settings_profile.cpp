#include "framework/qt/settings_profile.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>

#include "framework/log.h"

namespace {

QString Key(const std::string& section, const std::string& entry) {
    return QString::fromStdString(section) + '/' + QString::fromStdString(entry);
}

QString DefaultProfilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Local AppWizard-Generated Applications/WQD.ini");
}

}  // namespace

SettingsProfileStore::SettingsProfileStore() : SettingsProfileStore(DefaultProfilePath()) {}

SettingsProfileStore::SettingsProfileStore(const QString& iniPath) : m_path(iniPath) {
    // QSettings reads its file when it is made: only a file fit to be a
    // profile is given to it.
    if (FileFitsAProfile()) {
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    }
}

SettingsProfileStore::~SettingsProfileStore() = default;

void SettingsProfileStore::GiveUp(const QString& why) {
    if (!m_bGivenUp) {
        m_bGivenUp = true;
        LogNote(
            QStringLiteral("going on without the profile %1: %2").arg(m_path, why).toStdString());
    }
}

bool SettingsProfileStore::FileFitsAProfile() {
    struct stat st {};
    if (::stat(m_path.toLocal8Bit().constData(), &st) != 0) {
        return true;  // no file yet (or none that can be reached): QSettings makes one
    }
    if (!S_ISREG(st.st_mode)) {
        GiveUp(QStringLiteral("not a regular file"));
        return false;
    }
    if (st.st_size > kMaxProfileBytes) {
        GiveUp(QStringLiteral("larger than a profile can be"));
        return false;
    }
    return true;
}

QVariant SettingsProfileStore::Value(const std::string& section, const std::string& entry) const {
    return m_settings ? m_settings->value(Key(section, entry)) : QVariant();
}

bool SettingsProfileStore::Write(const std::string& section, const std::string& entry,
                                 const QVariant& value) {
    m_pending.emplace_back(Key(section, entry), value);
    return m_nOpenGroups > 0 || WritePending();
}

bool SettingsProfileStore::EndWrites() {
    if (m_nOpenGroups > 0 && --m_nOpenGroups > 0) {
        return true;
    }
    return WritePending();
}

bool SettingsProfileStore::WritePending() {
    auto pending = std::move(m_pending);
    m_pending.clear();
    if (pending.empty()) {
        return true;
    }
    if (m_bGivenUp || !m_settings || !FileFitsAProfile() || !m_settings->isWritable()) {
        return false;
    }
    // QSettings waits for its lock until the lock is half a minute old. A
    // lock left by a killed process is cleared here after a few seconds; one
    // that someone holds longer than a moment, or one that cannot be taken at
    // all, makes the program go on without the profile. The lock is let go
    // at once: QSettings takes it again while it writes.
    const QString lockPath = m_path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    lock.setStaleLockTime(kStaleLockAgeMs);
    if (!lock.tryLock(kLockTimeoutMs)) {
        GiveUp(lock.error() == QLockFile::LockFailedError
                   ? QStringLiteral("its lock file %1 is held").arg(lockPath)
                   : QStringLiteral("its lock file %1 cannot be made").arg(lockPath));
        return false;
    }
    lock.unlock();
    for (const auto& [key, value] : pending) {
        m_settings->setValue(key, value);
    }
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

int SettingsProfileStore::GetProfileInt(const std::string& section, const std::string& entry,
                                        int defaultValue) {
    // QVariant's own conversion wraps a number beyond int round; QString's
    // refuses it.
    bool ok = false;
    int result = Value(section, entry).toString().toInt(&ok);
    return ok ? result : defaultValue;
}

bool SettingsProfileStore::WriteProfileInt(const std::string& section, const std::string& entry,
                                           int value) {
    return Write(section, entry, value);
}

std::optional<std::vector<BYTE>> SettingsProfileStore::GetProfileBinary(const std::string& section,
                                                                        const std::string& entry) {
    QVariant value = Value(section, entry);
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
    QVariant value = Value(section, entry);
    if (value.typeId() != QMetaType::QString) {
        return defaultValue;
    }
    return value.toString().toStdString();
}

bool SettingsProfileStore::WriteProfileString(const std::string& section, const std::string& entry,
                                              const std::string& value) {
    return Write(section, entry, QString::fromStdString(value));
}
