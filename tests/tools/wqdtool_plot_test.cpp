// wqdtool plot, run as the built program.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

#include "framework/headless/headless_host.h"
#include "framework/recording_dc.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"
#include "view/comparison_chart.h"
#include "view/result_presentation.h"

namespace {

using recordtest::Bytes;
using recordtest::ReadBytes;

// Keeps one small document both in memory and as data.wqd, so that a test can draw it in this
// process and compare that with what the built program makes of the file.
class WqdtoolPlot : public ::testing::Test {
protected:
    void SetUp() override {
        doc.m_nPoints = 4;
        doc.m_nAveragesDone = 2;
        // Times run 10, 100, 1000, 10000, evenly spaced on a logarithmic axis. The average, 0.61
        // falling to 0.31, lies midway between the curves that start at 0.6 and 0.62.
        for (int i = 0; i < 4; ++i) {
            doc.m_dTime[i] = std::pow(10.0, i + 1);
            doc.m_dCurve[0][i] = 0.6 - 0.1 * i;
            doc.m_dCurve[1][i] = 0.62 - 0.1 * i;
            doc.m_dAverage[i] = 0.61 - 0.1 * i;
        }
        ASSERT_TRUE(doc.OnSaveDocument(dir / "data.wqd"));
    }
    // Exit status; standard output into out.
    int Run(const std::string& arguments, std::string* out = nullptr) {
        const WqdtoolResult result = RunWqdtool("plot " + arguments, dir.Path());
        // Tests that check the exit status alone leave out null. Standard error is dropped here,
        // so tests that compare it call RunWqdtool directly.
        if (out != nullptr) {
            *out = result.out;
        }
        return result.status;
    }
    // The single quotes keep a path with spaces together as one argument. A name that contains a
    // single quote would end the quoting early.
    std::string Quoted(const std::string& name) { return "'" + (dir / name) + "'"; }

