// The profile store on QSettings: values by section in an INI file, in the
// user's configuration folder by default (here a scratch folder, never the
// user's own).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "framework/archive.h"
#include "framework/headless/headless_host.h"
#include "framework/qt/settings_profile.h"
#include "record/document_io.h"
#include "tests/support/child_process.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;

// Set before anything asks Qt where the configuration folder is.
TempDir& ConfigHome() {
    // Built on the first call, which comes from the initializer below, and kept until the program
    // ends, so the folder outlasts every test.
    static TempDir dir;
    return dir;
}
// Initialized before main runs the tests. The last argument of 1 replaces a value already in the
// environment, and the result is kept for a test to assert.
const bool g_configHomeSet = ::setenv("XDG_CONFIG_HOME", ConfigHome().Path().c_str(), 1) == 0;

// A headless host whose profile is the QSettings store.
class ProfileHost : public HeadlessHost {
public:
    // Keeps only a reference: the store has to outlive the host, so the tests declare the store
    // first.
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
    // Outside a write group a single write is enough to bring the file into being; compare the
    // grouped writes below.
    EXPECT_TRUE(store.WriteProfileInt("Settings", "Number of pulses", 25));
    EXPECT_TRUE(
        std::filesystem::exists(ConfigHome() / "Local AppWizard-Generated Applications/WQD.ini"));
}

TEST(SettingsProfile, ValuesReadBackAndBadOnesGiveTheDefault) {
    TempDir dir;
    // Spaces in INI keys are written as %20. Neither value fits its entry: abc is no integer, and
    // text is no stored binary value.
    std::string ini = "[Settings]\nNumber%20of%20pulses=abc\nScale=text\n";
    WriteBytes(dir / "p.ini", Bytes(ini.begin(), ini.end()));
    // Contains zero bytes, so a value handled as a zero-terminated string would come back cut.
    const std::vector<BYTE> bytes{0x00, 0xFF, 0x0A, 0x40, 0x5C, 0x00, 0x7F, 0x80};
    {
        SettingsProfileStore store(QString::fromStdString(dir / "p.ini"));
        EXPECT_EQ(store.GetProfileInt("Settings", "Number of pulses", 10), 10);
        EXPECT_EQ(store.GetProfileBinary("Settings", "Scale"), std::nullopt);
        EXPECT_EQ(store.GetProfileInt("Settings", "Missing", -3), -3);
        EXPECT_EQ(store.GetProfileBinary("Settings", "Missing"), std::nullopt);
        EXPECT_EQ(store.GetProfileString("Recent File List", "File1", "none"), "none");
        // The lowest int, written as a difference because 2147483648 does not fit an int literal
        // and the minus sign is applied only afterwards.
        EXPECT_TRUE(store.WriteProfileInt("Settings", "Actinic pulse amplitude", -2147483647 - 1));
        EXPECT_TRUE(store.WriteProfileBinary("Settings", "Offset", bytes));
        // The comma matters: QSettings takes an unquoted one in an INI value as a list separator.
        EXPECT_TRUE(store.WriteProfileString("Recent File List", "File1", "/data/a, b=c.wqd"));
    }
    // Opened after the first store is gone, so the values have to outlive the store that wrote
    // them.
    SettingsProfileStore store(QString::fromStdString(dir / "p.ini"));
    EXPECT_EQ(store.GetProfileInt("Settings", "Actinic pulse amplitude", 0), -2147483647 - 1);
    EXPECT_EQ(store.GetProfileBinary("Settings", "Offset"), bytes);
    EXPECT_EQ(store.GetProfileString("Recent File List", "File1", ""), "/data/a, b=c.wqd");
}

