// The document's settings in the profile: defaults, the values a new document
// reads, and the fifteen values every document writes when destroyed.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/archive.h"
#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;

// Eight bytes, low byte first, is the form the profile holds a double in. The tests use this both
// to store a value and to state what they expect back.
std::vector<BYTE> DoubleBytes(double value) {
    std::vector<BYTE> bytes(8);
    EncodeDoubleLE(value, bytes.data());
    return bytes;
}

class Profile : public ::testing::Test {
protected:
    MemoryProfileStore& Store() { return host.MemoryProfile(); }
    // Each test gets a host of its own, so its profile starts empty. Documents local to a test are
    // destroyed before the fixture, so the values they write on destruction still find a store.
    HeadlessHost host;
};

// The constructor alone reads no profile: the amplitude is 0 here, while NewDocument makes it 500
// from the default of an absent entry.
TEST_F(Profile, ConstructionGivesDefinedValues) {
    CWQDDoc doc;
    EXPECT_EQ(doc.m_dScale, 1.0);
    EXPECT_EQ(doc.m_dOffset, 0.0);
    EXPECT_EQ(doc.m_dAdcTime, 5.0);
    EXPECT_TRUE(doc.m_bAdcSampleLock);
    EXPECT_EQ(doc.m_nPoints, 0);
    EXPECT_EQ(doc.m_nActinicAmplitude, 0);
    EXPECT_EQ(doc.m_nMode, ModeNormal);
}

TEST_F(Profile, NewDocumentFromAnEmptyProfileHoldsTheDefaults) {
    auto doc = NewDocument();
    ASSERT_TRUE(doc);
    const int expected[] = {500, 100, 100, 10, 10, 10, 1000, 1, 1};
    const int actual[] = {doc->m_nActinicAmplitude, doc->m_nActinicDuration, doc->m_nProbeAmplitude,
                          doc->m_nProbeDuration,    doc->m_nPulses,          doc->m_nSeparationMin,
                          doc->m_nSeparationMax,    doc->m_nAverages,        doc->m_nRepetition};
    // The index in the message counts through the two arrays above, which must keep the same
    // order: setting 7 is m_nAverages.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "setting " << i;
    }
    EXPECT_EQ(doc->m_nIntegrationGain, 0);
    EXPECT_EQ(doc->m_nPreampGain, 0);
    EXPECT_TRUE(doc->m_bAdcSampleLock);
    EXPECT_EQ(doc->m_dScale, 1.0);
    EXPECT_EQ(doc->m_dOffset, 0.0);
    EXPECT_EQ(doc->m_dAdcTime, 5.0);
    EXPECT_EQ(doc->m_nPoints, 0);
    EXPECT_EQ(doc->m_nAveragesDone, 0);
    // Taking values from the profile must not count as an edit.
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(Profile, NewDocumentTakesStoredValues) {
    // The entries have to be stored before NewDocument runs, since it reads them while it makes
    // the document.
    Store().WriteProfileInt("Settings", "Actinic pulse amplitude", 1234);
    Store().WriteProfileInt("Settings", "Repetition time", 60);
    Store().WriteProfileInt("Settings", "Preamplifier gain", 1);
    Store().WriteProfileBinary("Settings", "Scale", DoubleBytes(2.5));
    Store().WriteProfileBinary("Settings", "ADC time", DoubleBytes(-3.0));
    auto doc = NewDocument();
    EXPECT_EQ(doc->m_nActinicAmplitude, 1234);
    EXPECT_EQ(doc->m_nRepetition, 60);
    EXPECT_EQ(doc->m_nPreampGain, 1);
    EXPECT_EQ(doc->m_dScale, 2.5);
    EXPECT_EQ(doc->m_dOffset, 0.0);  // absent: the constructor value
    EXPECT_EQ(doc->m_dAdcTime, -3.0);
}

TEST_F(Profile, DoublesOfAnotherLengthThanEightBytesAreIgnored) {
    Store().WriteProfileBinary("Settings", "Scale", {0, 0, 0, 0});
    // Nine bytes also guard against using just the first eight: eight bytes of 0x40 would read as
    // about 32.5, which would show in m_dOffset.
    Store().WriteProfileBinary("Settings", "Offset", std::vector<BYTE>(9, 0x40));
    Store().WriteProfileBinary("Settings", "ADC time", {});
    auto doc = NewDocument();
    EXPECT_EQ(doc->m_dScale, 1.0);
    EXPECT_EQ(doc->m_dOffset, 0.0);
    EXPECT_EQ(doc->m_dAdcTime, 5.0);
}

