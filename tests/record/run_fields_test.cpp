// The table of the run's fields: its names and units, reading and writing a
// field of the record and of the values, and the check of a value with the
// message of the form or the dialog that holds it.

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/headless/headless_host.h"
#include "record/run_fields.h"
#include "record/wqddoc.h"

namespace {

using ::testing::ElementsAreArray;

// Walks the table of fields in order and compares it with a written-out list, then finds each row
// again by name, plain name and label. The later tests pick a field and send a number through it:
// ValueText gives text, Check gives a message, and Write and Read carry it to and from a CWQDDoc
// or a RunValues. Numbers travel as double whatever the member holds, so rounding and the rule for
// flags are tested along the way. The last test checks a whole set of values and expects the first
// bad field in table order.
TEST(RunFields, NameEveryFieldOfTheRunWithItsPlainNameUnitAndLabel) {
    struct Row {
        std::string name, plainName, unit, label;
        bool operator==(const Row&) const = default;
    };
    // ElementsAreArray compares position by position, so a field added, moved or dropped in the
    // table needs the same change here. The numbers in the read and write test below rest on these
    // positions too.
    const Row expected[] = {
        {"m_nActinicAmplitude", "actinic_amplitude", "mA", "Actinic amplitude [mA]"},
        {"m_nActinicDuration", "actinic_duration", "µs", "Actinic duration [µs]"},
        {"m_nProbeAmplitude", "probe_amplitude", "mA", "Probe amplitude [mA]"},
        {"m_nProbeDuration", "probe_duration", "µs", "Probe duration [µs]"},
        {"m_nPulses", "samples", "", "Samples"},
        {"m_nSeparationMin", "separation_min", "µs", "Shortest separation [µs]"},
        {"m_nSeparationMax", "separation_max", "µs", "Longest separation [µs]"},
        {"m_nAverages", "averages", "", "Averages"},
        {"m_nRepetition", "period", "s", "Period [s]"},
        {"m_dScale", "scale", "", "Scale"},
        {"m_dOffset", "offset", "", "Offset"},
        {"m_nIntegrationGain", "integration_gain", "", "Integration gain"},
        {"m_dAdcTime", "adc_time", "µs", "A/D sample time [µs]"},
        {"m_bAdcSampleLock", "adc_sample_lock", "", "A/D sample locked to the pulse"},
        {"m_nPreampGain", "preamp_gain", "", "Preamplifier gain"},
    };
    std::vector<Row> rows;
    for (const RunField& field : RunFields()) {
        rows.push_back({field.name, field.plainName, field.unit, field.LabelWithUnit()});
        // These compare addresses: a lookup must return the table's own element, not a copy, and a
        // name shared by two fields would fail for one of them.
        EXPECT_EQ(FindRunField(field.name), &field);
        EXPECT_EQ(FindRunField(field.plainName), &field);
        EXPECT_EQ(FindRunFieldByLabel(field.LabelWithUnit()), &field);
        EXPECT_EQ(FindRunFieldByLabel(field.label), &field);
    }
    EXPECT_THAT(rows, ElementsAreArray(expected));
    EXPECT_EQ(FindRunField("m_nAveragesDone"), nullptr);
    // FindRunField heeds case: "Samples" is the label and differs from the plain name only in its
    // capital.
    EXPECT_EQ(FindRunField("Samples"), nullptr);
    // The lookup by label ignores case, but a unit that is given must be the field's own, so the
    // amplitude with µs finds nothing.
    EXPECT_EQ(FindRunFieldByLabel("actinic AMPLITUDE [mA]"), FindRunField("m_nActinicAmplitude"));
    EXPECT_EQ(FindRunFieldByLabel("Actinic amplitude [µs]"), nullptr);
    EXPECT_EQ(FindRunFieldByLabel("m_nPulses"), nullptr);
    EXPECT_EQ(RunFieldOf(&CWQDDoc::m_nPulses), FindRunField("samples"));
    EXPECT_EQ(RunFieldOf(&CWQDDoc::m_nPoints), nullptr);
    // Values with their units, as the window writes them.
    EXPECT_EQ(FindRunField("m_nActinicAmplitude")->ValueText(250.0), "250 mA");
    // An integer field is rounded before it is written, so 40.4 gives 40, while m_dAdcTime below
    // keeps its fraction.
    EXPECT_EQ(FindRunField("m_nPulses")->ValueText(40.4), "40");
    EXPECT_EQ(FindRunField("m_nActinicAmplitude")->ValueText(250.0, false), "250");
    EXPECT_EQ(FindRunField("m_dAdcTime")->ValueText(7.75), "7.75 µs");
    EXPECT_EQ(FindRunField("m_bAdcSampleLock")->ValueText(0.0), "false");
}

TEST(RunFields, CheckAValueWithTheMessageOfTheFormOrTheDialog) {
    HeadlessHost host;
    struct Case {
        const char* field;
        double value;
        std::string message;
    };
    // An empty message means the value is accepted. Both ends of a range belong to it: 1 and 10
    // averages pass, 0 and 11 do not. 2.5 lies inside that range and still fails, as it is no
    // integer.
    const Case cases[] = {
        {"averages", 1, ""},
        {"averages", 10, ""},
        {"averages", 0, "Please enter an integer between 1 and 10."},
        {"averages", 11, "Please enter an integer between 1 and 10."},
        {"actinic_amplitude", 1251, "Please enter an integer between 0 and 1250."},
        {"separation_max", 10000000, ""},
        {"averages", 2.5, "Please enter an integer."},
        {"averages", std::nan(""), "Please enter an integer."},
        {"integration_gain", 1, ""},
        {"preamp_gain", 2, "Please enter an integer between 0 and 1."},
        {"adc_time", 0.3, ""},
        {"scale", std::numeric_limits<double>::infinity(), "Please enter a number."},
        {"offset", std::nan(""), "Please enter a number."},
        {"adc_sample_lock", 0, ""},
        {"adc_sample_lock", 2, "Please enter true or false."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindRunField(c.field)->Check(c.value), c.message) << c.field << " " << c.value;
    }
}

TEST(RunFields, ReadAndWriteTheRecordAndTheValuesAlike) {
    HeadlessHost host;
    CWQDDoc doc;
    double number = 1.0;
    for (const RunField& field : RunFields()) {
        // Each number is used once, so a Write to the wrong member shows. The flag takes no
        // number: m_nPreampGain is row 15 but gets 14. Write stores that 14 although Check allows
        // only 0 and 1, so limits have to be checked separately.
        field.Write(doc, field.IsFlag() ? 0.0 : number++);
    }
    EXPECT_EQ(doc.m_nActinicAmplitude, 1);
    EXPECT_EQ(doc.m_nRepetition, 9);
    EXPECT_EQ(doc.m_dScale, 10.0);
    EXPECT_EQ(doc.m_nPreampGain, 14);
    EXPECT_FALSE(doc.m_bAdcSampleLock);

    const RunValues values = RunValuesOf(doc);
    for (const RunField& field : RunFields()) {
        EXPECT_EQ(field.Read(values), field.Read(doc)) << field.name;
    }
    CWQDDoc copy;
    ApplyRunValues(values, copy);
    EXPECT_EQ(RunValuesOf(copy), values);

    // An integer field holds the nearest integer, a flag whether it is not 0.
    RunValues held;
    // Cutting off the fraction would give 19 here, and would make the 0.5 below false.
    FindRunField("samples")->Write(held, 19.6);
    FindRunField("adc_sample_lock")->Write(held, 0.5);
    FindRunField("adc_time")->Write(held, 0.25);
    EXPECT_EQ(held.m_nPulses, 20);
    EXPECT_TRUE(held.m_bAdcSampleLock);
    EXPECT_EQ(held.m_dAdcTime, 0.25);
}

TEST(RunFields, FirstFieldOutOfLimitsInTheTablesOrder) {
    HeadlessHost host;
    CWQDDoc doc;
    doc.OnNewDocument();
    RunValues values = RunValuesOf(doc);
    EXPECT_FALSE(FirstFieldOutOfLimits(values));
    // Set first on purpose: m_nRepetition comes after m_nAverages in the table, so the order of
    // assignment must not decide which one is reported.
    values.m_nRepetition = 0;
    values.m_nAverages = 11;
    const auto problem = FirstFieldOutOfLimits(values);
    ASSERT_TRUE(problem);
    EXPECT_STREQ(problem->field->name, "m_nAverages");
    EXPECT_EQ(problem->message, "Please enter an integer between 1 and 10.");
}

}  // namespace
