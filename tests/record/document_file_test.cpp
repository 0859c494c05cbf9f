// The document file: byte layout, refusals, round trip, and the framework's
// open and save flow around it.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "framework/archive.h"
#include "framework/doctemplate.h"
#include "framework/headless/headless_host.h"
#include "framework/log.h"
#include "record/document_io.h"
#include "record/record_ids.h"
#include "record/settings_block.h"
#include "record/wqddoc.h"
#include "tests/support/child_process.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;

// Fixture for tests that write a file image into a temporary folder and open it through the
// framework. The headless host records message boxes and file dialogs and answers them from
// queues, so tests check what the user would have seen.
class DocumentFile : public ::testing::Test {
protected:
    // A document file with the given settings and arrays.
    Bytes SavedImage(CWQDDoc& doc) {
        std::string path = dir / "image.wqd";
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return ReadBytes(path);
    }
    // Starting point for tests that damage or patch single fields: a complete file with the
    // FillSettings values. It leaves image.wqd behind in dir, which matters to tests that count
    // the folder's entries.
    Bytes ValidImage() {
        CWQDDoc doc;
        FillSettings(doc);
        return SavedImage(doc);
    }
    // Opens bytes as a document; the message shown when it was refused.
    std::unique_ptr<CWQDDoc> Open(const Bytes& bytes) {
        std::string path = dir / "open.wqd";
        WriteBytes(path, bytes);
        return OpenDocumentFile(path);
    }

    HeadlessHost host;
    TempDir dir;
};

TEST_F(DocumentFile, LayoutOfEveryFieldAndLength) {
    CWQDDoc doc;
    FillSettings(doc);
    doc.m_bAdcSampleLock = true;
    // Different values in the first and last elements of each array pin where it starts, how long
    // it is and, for the curves, that rows follow one another.
    doc.m_dTime[0] = 1.0;
    doc.m_dTime[255] = 2.0;
    doc.m_dCurve[0][0] = 3.0;
    doc.m_dCurve[1][0] = 4.0;
    doc.m_dCurve[9][255] = 5.0;
    doc.m_dAverage[0] = 6.0;
    doc.m_dAverage[255] = 7.0;
    Bytes file = SavedImage(doc);

    // 4 bytes of signature, ten integers (40), two doubles (16), two integers (8), a double (8)
    // and the flag byte make 77. The twelve rows of 256 doubles add 24576, which gives 24653.
    ASSERT_EQ(file.size(), 24653u);
    // The signature is stored low byte first, so these bytes are the number 0x41AD7871.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0x71, 0x78, 0xAD, 0x41}));
    const std::int32_t ints[] = {1251, 2000, 333, 12, 44, -7, 123456, 4, 3, 9};
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(I32At(file, 4 + 4 * i), ints[i]) << "integer " << i;
    }
    EXPECT_EQ(DoubleAt(file, 44), 2.5);
    EXPECT_EQ(DoubleAt(file, 52), -0.125);
    EXPECT_EQ(I32At(file, kOffsetPoints), 100);
    EXPECT_EQ(I32At(file, 64), 1);
    EXPECT_EQ(DoubleAt(file, 68), 7.75);
    EXPECT_EQ(file[kOffsetFlag], 1);
    EXPECT_EQ(DoubleAt(file, kOffsetTime), 1.0);
    EXPECT_EQ(DoubleAt(file, kOffsetTime + 255 * 8), 2.0);
    EXPECT_EQ(DoubleAt(file, kOffsetCurve), 3.0);
    // Row 1 starts 256 doubles, or 2048 bytes, after row 0. The last element, row 9 point 255, is
    // number 2559 and sits 20472 bytes in.
    EXPECT_EQ(DoubleAt(file, kOffsetCurve + 256 * 8), 4.0);
    EXPECT_EQ(DoubleAt(file, kOffsetCurve + (9 * 256 + 255) * 8), 5.0);
    EXPECT_EQ(DoubleAt(file, kOffsetAverage), 6.0);
    EXPECT_EQ(DoubleAt(file, kOffsetAverage + 255 * 8), 7.0);
}

