// Save settings and Load settings: the settings file, its refusals, and the
// refresh of every view's form.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/headless/headless_host.h"
#include "record/record_ids.h"
#include "record/settings_block.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;

// Carries settings from one document to another through files and watches what the receiver and
// its forms do. The fixture saves source as source.wqd and gives target other values and two probe
// views, so a load that changes anything can be seen. Commands run through OnCmdMsg, with the
// answer to the file dialog queued in the host beforehand and messages collected there afterwards.
// Several tests cut or patch the bytes of source.wqd, which share their layout with a settings
// file behind the four bytes of signature.
class SettingsFile : public ::testing::Test {
protected:
    SettingsFile() {
        FillSettings(source);
        source.m_dCurve[0][0] = 42.0;
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor. If the save fails, the test body still runs.
        EXPECT_TRUE(source.OnSaveDocument(dir / "source.wqd"));
        target.m_nActinicAmplitude = 1;
        target.m_nRepetition = 2;
        target.m_dCurve[0][0] = -1.0;
        target.AddView(&view1);
        target.AddView(&view2);
    }
    // The views are declared after target and so are destroyed before it. Removing them here keeps
    // target from holding pointers to views that are gone.
    ~SettingsFile() override {
        target.RemoveView(&view1);
        target.RemoveView(&view2);
    }
    // Runs Load settings with the file chosen in its dialog.
    void LoadSettings(const std::string& path) {
        // The answer has to be queued before the command runs, since the command opens the dialog
        // and takes it.
        host.QueueFileDialogAnswer(path);
        target.OnCmdMsg(ID_LOAD_SETTINGS, nullptr);
    }
    // Load settings left the document and its forms as they were.
    void ExpectUnchanged() {
        // These are the values the constructor gave target, so both places must change together.
        EXPECT_EQ(target.m_nActinicAmplitude, 1);
        EXPECT_EQ(target.m_nRepetition, 2);
        EXPECT_FALSE(target.IsModified());
        EXPECT_EQ(view1.updates + view1.formLoads + view2.updates + view2.formLoads, 0);
    }

    // Declared first and so destroyed last: the host outlives the documents and views that work
    // with it.
    HeadlessHost host;
    TempDir dir;
    CWQDDoc source;
    CWQDDoc target;
    FormViewProbe view1;
    FormViewProbe view2;
};

TEST_F(SettingsFile, SaveWritesTheBlockBehindItsOwnSignature) {
    // Cleared so that the check at the end shows that saving settings does not mark the document
    // as modified.
    source.SetModifiedFlag(false);
    // The answer has no extension; the file is then found as setup.wqs.
    host.QueueFileDialogAnswer(dir / "setup");
    source.OnCmdMsg(ID_SAVE_SETTINGS, nullptr);

    ASSERT_EQ(host.FileDialogs().size(), 1u);
    ExpectSaveDialog(host.FileDialogs()[0], "wqs",
                     "Setup files (*.wqs) |*.wqs| All files (*.*) |*.*||");

    Bytes settings = ReadBytes(dir / "setup.wqs");
    Bytes document = ReadBytes(dir / "source.wqd");
    // 4 bytes of signature and 73 of settings, the latter equal to bytes 4 to 76 of the document
    // file.
    ASSERT_EQ(settings.size(), 77u);
    EXPECT_EQ(Bytes(settings.begin(), settings.begin() + 4), (Bytes{0x71, 0x78, 0xAD, 0x61}));
    EXPECT_EQ(Bytes(settings.begin() + 4, settings.end()),
              Bytes(document.begin() + 4, document.begin() + 77));
    EXPECT_FALSE(source.IsModified());
}

TEST_F(SettingsFile, LoadTakesTheBlockAndRefreshesEveryForm) {
    LoadSettings(dir / "source.wqd");  // a document file serves too

    ASSERT_EQ(host.FileDialogs().size(), 1u);
    EXPECT_TRUE(host.FileDialogs()[0].bOpenFileDialog);
    EXPECT_EQ(host.FileDialogs()[0].flags, OFN_FILEMUSTEXIST);
    EXPECT_EQ(host.FileDialogs()[0].defaultExt, "wqs");
    ForEachSettingsField(
        [](const char* name, const auto& a, const auto& b) { EXPECT_EQ(a, b) << name; }, source,
        target);
    EXPECT_EQ(target.m_dCurve[0][0], -1.0);  // the data stay
    EXPECT_TRUE(target.IsModified());
    EXPECT_TRUE(host.Messages().empty());
    for (const FormViewProbe* view : {&view1, &view2}) {
        EXPECT_EQ(view->updates, 1);
        EXPECT_EQ(view->formLoads, 1);
        EXPECT_EQ(view->updatesBeforeFormLoad, 1);  // redrawn first, then the form
        // 1251 is one more than the field's Check allows. Loading does not apply that limit, and
        // the form shows the value as it was in the file.
        EXPECT_EQ(view->shownAmplitude, 1251);
        EXPECT_EQ(view->shownRepetition, 9);
    }
}

