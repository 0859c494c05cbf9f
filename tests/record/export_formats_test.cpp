// The CSV and JSON exports for scripts: columns, precision, words and nulls
// for values that are not numbers, and the settings block.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

#include "record/export_formats.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"

namespace {

// Checks the two export builders against a small CWQDDoc held in memory. The fixture fills it with
// values that must appear and others, past the counts, that must not; each test then changes a few
// fields, calls a builder and compares the result. CSV is compared as whole text and read back
// number by number, while JSON is dumped and parsed again before it is inspected.
constexpr double kInf = std::numeric_limits<double>::infinity();

class ExportFormats : public ::testing::Test {
protected:
    // Three points, two averages done of three asked for.
    void SetUp() override {
        doc.m_nPoints = 3;
        doc.m_nAverages = 3;
        doc.m_nAveragesDone = 2;
        const double times[] = {10, 100.5, 1e6};
        for (int i = 0; i < 3; ++i) {
            doc.m_dTime[i] = times[i];
            doc.m_dCurve[0][i] = 0.5 * i;
            // At i = 0 this product is -0.0, not 0, which is why the first CSV row shows "-0"
            // under average_2.
            doc.m_dCurve[1][i] = -0.25 * i;
            doc.m_dCurve[2][i] = 99;  // an average not done: not exported
            doc.m_dAverage[i] = 0.125 * i;
        }
        doc.m_dTime[3] = 77;  // beyond m_nPoints: not exported
    }

    CWQDDoc doc;
};

TEST_F(ExportFormats, CsvHasAHeaderAndOneColumnPerCompletedAverage) {
    // 0.1 has no exact binary form, so with 17 significant digits it comes out as
    // 0.10000000000000001.
    doc.m_dAverage[0] = 0.1;
    doc.m_dCurve[0][1] = std::nan("");
    doc.m_dCurve[1][2] = -kInf;
    doc.m_dAverage[2] = kInf;
    EXPECT_EQ(BuildCsvExport(doc),
              "time_us,average_1,average_2,mean\n"
              "10,0,-0,0.10000000000000001\n"
              "100.5,nan,-0.25,0.125\n"
              "1000000,1,-inf,inf\n");

    // With no average done the average columns vanish but the mean stays. Its first value is still
    // the 0.1 set above.
    doc.m_nAveragesDone = 0;
    doc.m_nPoints = 1;
    EXPECT_EQ(BuildCsvExport(doc), "time_us,mean\n10,0.10000000000000001\n");
}

TEST_F(ExportFormats, CsvNumbersReadBackBitForBit) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    // The mantissa stays within 1 in size, so no product exceeds 1e300 and all stay finite.
    std::uniform_int_distribution<int> exponent(-300, 300);
    doc.m_nPoints = kMaxPoints;
    // Without average columns the mean directly follows the first comma, which the substr below
    // relies on.
    doc.m_nAveragesDone = 0;
    for (int i = 0; i < kMaxPoints; ++i) {
        doc.m_dTime[i] = i;
        doc.m_dAverage[i] = mantissa(random) * std::pow(10.0, exponent(random));
    }
    std::istringstream lines(BuildCsvExport(doc));
    std::string line;
    std::getline(lines, line);
    for (int i = 0; i < kMaxPoints; ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << i;
        const std::string mean = line.substr(line.find(',') + 1);
        EXPECT_EQ(recordtest::Bits(std::strtod(mean.c_str(), nullptr)),
                  recordtest::Bits(doc.m_dAverage[i]))
            << mean;
    }
}

TEST_F(ExportFormats, JsonHoldsTheSettingsBlockThePointsAndTheCurves) {
    recordtest::FillSettings(doc);
    doc.m_nPoints = 3;
    doc.m_nAveragesDone = 2;
    doc.m_dScale = 0.1;
    doc.m_dOffset = std::nan("");
    doc.m_dCurve[1][1] = kInf;

    // Through text and back, as a script sees it.
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(BuildJsonExport(doc).dump());
    const nlohmann::ordered_json& settings = json.at("settings");
    ASSERT_EQ(settings.size(), 16u);
    // ordered_json keeps insertion order, so the first and last keys show the order of the block.
    EXPECT_EQ(settings.begin().key(), "m_nActinicAmplitude");  // in file order
    EXPECT_EQ(std::prev(settings.end()).key(), "m_bAdcSampleLock");
    EXPECT_EQ(settings.at("m_nActinicAmplitude"), 1251);
    EXPECT_EQ(settings.at("m_nSeparationMin"), -7);
    EXPECT_EQ(settings.at("m_dScale").get<double>(), 0.1);
    // JSON has no NaN or infinity; the library dumps both as null.
    EXPECT_TRUE(settings.at("m_dOffset").is_null());
    EXPECT_EQ(settings.at("m_dAdcTime"), 7.75);
    EXPECT_EQ(settings.at("m_bAdcSampleLock"), false);

    EXPECT_EQ(json.at("time_us"), nlohmann::ordered_json({10, 100.5, 1e6}));
    EXPECT_EQ(json.at("mean"), nlohmann::ordered_json({0, 0.125, 0.25}));
    ASSERT_EQ(json.at("averages").size(), 2u);
    EXPECT_EQ(json.at("averages")[0], nlohmann::ordered_json({0, 0.5, 1}));
    EXPECT_EQ(json.at("averages")[1], nlohmann::ordered_json({-0.0, nullptr, -0.5}));
}

}  // namespace