TEST_F(Profile, SampleLockReadsAnyNonZeroAsTrueAndIsWrittenAsOne) {
    Store().WriteProfileInt("Settings", "ADC sample lock", 7);
    // The document is made and destroyed at once: it reads 7 as true, and its destruction
    // overwrites the 7 with 1.
    NewDocument().reset();
    // The -1 is what an absent entry would give, so neither 0 nor 1 can come from a missing value.
    EXPECT_EQ(Store().GetProfileInt("Settings", "ADC sample lock", -1), 1);

    Store().WriteProfileInt("Settings", "ADC sample lock", 0);
    auto doc = NewDocument();
    EXPECT_FALSE(doc->m_bAdcSampleLock);
    doc.reset();
    EXPECT_EQ(Store().GetProfileInt("Settings", "ADC sample lock", -1), 0);
}

TEST_F(Profile, DestructionWritesTheFifteenValuesInOrder) {
    auto doc = NewDocument();
    FillSettings(*doc);
    doc->m_nPreampGain = 1;
    // Writing keeps a value that reading would refuse. The bits must be compared as bytes further
    // down, because a NaN never equals itself.
    doc->m_dOffset = FromBits(0x7FF0000000000123);  // a NaN keeps its payload
    doc.reset();

    const char* const order[] = {
        "Actinic pulse amplitude",
        "Actinic pulse duration",
        "Probing pulse amplitude",
        "Probing pulse duration",
        "Number of pulses",
        "Pulse separation minimum",
        "Pulse separation maximum",
        "Number of averages",
        "Repetition time",
        "Integration gain",
        "Preamplifier gain",
        "Scale",
        "Offset",
        "ADC time",
        "ADC sample lock",
    };
    // The loop below indexes up to 14, so a shorter list has to stop the test here.
    ASSERT_EQ(Store().WriteOrder().size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(Store().WriteOrder()[i], (MemoryProfileStore::Key{"Settings", order[i]}));
    }
    // These match the first eleven names in order; the next three are doubles and are read as
    // binary. The amplitude of 1251 is written as it stands, though reading it back would give
    // 500: limits apply on reading, not on writing.
    const int ints[] = {1251, 2000, 333, 12, 44, -7, 123456, 4, 9, 1, 1};
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(Store().GetProfileInt("Settings", order[i], -1), ints[i]) << order[i];
    }
    EXPECT_EQ(Store().GetProfileBinary("Settings", "Scale"), DoubleBytes(2.5));
    EXPECT_EQ(Store().GetProfileBinary("Settings", "Offset"),
              (std::vector<BYTE>{0x23, 0x01, 0, 0, 0, 0, 0xF0, 0x7F}));
    EXPECT_EQ(Store().GetProfileBinary("Settings", "ADC time"), DoubleBytes(7.75));
    EXPECT_EQ(Store().GetProfileInt("Settings", "ADC sample lock", -1), 0);
}