TEST_F(DocumentFile, RoundTripKeepsEveryBitAndResetsRunFields) {
    CWQDDoc doc;
    FillSettings(doc);
    // Finite coefficients of every odd kind (not-a-number ones are replaced
    // when read: UnusableValuesForTheInstrument...); the arrays below hold
    // not-a-number values of every kind too.
    doc.m_dScale = FromBits(0x0000000000000001);   // the smallest subnormal
    doc.m_dOffset = FromBits(0xFFEFFFFFFFFFFFFF);  // the most negative double
    // Negative zero compares equal to zero, so only the comparison of bits below can tell whether
    // its sign survived.
    doc.m_dAdcTime = -0.0;
    // The fixed seed makes the bit patterns the same in every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    // Every point and row, also those beyond m_nPoints and m_nAveragesDone.
    for (int i = 0; i < kMaxPoints; ++i) {
        doc.m_dTime[i] = FromBits(random());
        doc.m_dAverage[i] = FromBits(random());
        for (auto& row : doc.m_dCurve) {
            row[i] = FromBits(random());
        }
    }
    // These three fields are set to something other than their constructor values; otherwise the
    // checks at the end could not tell a reset field from one that was loaded.
    doc.m_nMode = ModeBackground;
    doc.m_dSignalMin = 1.0;
    doc.m_nPreampGain = 1;
    std::string path = dir / "trip.wqd";
    ASSERT_TRUE(doc.OnSaveDocument(path));

    auto back = OpenDocumentFile(path);
    ASSERT_TRUE(back);
    ForEachSettingsField(
        [](const char* name, const auto& a, const auto& b) {
            // Doubles are compared by their bits, since == would accept -0.0 for 0.0. Other types
            // use plain equality.
            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, double>) {
                EXPECT_EQ(Bits(a), Bits(b)) << name;
            } else {
                EXPECT_EQ(a, b) << name;
            }
        },
        doc, *back);
    // The arrays hold random bits, among them possibly not-a-number values, which are unequal even
    // to themselves. Comparing memory avoids that.
    EXPECT_EQ(std::memcmp(doc.m_dTime, back->m_dTime, sizeof doc.m_dTime), 0);
    EXPECT_EQ(std::memcmp(doc.m_dCurve, back->m_dCurve, sizeof doc.m_dCurve), 0);
    EXPECT_EQ(std::memcmp(doc.m_dAverage, back->m_dAverage, sizeof doc.m_dAverage), 0);
    // Not in the file: constructor values.
    EXPECT_EQ(back->m_nMode, ModeNormal);
    EXPECT_EQ(back->m_dSignalMin, 0.0);
    EXPECT_EQ(back->m_nPreampGain, 0);
    EXPECT_EQ(back->GetPathName(), path);
    EXPECT_EQ(back->GetTitle(), "trip.wqd");
    EXPECT_FALSE(back->IsModified());
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(DocumentFile, RefusedFilesShowOneMessageAndWriteNoProfile) {
    Bytes valid = ValidImage();
    // Copies the valid image and overwrites one 32-bit field, so that each case differs from an
    // acceptable file in a single value.
    auto with = [&](std::size_t offset, std::uint32_t value) {
        Bytes bytes = valid;
        PutU32(bytes, offset, value);
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    // A wrong signature gives one message; a short file or a count out of range gives the other.
    // The cut at 50 bytes falls inside the double at 44, the cut at 76 just before the flag byte.
    // The counts are read as signed: 0xFFFFFFFF is -1 and 0x80000000 the lowest integer.
    const Case cases[] = {
        {"empty", {}, "Unexpected file format."},
        {"3 bytes", {0x71, 0x78, 0xAD}, "Unexpected file format."},
        {"settings signature", with(0, kSettingsSignature), "Failed to open document."},
        {"other signature", with(0, 0x12345678), "Failed to open document."},
        {"50 bytes", Bytes(valid.begin(), valid.begin() + 50), "Unexpected file format."},
        {"flag missing", Bytes(valid.begin(), valid.begin() + 76), "Unexpected file format."},
        {"257 points", with(kOffsetPoints, 257), "Unexpected file format."},
        {"negative points", with(kOffsetPoints, 0xFFFFFFFF), "Unexpected file format."},
        {"11 averages", with(kOffsetAverages, 11), "Unexpected file format."},
        {"negative averages", with(kOffsetAverages, 0x80000000), "Unexpected file format."},
        {"11 averages done", with(kOffsetAveragesDone, 11), "Unexpected file format."},
    };
    for (const auto& c : cases) {
        // A host created inside the loop receives this case's messages in place of the fixture's
        // host, so each case starts from an empty list and an empty profile. The fixture's host
        // takes over again afterwards, which is why it holds just one message after the missing
        // file below.
        HeadlessHost caseHost;
        EXPECT_EQ(Open(c.bytes), nullptr) << c.what;
        ASSERT_EQ(caseHost.Messages().size(), 1u) << c.what;
        EXPECT_EQ(caseHost.Messages()[0].text, c.message) << c.what;
        EXPECT_EQ(caseHost.Messages()[0].type, MB_OK | MB_ICONEXCLAMATION) << c.what;
        EXPECT_TRUE(caseHost.MemoryProfile().Values().empty()) << c.what;
    }

    std::string missing = dir / "missing.wqd";
    EXPECT_EQ(OpenDocumentFile(missing), nullptr);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text,
              "Cannot open file " + missing + ": No such file or directory.");
}