TEST(SettingsProfile, DocumentSettingsSurviveTheStore) {
    TempDir dir;
    // Any number other than 0 should read as true; the document then writes the flag back as 1,
    // not 7.
    std::string ini = "[Settings]\nADC%20sample%20lock=7\n";
    WriteBytes(dir / "p.ini", Bytes(ini.begin(), ini.end()));
    {
        SettingsProfileStore store(QString::fromStdString(dir / "p.ini"));
        ProfileHost host(store);
        // Declared last and so destroyed first: the document writes its settings as it goes, while
        // host and store still exist. No other call here saves them.
        auto doc = NewDocument();
        EXPECT_TRUE(doc->m_bAdcSampleLock);
        doc->m_dOffset = -0.25;
        doc->m_dAdcTime = FromBits(0x7FF0000000000123);  // a NaN is written as it is
        doc->m_nPulses = 77;
    }
    SettingsProfileStore store(QString::fromStdString(dir / "p.ini"));
    ProfileHost host(store);
    // The default of -1 tells a missing entry from a stored 0 or 1.
    EXPECT_EQ(store.GetProfileInt("Settings", "ADC sample lock", -1), 1);
    // The eight bytes of the double, lowest first: 0x7FF0000000000123 starts with 0x23, 0x01 and
    // ends with 0xF0, 0x7F.
    EXPECT_EQ(store.GetProfileBinary("Settings", "ADC time"),
              (std::vector<BYTE>{0x23, 0x01, 0, 0, 0, 0, 0xF0, 0x7F}));
    auto doc = NewDocument();
    EXPECT_EQ(doc->m_dOffset, -0.25);
    EXPECT_EQ(doc->m_dAdcTime, 5.0);  // but read as the constructor value
    EXPECT_EQ(doc->m_nPulses, 77);
    EXPECT_EQ(doc->m_dScale, 1.0);
}

TEST(SettingsProfile, IntegersBeyondTheRangeOfIntGiveTheDefault) {
    TempDir dir;
    // a and b lie one step outside the range of int, c and d are its limits. Spaces around a
    // number are accepted, exponents and hexadecimal are not.
    std::string ini =
        "[Settings]\na=-2147483649\nb=2147483648\nc=2147483647\nd=-2147483648\ne= 12 \n"
        "f=1e3\ng=0x10\n";
    WriteBytes(dir / "p.ini", Bytes(ini.begin(), ini.end()));
    SettingsProfileStore store(QString::fromStdString(dir / "p.ini"));
    const std::pair<const char*, int> cases[] = {
        {"a", 7},  {"b", 7}, {"c", 2147483647}, {"d", -2147483647 - 1},
        {"e", 12}, {"f", 7}, {"g", 7}};
    for (const auto& [entry, expected] : cases) {
        // The default 7 occurs nowhere in the file, so getting 7 proves the fallback.
        EXPECT_EQ(store.GetProfileInt("Settings", entry, 7), expected) << entry;
    }
}