    HeadlessHost host;
    TempDir dir;
    CWQDDoc doc;
};

TEST_F(WqdtoolPlot, OpsPrintWhatTheWindowDraws) {
    std::string out;
    ASSERT_EQ(Run(Quoted("data.wqd") + " --ops --size 640x480", &out), 0);
    // The size and the rectangle must equal the --size given above, or the two logs would differ
    // in their coordinates.
    CRecordingDC dc(CSize{640, 480});
    DrawResults(&dc, CRect{0, 0, 640, 480}, doc);
    EXPECT_EQ(out, dc.LogText());
    // Equal logs could both lack the curves; a polyline of 4 points, one for each in the document,
    // rules that out.
    EXPECT_NE(out.find("Polyline 4 "), std::string::npos);
}

TEST_F(WqdtoolPlot, WritesPngOfTheGivenSizeAndSvg) {
    ASSERT_EQ(Run(Quoted("data.wqd") + " -o " + Quoted("chart.png") + " --size 300x200"), 0);
    const Bytes png = ReadBytes(dir / "chart.png");
    // Stops the test before the header bytes up to index 23 are read from a file that is too
    // short.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    // IHDR: width and height, big-endian, at bytes 16 and 20.
    EXPECT_EQ(png[18] * 256 + png[19], 300);
    // The two low bytes of each four-byte number are enough here: 300 is 1 * 256 + 44, and 200 is
    // 0 * 256 + 200.
    EXPECT_EQ(png[22] * 256 + png[23], 200);

    // Without --size the drawing is 800 by 600, which the viewBox shows.
    ASSERT_EQ(Run(Quoted("data.wqd") + " -o " + Quoted("chart.svg")), 0);
    const Bytes svg = ReadBytes(dir / "chart.svg");
    const std::string text(svg.begin(), svg.end());
    EXPECT_NE(text.find("viewBox=\"0 0 800 600\""), std::string::npos);
    EXPECT_NE(text.find(">log time/us</text>"), std::string::npos);
}

TEST_F(WqdtoolPlot, HelpListsPdfAndDpi) {
    std::string out;
    ASSERT_EQ(Run("--help", &out), 0);
    EXPECT_NE(out.find("OUT.pdf"), std::string::npos) << out;
    EXPECT_NE(out.find("--dpi N"), std::string::npos) << out;
}

TEST_F(WqdtoolPlot, WritesAPdfThatOpensAndPngsAtAResolution) {
    ASSERT_EQ(Run(Quoted("data.wqd") + " -o " + Quoted("chart.pdf") + " --size 960x480 --dpi 300"),
              0);
    // pdfinfo opens it: one page of 960 x 480 96ths of an inch, 720 x 360 points.
    const WqdtoolResult info = RunCommand("pdfinfo " + Quoted("chart.pdf"), dir.Path());
    // Needs pdfinfo on the machine; where it cannot be run, the test fails here instead of
    // skipping.
    ASSERT_EQ(info.status, 0) << info.err;
    // The patterns allow any number of spaces after the colon, since pdfinfo lines its values up
    // in a column.
    EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages: +1\n"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex("Page size: +720 x 360 pts"))) << info.out;

    // A PNG at 300 dpi has 300 / 96 times the pixels of its size.
    ASSERT_EQ(Run(Quoted("data.wqd") + " -o " + Quoted("chart.png") + " --size 96x48 --dpi 300"),
              0);
    const Bytes png = ReadBytes(dir / "chart.png");
    ASSERT_GT(png.size(), 24u);
    // The factor is 300 / 96 = 3.125, so 96 x 48 becomes 300 x 150.
    EXPECT_EQ(png[18] * 256 + png[19], 300);
    EXPECT_EQ(png[22] * 256 + png[23], 150);

    // 8192 x 8192 at 1200 dpi would be 102400 pixels square: refused at once.
    const WqdtoolResult huge = RunWqdtool(
        "plot " + Quoted("data.wqd") + " -o " + Quoted("huge.png") + " --size 8192x8192 --dpi 1200",
        dir.Path());
    // Status 1, not 2: size and resolution are each acceptable, and it is their product, 8192 *
    // 12.5 = 102400 a side, that goes over the limit.
    EXPECT_EQ(huge.status, 1);
    EXPECT_EQ(huge.err,
              "wqdtool plot: a picture of 102400 x 102400 pixels is too large (at most 100 "
              "megapixels)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "huge.png"));
}

TEST_F(WqdtoolPlot, RefusesBadArgumentsAndFiles) {
    const std::string file = Quoted("data.wqd");
    // In order: no output chosen, two outputs at once, a zero width, a size without a height, a
    // height out of range, no document, a resolution too low, one without its value, and --dpi
    // with SVG or --ops, neither of which takes it.
    for (const std::string& usage :
         {file, file + " --ops -o " + Quoted("x.png"), file + " --ops --size 0x10",
          file + " --ops --size 10", file + " --ops --size 10x99999", std::string("--ops"),
          file + " -o " + Quoted("x.png") + " --dpi 10", file + " -o " + Quoted("x.pdf") + " --dpi",
          file + " -o " + Quoted("x.svg") + " --dpi 300", file + " --ops --dpi 300"}) {
        EXPECT_EQ(Run(usage), 2) << usage;
    }
    // These command lines are well formed and fail later, hence 1: the document is missing, the
    // picture's extension is not supported, or the output folder does not exist.
    EXPECT_EQ(Run(Quoted("missing.wqd") + " --ops"), 1);
    EXPECT_EQ(Run(file + " -o " + Quoted("chart.bmp")), 1);
    EXPECT_EQ(Run(file + " -o " + Quoted("no/such/dir/chart.png")), 1);
}

TEST_F(WqdtoolPlot, SeveralDocumentsAreOverlaidWithTheirNames) {
    // Differs from doc in its number of points, its times (about 3.2, 32 and 316) and its values
    // (3, 2, 1), so swapped or mixed documents would change the log.
    CWQDDoc other;
    other.m_nPoints = 3;
    other.m_nAveragesDone = 1;
    for (int i = 0; i < 3; ++i) {
        other.m_dTime[i] = std::pow(10.0, i + 0.5);
        other.m_dAverage[i] = other.m_dCurve[0][i] = 3.0 - i;
    }
    ASSERT_TRUE(other.OnSaveDocument(dir / "other.wqd"));
    const std::string files = Quoted("data.wqd") + " " + Quoted("other.wqd");
    // Draws the overlay in this process the way the program should. The names run parallel to docs
    // and must be at least as many.
    const auto expected = [&](std::vector<const CWQDDoc*> docs, std::vector<std::string> names,
                              Normalization normalization) {
        std::vector<ComparisonCurve> curves;
        for (std::size_t k = 0; k < docs.size(); ++k) {
            const auto points = static_cast<std::size_t>(docs[k]->m_nPoints);
            // Each curve takes its own document's number of points, 4 for data.wqd and 3 for
            // other.wqd, and the averaged values, not the single curves.
            curves.push_back({names[k], {docs[k]->m_dTime, points}, {docs[k]->m_dAverage, points}});
        }
        CRecordingDC dc(CSize{640, 480});
        DrawComparison(&dc, CRect{0, 0, 640, 480}, curves, normalization);
        return dc.LogText();
    };

    std::string out;
    ASSERT_EQ(Run(files + " --ops --size 640x480", &out), 0);
    // The order of the curves is that of the command line. The labels are bare file names,
    // although full paths were passed.
    EXPECT_EQ(out, expected({&doc, &other}, {"data.wqd", "other.wqd"}, Normalization::None));
    EXPECT_NE(out.find("\"other.wqd\""), std::string::npos);
    ASSERT_EQ(Run(files + " --ops --size 640x480 --normalize first", &out), 0);
    EXPECT_EQ(out, expected({&doc, &other}, {"data.wqd", "other.wqd"}, Normalization::First));
    // One document with --normalize is an overlay of one.
    ASSERT_EQ(Run(Quoted("other.wqd") + " --ops --size 640x480 --normalize max", &out), 0);
    EXPECT_EQ(out, expected({&other}, {"other.wqd"}, Normalization::Max));

    ASSERT_EQ(Run(files + " -o " + Quoted("cmp.svg") + " --normalize max"), 0);
    const Bytes svg = ReadBytes(dir / "cmp.svg");
    const std::string text(svg.begin(), svg.end());
    EXPECT_NE(text.find(">data.wqd</text>"), std::string::npos);
    EXPECT_NE(text.find(">other.wqd</text>"), std::string::npos);
}

TEST_F(WqdtoolPlot, RefusesABadNormalisationAndTooManyDocuments) {
    const std::string file = Quoted("data.wqd");
    // Each name is followed by a space, which is why --ops is appended below without one.
    std::string eleven;
    for (int k = 0; k < 11; ++k) {
        eleven += file + " ";
    }
    // Refused as usage errors: --normalize without its value, a value in the wrong case (max is
    // accepted, Max is not), and eleven documents.
    for (const std::string& usage :
         {file + " --ops --normalize", file + " --ops --normalize Max", eleven + "--ops"}) {
        EXPECT_EQ(Run(usage), 2) << usage;
    }
    // One unreadable document fails the whole overlay, even though the first one can be read.
    EXPECT_EQ(Run(file + " " + Quoted("missing.wqd") + " --ops"), 1);
}

}  // namespace