// The data of a document are worth opening even when a value for the next
// run cannot be used: that value gets its default, and the log says so.
TEST_F(DocumentFile, UnusableValuesForTheInstrumentGetTheirDefaultsWithANote) {
    const Bytes valid = ValidImage();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t gain;  // at kOffsetIntegrationGain
        double value;        // a double at offset otherwise
        std::string note;
    };
    const Case cases[] = {
        {"integration gain 7", kOffsetIntegrationGain, 7, 0,
         "integration gain 7 is none the program offers"},
        {"integration gain -7", kOffsetIntegrationGain, 0xFFFFFFF9, 0,
         "integration gain -7 is none the program offers"},
        {"scale NaN", kOffsetScale, 0, std::nan(""), "scale nan is no finite number"},
        {"offset infinite", kOffsetOffset, 0, inf, "offset inf is no finite number"},
        {"A/D time -infinite", kOffsetAdcTime, 0, -inf, "A/D time -inf is no finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = valid;
        // The offset decides the width of the patch: the gain is a 32-bit integer, while the other
        // fields are doubles. 0xFFFFFFF9 reads back as -7.
        if (c.offset == kOffsetIntegrationGain) {
            PutU32(bytes, c.offset, c.gain);
        } else {
            PutDouble(bytes, c.offset, c.value);
        }
        std::ostringstream log;
        SetLogStream(&log);
        auto doc = Open(bytes);
        // The log is detached before the first assertion, because a failing ASSERT returns at once
        // and would leave the logger pointing at a destroyed stream.
        SetLogStream(nullptr);
        ASSERT_NE(doc, nullptr);
        const CWQDDoc defaults;
        // Only the patched field may fall back to its default. The others must keep what the valid
        // image holds: 1, 2.5, -0.125 and 7.75.
        EXPECT_EQ(doc->m_nIntegrationGain, c.offset == kOffsetIntegrationGain ? 0 : 1);
        EXPECT_EQ(doc->m_dScale, c.offset == kOffsetScale ? defaults.m_dScale : 2.5);
        EXPECT_EQ(doc->m_dOffset, c.offset == kOffsetOffset ? defaults.m_dOffset : -0.125);
        EXPECT_EQ(doc->m_dAdcTime, c.offset == kOffsetAdcTime ? defaults.m_dAdcTime : 7.75);
        EXPECT_EQ(doc->m_nPulses, 44);  // the rest as the file holds it
        EXPECT_NE(log.str().find("[note] " + (dir / "open.wqd") + ": the " + c.note +
                                 "; the default is taken"),
                  std::string::npos)
            << log.str();
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(DocumentFile, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    std::string fifo = dir / "fifo.wqd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.wqd");
    // Reading /dev/zero never reaches an end, and the symbolic link checks that the target's kind
    // counts, not the link's.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.wqd");
    for (const std::string& path : {fifo, dir / "folder.wqd", dir / "zero.wqd"}) {
        // In a child process: opening a FIFO the ordinary way waits for ever.
        auto shown = testsupport::RunInChild(std::chrono::seconds(10), [&] {
            // The child needs its own host, as messages recorded there do not reach the parent's
            // memory. Their text is joined and handed back as the result.
            HeadlessHost childHost;
            CWQDDoc settingsTarget;
            bool opened = OpenDocumentFile(path) != nullptr;
            bool loaded = settingsTarget.LoadSettingsFile(path);
            std::string text;
            for (const auto& message : childHost.Messages()) {
                text += message.text + "|";
            }
            return opened || loaded ? "taken" : text;
        });
        const std::string refusal = "Cannot open file " + path + ": not a regular file.|";
        // The refusal is expected twice, once from opening the path as a document and once from
        // loading settings from it.
        EXPECT_EQ(shown, refusal + refusal) << path;
    }
}

TEST_F(DocumentFile, AHugeFileIsReadOnlyAsFarAsTheDocumentGoes) {
    Bytes valid = ValidImage();
    std::string path = dir / "huge.wqd";
    WriteBytes(path, valid);
    // 64 GiB of which only the document's bytes take room on the disk.
    ASSERT_EQ(::truncate(path.c_str(), 64LL << 30), 0);
    auto taken = testsupport::RunInChild(std::chrono::seconds(20), [&] {
        HeadlessHost childHost;
        CWQDDoc settingsTarget;
        // A document file also serves as a source of settings, so both ways of reading must cope
        // with the huge size within the time limit.
        return OpenDocumentFile(path) && settingsTarget.LoadSettingsFile(path) ? "yes" : "no";
    });
    EXPECT_EQ(taken, "yes");
}

TEST_F(DocumentFile, BoundaryCountsAreAccepted) {
    Bytes bytes = ValidImage();
    // 256 points and 10 averages are the largest counts accepted; 257 and 11 are refused in the
    // test above. Zero finished averages is valid too.
    PutU32(bytes, kOffsetPoints, 256);
    PutU32(bytes, kOffsetAverages, 10);
    PutU32(bytes, kOffsetAveragesDone, 0);
    auto doc = Open(bytes);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_nPoints, 256);
    EXPECT_EQ(doc->m_nAverages, 10);
}

