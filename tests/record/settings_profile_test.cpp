// The profile store on QSettings: values by section in an INI file, in the
// user's configuration folder by default (here a scratch folder, never the
// user's own).

#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/archive.h"
#include "framework/headless/headless_host.h"
#include "framework/qt/settings_profile.h"
#include "record/document_io.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;

// Set before anything asks Qt where the configuration folder is.
TempDir& ConfigHome() {
    static TempDir dir;
    return dir;
}
const bool g_configHomeSet = ::setenv("XDG_CONFIG_HOME", ConfigHome().Path().c_str(), 1) == 0;

// A headless host whose profile is the QSettings store.
class ProfileHost : public HeadlessHost {
public:
    explicit ProfileHost(IProfileStore& profile) : m_profile(profile) {}
    IProfileStore& Profile() override { return m_profile; }

private:
    IProfileStore& m_profile;
};

TEST(SettingsProfile, DefaultProfileLivesInTheUsersConfigurationFolder) {
    ASSERT_TRUE(g_configHomeSet);
    SettingsProfileStore store;
    EXPECT_EQ(store.FileName().toStdString(),
              ConfigHome() / "Local AppWizard-Generated Applications/WQD.ini");
    EXPECT_TRUE(store.WriteProfileInt("Settings", "Number of pulses", 25));
    EXPECT_TRUE(
        std::filesystem::exists(ConfigHome() / "Local AppWizard-Generated Applications/WQD.ini"));
}

TEST(SettingsProfile, ValuesReadBackAndBadOnesGiveTheDefault) {
    TempDir dir;
    std::string ini = "[Settings]\nNumber%20of%20pulses=abc\nScale=text\n";
    WriteBytes(dir / "p.ini", Bytes(ini.begin(), ini.end()));
    const std::vector<BYTE> bytes{0x00, 0xFF, 0x0A, 0x40, 0x5C, 0x00, 0x7F, 0x80};
    {
        SettingsProfileStore store(QString::fromStdString(dir / "p.ini"));
        EXPECT_EQ(store.GetProfileInt("Settings", "Number of pulses", 10), 10);
        EXPECT_EQ(store.GetProfileBinary("Settings", "Scale"), std::nullopt);
        EXPECT_EQ(store.GetProfileInt("Settings", "Missing", -3), -3);
        EXPECT_EQ(store.GetProfileBinary("Settings", "Missing"), std::nullopt);
        EXPECT_EQ(store.GetProfileString("Recent File List", "File1", "none"), "none");
        EXPECT_TRUE(store.WriteProfileInt("Settings", "Actinic pulse amplitude", -2147483647 - 1));
        EXPECT_TRUE(store.WriteProfileBinary("Settings", "Offset", bytes));
        EXPECT_TRUE(store.WriteProfileString("Recent File List", "File1", "/data/a, b=c.wqd"));
    }
    SettingsProfileStore store(QString::fromStdString(dir / "p.ini"));
    EXPECT_EQ(store.GetProfileInt("Settings", "Actinic pulse amplitude", 0), -2147483647 - 1);
    EXPECT_EQ(store.GetProfileBinary("Settings", "Offset"), bytes);
    EXPECT_EQ(store.GetProfileString("Recent File List", "File1", ""), "/data/a, b=c.wqd");
}

TEST(SettingsProfile, DocumentSettingsSurviveTheStore) {
    TempDir dir;
    std::string ini = "[Settings]\nADC%20sample%20lock=7\n";
    WriteBytes(dir / "p.ini", Bytes(ini.begin(), ini.end()));
    {
        SettingsProfileStore store(QString::fromStdString(dir / "p.ini"));
        ProfileHost host(store);
        auto doc = NewDocument();
        EXPECT_TRUE(doc->m_bAdcSampleLock);
        doc->m_dOffset = FromBits(0x7FF0000000000123);
        doc->m_nPulses = 77;
    }
    SettingsProfileStore store(QString::fromStdString(dir / "p.ini"));
    ProfileHost host(store);
    EXPECT_EQ(store.GetProfileInt("Settings", "ADC sample lock", -1), 1);
    auto doc = NewDocument();
    EXPECT_EQ(Bits(doc->m_dOffset), 0x7FF0000000000123u);
    EXPECT_EQ(doc->m_nPulses, 77);
    EXPECT_EQ(doc->m_dScale, 1.0);
}

}  // namespace