TEST_F(Profile, ValuesOutsideTheFormsLimitsOrTheGainsOrNotFiniteGiveTheDefaults) {
    struct IntCase {
        const char* name;
        int stored;
        // A pointer to member lets one loop check a different field in each row.
        int CWQDDoc::*field;
        int expected;
    };
    // A value out of range is replaced by the default, not moved to the nearest limit: 10 averages
    // stay 10, but 11 become 1. Rows at a limit and one past it, such as 10000000 and 10000001,
    // pin where the range ends.
    const IntCase ints[] = {
        {"Number of averages", 11, &CWQDDoc::m_nAverages, 1},
        {"Number of averages", -5, &CWQDDoc::m_nAverages, 1},
        {"Number of averages", 10, &CWQDDoc::m_nAverages, 10},
        {"Actinic pulse amplitude", 1251, &CWQDDoc::m_nActinicAmplitude, 500},
        {"Actinic pulse amplitude", 0, &CWQDDoc::m_nActinicAmplitude, 0},
        {"Number of pulses", 1, &CWQDDoc::m_nPulses, 10},
        {"Pulse separation maximum", 10000000, &CWQDDoc::m_nSeparationMax, 10000000},
        {"Pulse separation maximum", 10000001, &CWQDDoc::m_nSeparationMax, 1000},
        {"Repetition time", -2147483647 - 1, &CWQDDoc::m_nRepetition, 1},
        // The gains the timing dialog offers, 1x and 10x, and nothing else.
        {"Integration gain", 1, &CWQDDoc::m_nIntegrationGain, 1},
        {"Integration gain", 7, &CWQDDoc::m_nIntegrationGain, 0},
        {"Integration gain", -7, &CWQDDoc::m_nIntegrationGain, 0},
        {"Preamplifier gain", 1, &CWQDDoc::m_nPreampGain, 1},
        {"Preamplifier gain", 2, &CWQDDoc::m_nPreampGain, 0},
        {"Preamplifier gain", -1, &CWQDDoc::m_nPreampGain, 0},
    };
    for (const IntCase& c : ints) {
        // A fresh host for each row keeps an earlier row's entries, and the fifteen values its
        // document wrote on destruction, out of this one. The temporary document is gone before
        // caseHost is.
        HeadlessHost caseHost;
        caseHost.MemoryProfile().WriteProfileInt("Settings", c.name, c.stored);
        EXPECT_EQ(NewDocument().get()->*c.field, c.expected) << c.name << " " << c.stored;
    }
    struct DoubleCase {
        const char* name;
        double stored;
        double CWQDDoc::*field;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Doubles are refused only for not being finite. A scale of 0.0 and a negative ADC time are
    // taken as stored.
    const DoubleCase doubles[] = {
        {"Scale", std::nan(""), &CWQDDoc::m_dScale, 1.0},
        {"Scale", 0.0, &CWQDDoc::m_dScale, 0.0},
        {"Offset", inf, &CWQDDoc::m_dOffset, 0.0},
        {"ADC time", -inf, &CWQDDoc::m_dAdcTime, 5.0},
        {"ADC time", -3.0, &CWQDDoc::m_dAdcTime, -3.0},
    };
    for (const DoubleCase& c : doubles) {
        HeadlessHost caseHost;
        caseHost.MemoryProfile().WriteProfileBinary("Settings", c.name, DoubleBytes(c.stored));
        EXPECT_EQ(NewDocument().get()->*c.field, c.expected) << c.name << " " << c.stored;
    }
}

TEST_F(Profile, ANewDocumentFromAnyProfileCanBeSavedAndReopened) {
    TempDir dir;
    Store().WriteProfileInt("Settings", "Number of averages", 11);
    Store().WriteProfileInt("Settings", "Pulse separation minimum", -1);
    // The 11 averages are replaced when the document is made, so the saved file holds values that
    // opening accepts.
    ASSERT_TRUE(NewDocument()->OnSaveDocument(dir / "new.wqd"));
    EXPECT_TRUE(OpenDocumentFile(dir / "new.wqd"));
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(Profile, ClosingADocumentWritesItsValuesInOneGroup) {
    NewDocument().reset();
    EXPECT_EQ(Store().Values().size(), 15u);
    // All fifteen writes fall between one start and one end of a group, with none outside it.
    EXPECT_EQ(Store().WriteGroups(), 1);
    EXPECT_EQ(Store().UngroupedWrites(), 0);
}

TEST_F(Profile, FailedWritesAreSkipped) {
    auto doc = NewDocument();
    // Set only after the document exists, so that just the writes of its destruction fail. They
    // must neither stop the destruction nor leave some of the values behind.
    Store().SetWritesFail(true);
    doc.reset();
    EXPECT_TRUE(Store().Values().empty());
}

TEST_F(Profile, OpenedDocumentWritesTheFilesSettingsAndGainZero) {
    TempDir dir;
    Store().WriteProfileInt("Settings", "Preamplifier gain", 1);
    {
        CWQDDoc source;  // neither new nor opened: writes nothing
        FillSettings(source);
        ASSERT_TRUE(source.OnSaveDocument(dir / "a.wqd"));
    }
    // Saving and destroying the source added nothing: -1 is the answer for an absent entry.
    EXPECT_EQ(Store().GetProfileInt("Settings", "Actinic pulse amplitude", -1), -1);

    // A document read only to be compared leaves the profile alone.
    auto read = ReadDocumentFile(dir / "a.wqd");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->m_nActinicAmplitude, 1251);
    read.reset();
    // The one value is the preamplifier gain stored at the start of the test.
    EXPECT_EQ(Store().Values().size(), 1u);

    OpenDocumentFile(dir / "a.wqd").reset();
    EXPECT_EQ(Store().GetProfileInt("Settings", "Actinic pulse amplitude", -1), 1251);
    // The stored gain of 1 is replaced: an opened document does not take this gain from the
    // profile, and writes 0 for it.
    EXPECT_EQ(Store().GetProfileInt("Settings", "Preamplifier gain", -1), 0);
}

}  // namespace