TEST_F(DocumentFile, FileEndingInsideTheArraysTakesWhatItHolds) {
    CWQDDoc source;
    FillSettings(source);
    for (int i = 0; i < kMaxPoints; ++i) {
        source.m_dTime[i] = i + 0.5;
        source.m_dAverage[i] = -1.0;
        for (int row = 0; row < kMaxCurves; ++row) {
            // Since i stays below 1000, no two curve values are equal, and a value read into the
            // wrong place shows up.
            source.m_dCurve[row][i] = row * 1000 + i;
        }
    }
    Bytes bytes = SavedImage(source);
    // The first 1000 curve values, then half of the next one.
    bytes.resize(kOffsetCurve + 1000 * 8 + 4);
    auto doc = Open(bytes);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(doc->m_nPoints, 100);
    EXPECT_EQ(std::memcmp(doc->m_dTime, source.m_dTime, sizeof doc->m_dTime), 0);
    for (int n = 0; n < kMaxCurves * kMaxPoints; ++n) {
        // The last whole value is n = 999, row 3 point 231, which holds 3231. The half value at n
        // = 1000 must read as 0, not as a mixture of bytes.
        double expected = n < 1000 ? source.m_dCurve[n / 256][n % 256] : 0.0;
        ASSERT_EQ(doc->m_dCurve[n / 256][n % 256], expected) << "curve value " << n;
    }
    // The source averages were all -1, so zeros here show that nothing was taken from beyond the
    // end.
    for (double value : doc->m_dAverage) {
        ASSERT_EQ(value, 0.0);
    }
}

TEST_F(DocumentFile, BytesAfterTheAveragesAreIgnored) {
    Bytes bytes = ValidImage();
    bytes.insert(bytes.end(), {1, 2, 3});
    EXPECT_TRUE(Open(bytes));
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(DocumentFile, AnyNonZeroFlagByteLoadsTrueAndIsSavedAsOne) {
    Bytes bytes = ValidImage();
    bytes[kOffsetFlag] = 2;
    auto doc = Open(bytes);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->m_bAdcSampleLock);
    // Saving normalizes the flag: the byte 2 loads as true and goes back to disk as 1.
    EXPECT_EQ(SavedImage(*doc)[kOffsetFlag], 1);
}

// A document whose Serialize gives up halfway through writing.
class FailingDoc : public CWQDDoc {
public:
    void Serialize(CArchive& ar) override {
        // Four bytes go out before the error is reported, so the save fails with output already
        // begun.
        ar << std::uint32_t{0};
        ar.ReportError(CArchive::generic);
    }
};