TEST_F(SettingsFile, ShortFileGivesOnlyTheFieldsItHoldsInFull) {
    Bytes settings = ReadBytes(dir / "source.wqd");
    // Puts the settings signature over the document's own, which turns the leading bytes into a
    // settings file.
    PutU32(settings, 0, kSettingsSignature);
    // 60 bytes: the ten integers, scale and offset; 62: m_nPoints cut in two.
    for (std::size_t length : {60u, 62u}) {
        CWQDDoc doc;
        // Marks that show whether a field the file does not hold in full is left alone.
        doc.m_nPoints = 5;
        doc.m_dAdcTime = 3.0;
        WriteBytes(dir / "short.wqs", Bytes(settings.begin(), settings.begin() + length));
        ASSERT_TRUE(doc.LoadSettingsFile(dir / "short.wqs"));
        EXPECT_EQ(doc.m_nActinicAmplitude, 1251);
        EXPECT_EQ(doc.m_nRepetition, 9);
        EXPECT_EQ(doc.m_dOffset, -0.125);
        // 60 is 4 for the signature, 40 for ten integers and 16 for two doubles. At 62 only two of
        // the four bytes of m_nPoints are there, and they must not be mixed into the old value.
        EXPECT_EQ(doc.m_nPoints, 5) << length;
        EXPECT_EQ(doc.m_dAdcTime, 3.0);
        EXPECT_TRUE(doc.m_bAdcSampleLock);
        // A partial load still counts as a success and as a change.
        EXPECT_TRUE(doc.IsModified());
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SettingsFile, IncompatibleFilesChangeNothing) {
    Bytes settings = ReadBytes(dir / "source.wqd");
    settings.resize(77);
    PutU32(settings, 0, kSettingsSignature);
    // Patches a copy, so each case has one wrong value in a block that is otherwise fit to load.
    auto with = [&](std::size_t offset, std::uint32_t value) {
        Bytes bytes = settings;
        PutU32(bytes, offset, value);
        return bytes;
    };
    auto withDouble = [&](std::size_t offset, double value) {
        Bytes bytes = settings;
        PutDouble(bytes, offset, value);
        return bytes;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The 3 bytes end before the signature is whole. As signed 32-bit integers, 0xFFFFFFFF is -1
    // and 0xFFFFFFF9 is -7.
    const std::pair<const char*, Bytes> cases[] = {
        {"3 bytes", {0x71, 0x78, 0xAD}},
        {"signature 51", with(0, 0x51AD7871)},
        {"257 points", with(kOffsetPoints, 257)},
        {"negative points", with(kOffsetPoints, 0xFFFFFFFF)},
        {"11 averages", with(kOffsetAverages, 11)},
        {"11 averages done", with(kOffsetAveragesDone, 11)},
        // Gains the timing dialog does not offer, and coefficients that are
        // no numbers, would reach the instrument and the data.
        {"integration gain 7", with(kOffsetIntegrationGain, 7)},
        {"integration gain -7", with(kOffsetIntegrationGain, 0xFFFFFFF9)},
        {"integration gain 2", with(kOffsetIntegrationGain, 2)},
        {"scale NaN", withDouble(kOffsetScale, std::nan(""))},
        {"offset infinite", withDouble(kOffsetOffset, inf)},
        {"A/D time -infinite", withDouble(kOffsetAdcTime, -inf)},
    };
    // The host keeps its messages from case to case, so the count must grow by exactly one each
    // time. ASSERT stops the test before back() could be called on an empty list.
    std::size_t shown = 0;
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        WriteBytes(dir / "bad.wqs", bytes);
        LoadSettings(dir / "bad.wqs");
        ExpectUnchanged();
        ASSERT_EQ(host.Messages().size(), ++shown);
        EXPECT_EQ(host.Messages().back().text, "Incompatible file format.");
        EXPECT_EQ(host.Messages().back().type, MB_OK | MB_ICONEXCLAMATION);
    }
}

TEST_F(SettingsFile, EitherGainTheDialogOffersIsTaken) {
    // Both gains go into the same target in turn, so at least one load has to change the value.
    for (std::uint32_t gain : {0u, 1u}) {
        Bytes settings = ReadBytes(dir / "source.wqd");
        settings.resize(77);
        PutU32(settings, kOffsetIntegrationGain, gain);
        WriteBytes(dir / "gain.wqs", settings);
        LoadSettings(dir / "gain.wqs");
        EXPECT_EQ(target.m_nIntegrationGain, static_cast<int>(gain));
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SettingsFile, UnreadableOrCancelledChangesNothingSilently) {
    LoadSettings(dir / "missing.wqs");
    // An empty answer stands for a cancelled dialog. Like the missing file above, and unlike an
    // incompatible one, it brings no message.
    host.QueueFileDialogAnswer(std::nullopt);
    target.OnCmdMsg(ID_LOAD_SETTINGS, nullptr);
    ExpectUnchanged();
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SettingsFile, SaveThatCannotWriteSaysSo) {
    host.QueueFileDialogAnswer(dir / "no-such-folder/out.wqs");
    source.OnCmdMsg(ID_SAVE_SETTINGS, nullptr);
    ASSERT_EQ(host.Messages().size(), 1u);
    // The message joins the full path with the system's own text for the error.
    EXPECT_EQ(host.Messages()[0].text, "Cannot save file " + (dir / "no-such-folder/out.wqs") +
                                           ": No such file or directory.");
}

}  // namespace