TEST(SettingsProfile, GroupedWritesReachTheFileTogetherAtTheEnd) {
    TempDir dir;
    std::string path = dir / "p.ini";
    SettingsProfileStore store(QString::fromStdString(path));
    {
        ProfileWriteGroup group(store);
        EXPECT_TRUE(store.WriteProfileInt("Settings", "Number of pulses", 25));
        EXPECT_TRUE(store.WriteProfileBinary("Settings", "Scale", {1, 2, 3, 4, 5, 6, 7, 8}));
        // Both writes have reported success, yet the file appears only when group is destroyed at
        // the closing brace.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    SettingsProfileStore reader(QString::fromStdString(path));
    EXPECT_EQ(reader.GetProfileInt("Settings", "Number of pulses", 0), 25);
    EXPECT_EQ(reader.GetProfileBinary("Settings", "Scale"),
              (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Writes one value and closes a document through a store on path, in a child
// process with a time limit; what was written to standard error, and whether
// the store went on with its file.
std::optional<std::string> WriteWithin(std::chrono::seconds limit, const std::string& path) {
    // The result reads "written" or "dropped", then " unusable" if the store gave up, then "|" and
    // the note. Capturing standard error inside the child leaves the test's own stream alone.
    return testsupport::RunInChild(limit, [&] {
        ::testing::internal::CaptureStderr();
        SettingsProfileStore store(QString::fromStdString(path));
        ProfileHost host(store);
        bool written = store.WriteProfileInt("Settings", "Number of pulses", 25);
        // Closing the document writes its settings through the same store, so a held lock is met
        // again and a repeated note would show.
        NewDocument().reset();
        std::string note = ::testing::internal::GetCapturedStderr();
        // The log line without its time stamp: "[note] ...".
        note.erase(0, std::min(note.find('['), note.size()));
        return std::string(written ? "written" : "dropped") +
               (store.IsUsable() ? "" : " unusable") + "|" + note;
    });
}

TEST(SettingsProfile, AStaleLockIsClearedAndAHeldOneDoesNotStall) {
    TempDir dir;
    std::string path = dir / "p.ini";
    std::string lock = path + ".lock";
    WriteBytes(path, Bytes{'\n'});
    const timespec aMinuteAgo[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};

    // A lock file that names no live process is left by a killed writer.
    WriteBytes(lock, Bytes{'x'});
    // Sets access and modification time back a minute. The lock written further down has the same
    // content, so age alone separates the two cases.
    ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), aMinuteAgo, 0), 0);
    EXPECT_EQ(WriteWithin(std::chrono::seconds(10), path), "written|");
    EXPECT_FALSE(std::filesystem::exists(lock));
    SettingsProfileStore reader(QString::fromStdString(path));
    EXPECT_EQ(reader.GetProfileInt("Settings", "Number of pulses", 0), 25);
    // The test never writes this value; it comes from the document closed in the child.
    EXPECT_EQ(reader.GetProfileInt("Settings", "Actinic pulse amplitude", 0), 500);

    // A fresh one: the program goes on without the profile after a moment and
    // says so once, though the document then writes fifteen values.
    WriteBytes(lock, Bytes{'x'});
    auto held = WriteWithin(std::chrono::seconds(5), path);
    // No result means the child was killed at the limit or gave no answer, so stop before held is
    // dereferenced.
    ASSERT_TRUE(held) << "the write stalled";
    EXPECT_EQ(*held, "dropped unusable|[note] going on without the profile " + path +
                         ": its lock file " + lock + " is held\n");
}

// A lock that cannot be taken at all counts as held: the program goes on
// without the profile at once, and says why. Here the lock file's name is
// longer than a name may be, though the profile's is not.
TEST(SettingsProfile, ALockThatCannotBeMadeCountsAsHeld) {
    TempDir dir;
    const std::string path = dir / (std::string(250, 'p') + ".ini");
    WriteBytes(path, Bytes{'\n'});
    auto result = WriteWithin(std::chrono::seconds(5), path);
    ASSERT_TRUE(result) << "the write stalled";
    EXPECT_EQ(*result, "dropped unusable|[note] going on without the profile " + path +
                           ": its lock file " + path + ".lock cannot be made\n");
}

TEST(SettingsProfile, AProfileThatIsNoRegularFileIsNeitherReadNorReplaced) {
    TempDir dir;
    // Opening a pipe for reading blocks until a writer comes, hence the child process. The
    // symbolic link gives the pipe an ordinary profile name.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "fifo", dir / "link.ini");
    WriteBytes(dir / "huge.ini", Bytes{'['});
    // Extends the one-byte file to 2 << 20 = 2097152 bytes without writing them.
    ASSERT_EQ(::truncate((dir / "huge.ini").c_str(), 2 << 20), 0);
    for (const char* name : {"link.ini", "huge.ini"}) {
        std::string path = dir / name;
        auto result = WriteWithin(std::chrono::seconds(10), path);
        ASSERT_TRUE(result) << name << " stalled";
        // Only the start is compared, since the reason after the colon differs between the two
        // files.
        EXPECT_TRUE(result->starts_with("dropped unusable|[note] going on without the profile " +
                                        path + ": "))
            << *result;
    }
    // The pipe is still a pipe and the large file has kept its size, so neither was replaced by a
    // new profile.
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
    EXPECT_EQ(std::filesystem::file_size(dir / "huge.ini"), 2u << 20);
}

}  // namespace