TEST_F(DocumentFile, FailedSaveKeepsTheOldFileAndTheModifiedFlag) {
    std::string path = dir / "kept.wqd";
    Bytes old = ValidImage();
    WriteBytes(path, old);
    ::chmod(path.c_str(), 0640);

    FailingDoc failing;
    // Set beforehand so the test can see that a failed save leaves the document marked as
    // modified.
    failing.SetModifiedFlag(true);
    EXPECT_FALSE(failing.OnSaveDocument(path));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Failed to save document.");
    EXPECT_TRUE(failing.IsModified());
    EXPECT_EQ(ReadBytes(path), old);

    // The system refuses to write more than a few bytes: a real write failure.
    CWQDDoc doc;
    doc.SetModifiedFlag(true);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, and the save can report "File too
    // large".
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again afterwards. 1000 bytes is well
    // below the 24653 a document needs.
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool saved_ok = doc.OnSaveDocument(path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are put back before the checks, so later writes in this process, including
    // the successful save below, are not affected.
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved_ok);
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[1].text, "Cannot save file " + path + ": File too large.");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ReadBytes(path), old);

    // Nothing is left behind but the old file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              2);  // kept.wqd and image.wqd

    // A save that succeeds replaces the file and keeps its permissions.
    EXPECT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ReadBytes(path).size(), 24653u);
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type bits and leaves the permissions. 0640 was set on the old file,
    // so the new contents must have taken it over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(DocumentFile, SaveIntoAFolderThatCannotBeWrittenReportsTheFile) {
    CWQDDoc doc;
    doc.SetModifiedFlag(true);
    // The parent folder does not exist, so the save fails before any file is created.
    std::string path = dir / "no-such-folder/a.wqd";
    EXPECT_FALSE(doc.OnSaveDocument(path));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Cannot save file " + path + ": No such file or directory.");
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocumentFile, FirstSaveAsksForANameWithTheTemplatesFilter) {
    CDocTemplate docTemplate(IDR_WQDTYPE_DOCSTRING, kWqdDocString, nullptr, nullptr);
    auto doc = NewDocument(&docTemplate);
    ASSERT_TRUE(doc);
    doc->SetModifiedFlag(true);

    // No value stands for a cancelled dialog: the save reports false and the document stays
    // modified.
    host.QueueFileDialogAnswer(std::nullopt);
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_TRUE(doc->IsModified());

    // The name is given without an extension; the document must end up as first.wqd, completed
    // with the template's default extension.
    host.QueueFileDialogAnswer(dir / "first");
    EXPECT_TRUE(doc->DoFileSave());
    ASSERT_EQ(host.FileDialogs().size(), 2u);
    // Index 1 is the second dialog, the one that was answered. Its suggested name joins the
    // untitled document's title, WQD1, with the default extension.
    const FileDialogRequest& request = host.FileDialogs()[1];
    EXPECT_FALSE(request.bOpenFileDialog);
    EXPECT_EQ(request.filter, "WQD files (*.wqd)|*.wqd|All Files (*.*)|*.*||");
    EXPECT_EQ(request.defaultExt, "wqd");
    EXPECT_EQ(request.fileName, "WQD1.wqd");
    EXPECT_EQ(doc->GetPathName(), dir / "first.wqd");
    EXPECT_EQ(doc->GetTitle(), "first.wqd");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(ReadBytes(dir / "first.wqd").size(), 24653u);

    // Save again: no dialog, same file.
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(doc->DoFileSave());
    // The count is still 2: once the document has a path, saving goes straight to that file.
    EXPECT_EQ(host.FileDialogs().size(), 2u);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(DocumentFile, SaveModifiedAsksAndFollowsTheAnswer) {
    struct Case {
        int answer;
        bool result;
        bool saved;
    };
    // Yes saves and lets the caller go on, No goes on without saving, and Cancel stops the caller
    // without saving.
    const Case cases[] = {{IDYES, true, true}, {IDNO, true, false}, {IDCANCEL, false, false}};
    for (const auto& c : cases) {
        HeadlessHost caseHost;
        // Template and host are new for each case, and the document is titled WQD1 every time, as
        // the question's text expects.
        CDocTemplate docTemplate(IDR_WQDTYPE_DOCSTRING, kWqdDocString, nullptr, nullptr);
        auto doc = NewDocument(&docTemplate);
        EXPECT_TRUE(doc->SaveModified());  // not modified: no question
        EXPECT_TRUE(caseHost.Messages().empty());

        doc->SetModifiedFlag(true);
        // The folder is shared by all cases, so each answer gets its own file name; otherwise the
        // file saved for Yes would be found when No is checked.
        std::string path = dir / ("answer" + std::to_string(c.answer) + ".wqd");
        caseHost.QueueMessageBoxAnswer(c.answer);
        // A file name is queued even for No and Cancel. If either saved by mistake, the file would
        // appear and the check for its existence would fail.
        caseHost.QueueFileDialogAnswer(path);
        EXPECT_EQ(doc->SaveModified(), c.result) << c.answer;
        ASSERT_EQ(caseHost.Messages().size(), 1u);
        EXPECT_EQ(caseHost.Messages()[0].text, "Save changes to WQD1?");
        EXPECT_EQ(caseHost.Messages()[0].type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        EXPECT_EQ(std::filesystem::exists(path), c.saved) << c.answer;
    }
}

}  // namespace
