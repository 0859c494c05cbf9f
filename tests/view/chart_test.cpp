// The chart of a measurement window under the pointer, on the recording
// surface: zoom by a dragged rectangle, the wheel and the reset, the tick
// labels of a zoomed log axis, the time labels, the readout, and the plain
// drawing when neither zoom nor time labels are on.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/support/drawing_log.h"
#include "tests/view/view_fixture.h"
#include "view/chart_geometry.h"
#include "view/chart_readout.h"
#include "view/chart_time_labels.h"
#include "view/form_ids.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ChartTest : public ViewTest {
protected:
    // docs/example.wqd: 60 points from 10 µs to 1 s, four averages.
    ChartTest() {
        EXPECT_TRUE(doc.OnOpenDocument(WQD_SOURCE_DIR "/docs/example.wqd"));
        window.SetClientRect(client);
        Paint();
    }
    // Five points at 10 µs to 100 ms (log10 1 to 5), the average falling
    // from 0.5 by 0.05 a point.
    void FillFivePoints(int mode) {
        doc.m_nMode = mode;
        doc.m_nPoints = 5;
        doc.m_nAveragesDone = 1;
        for (int i = 0; i < 5; ++i) {
            doc.m_dTime[i] = std::pow(10.0, i + 1);
            doc.m_dCurve[0][i] = doc.m_dAverage[i] = 0.5 - 0.05 * i;
        }
        Paint();
    }
    // Paints the whole window, as the window system does.
    void Paint() {
        surface.ClearLog();
        view.OnDraw(&surface);
    }
    // Where the chart of the window, as it is now, has its data.
    ChartGeometry Geometry() const {
        CRecordingDC scratch;
        ResultChartOptions options;
        options.zoom = view.m_zoom;
        options.timeLabels = view.m_bTimeLabels;
        const auto mapping = DrawResults(&scratch, client, doc, options);
        EXPECT_TRUE(mapping.has_value());
        return ChartGeometry(mapping.value_or(PlotMapping{}));
    }
    CPoint At(double x, double y) const { return Geometry().DevicePoint(x, y); }
    // Presses at from, moves to to and releases there; repaints.
    void Drag(CPoint from, CPoint to) {
        view.OnLButtonDown(MK_LBUTTON, from);
        view.OnMouseMove(MK_LBUTTON, to);
        view.OnLButtonUp(0, to);
        view.OnMouseLeave();
        Paint();
    }
    // The x tick labels of the last painting: the texts in the row of the first label.
    std::vector<std::string> XLabels() const {
        std::vector<std::string> labels;
        const std::vector<std::string> texts = LinesStartingWith(surface, "TextOut ");
        std::string row;
        for (const std::string& line : texts) {
            std::istringstream in(line.substr(8));
            int x = 0;
            std::string y;
            in >> x >> y;
            if (row.empty()) {
                row = y;
            }
            if (y == row) {
                const size_t quote = line.find('"');
                labels.push_back(line.substr(quote + 1, line.size() - quote - 2));
            }
        }
        return labels;
    }
    std::string Readout() const { return host.StatusPaneText(ID_INDICATOR_READOUT); }

    const CRect client{0, 0, 800, 600};
};

TEST_F(ChartTest, WithoutZoomAndTimeLabelsTheDrawingIsTheChartsOwn) {
    // The drawing calls of docs/example.wqd at 800 x 600 as the window drew
    // them before it had zoom, readout and time labels.
    const std::string plain = ReadText(WQD_SOURCE_DIR "/tests/view/data/example_800x600.ops");
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(surface.LogText(), plain);

    // A zoom that was reset and time labels switched on and off leave no trace.
    Drag(At(2, 0.45), At(4, 0.55));
    ASSERT_TRUE(view.m_zoom);
    view.OnResetZoom();
    view.OnTimeLabels();
    Paint();
    EXPECT_NE(surface.LogText(), plain);
    view.OnTimeLabels();
    Paint();
    EXPECT_EQ(surface.LogText(), plain);
}

TEST_F(ChartTest, DraggedRectangleZoomsToItsRangeWithTicksByAutoscalesRules) {
    const PlotMapping before = Geometry().Mapping();
    const CPoint from = At(2, 0.45);
    const CPoint to = At(4, 0.55);
    Drag(from, to);
    ASSERT_TRUE(view.m_zoom);
    // The corners' data, to within one device unit.
    EXPECT_NEAR(view.m_zoom->xMin, 2, 1 / before.xScale);
    EXPECT_NEAR(view.m_zoom->xMax, 4, 1 / before.xScale);
    EXPECT_NEAR(view.m_zoom->yMin, 0.45, 1 / before.yScale);
    EXPECT_NEAR(view.m_zoom->yMax, 0.55, 1 / before.yScale);
    EXPECT_EQ(XLabels(), (std::vector<std::string>{"2", "2.5", "3", "3.5", "4"}));

    // The same rectangle dragged the other way round gives the same range.
    const ChartRange zoomed = *view.m_zoom;
    view.OnResetZoom();
    Paint();
    Drag(to, from);
    ASSERT_TRUE(view.m_zoom);
    EXPECT_EQ(view.m_zoom->xMin, zoomed.xMin);
    EXPECT_EQ(view.m_zoom->yMax, zoomed.yMax);

    // The zoom stays through repaints and a new run's data until it is reset.
    doc.m_dAverage[0] = 0.9;
    Paint();
    EXPECT_EQ(view.m_zoom->xMin, zoomed.xMin);
    view.OnLButtonDblClk(0, At(3, 0.5));
    EXPECT_FALSE(view.m_zoom);
}

TEST_F(ChartTest, ShortDragsAreClicksAndPressesOutsideTheDataDoNothing) {
    const CPoint start = At(3, 0.5);
    Drag(start, CPoint{start.x + 4, start.y + 40});
    EXPECT_FALSE(view.m_zoom);
    Drag(start, CPoint{start.x + 40, start.y - 4});
    EXPECT_FALSE(view.m_zoom);
    Drag(CPoint{20, 300}, start);  // from the form's column
    EXPECT_FALSE(view.m_zoom);
    Drag(start, CPoint{start.x + 5, start.y + 5});
    EXPECT_TRUE(view.m_zoom);
}

TEST_F(ChartTest, WheelZoomsAboutThePointer) {
    const ChartGeometry shown = Geometry();
    const PlotMapping& m = shown.Mapping();
    const CPoint pointer = At(2.5, 0.5);
    const double x = shown.DataX(pointer.x);
    const double y = shown.DataY(pointer.y);
    EXPECT_TRUE(view.OnMouseWheel(0, WHEEL_DELTA, pointer));
    ASSERT_TRUE(view.m_zoom);
    const ChartRange& zoom = *view.m_zoom;
    EXPECT_NEAR(zoom.xMax - zoom.xMin, 0.8 * (m.xMax - m.xMin), 1e-12);
    EXPECT_NEAR(zoom.yMax - zoom.yMin, 0.8 * (m.yMax - m.yMin), 1e-12);
    // The data under the pointer keeps its place in the range.
    EXPECT_NEAR((x - zoom.xMin) / (zoom.xMax - zoom.xMin), (x - m.xMin) / (m.xMax - m.xMin), 1e-9);
    EXPECT_NEAR((y - zoom.yMin) / (zoom.yMax - zoom.yMin), (y - m.yMin) / (m.yMax - m.yMin), 1e-9);

    // Turned towards the user it zooms out; off the data it is left to the window.
    Paint();
    const PlotMapping zoomedIn = Geometry().Mapping();
    EXPECT_TRUE(view.OnMouseWheel(0, -WHEEL_DELTA, At(2.5, 0.5)));
    EXPECT_NEAR(view.m_zoom->xMax - view.m_zoom->xMin, 1.25 * (zoomedIn.xMax - zoomedIn.xMin),
                1e-12);
    EXPECT_FALSE(view.OnMouseWheel(0, WHEEL_DELTA, CPoint{20, 300}));
}

TEST_F(ChartTest, TimeLabelsPutTheLogAxisOnDecadesWithTimes) {
    FillFivePoints(ModeNormal);
    view.OnTimeLabels();
    Paint();
    EXPECT_EQ(XLabels(), (std::vector<std::string>{"10 µs", "100 µs", "1 ms", "10 ms", "100 ms"}));
    EXPECT_TRUE(AnyLineContains(surface.Log(), "DT_CENTER|DT_VCENTER|DT_SINGLELINE \"time\""));

    // A zoomed axis keeps whole decades.
    Drag(At(2, 0.45), At(4, 0.35));
    EXPECT_EQ(XLabels(), (std::vector<std::string>{"100 µs", "1 ms", "10 ms"}));

    // The linear axes of the scope modes are not log time: unchanged.
    view.OnResetZoom();
    FillFivePoints(ModeScopePreamp);
    const std::string withLabels = surface.LogText();
    view.OnTimeLabels();
    Paint();
    EXPECT_EQ(surface.LogText(), withLabels);
}

TEST(DecadeTimeLabel, WholeDecadesOfMicrosecondsAsTimes) {
    const struct {
        double log10Microseconds;
        const char* text;
    } cases[] = {
        {0, "1 µs"},
        {1, "10 µs"},
        {2, "100 µs"},
        {3, "1 ms"},
        {5, "100 ms"},
        {6, "1 s"},
        {7, "10 s"},
        {-1, "100 ns"},
        {-3, "1 ns"},
        {2 + 1e-12, "100 µs"},
        {-17, "10 ys"},
        {32, "100 Ys"},
        // Beyond the prefixes: a power of ten of seconds.
        {33, "1e+27 s"},
        {-19, "1e-25 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecadeTimeLabel(c.log10Microseconds), c.text) << c.log10Microseconds;
    }
}

TEST_F(ChartTest, ReadoutConvertsThePointerToTimeAndValueOrReadsANearPoint) {
    FillFivePoints(ModeNormal);
    const ChartGeometry geometry = Geometry();
    const double xUnit = 1 / geometry.Mapping().xScale;
    const double yUnit = 1 / geometry.Mapping().yScale;

    // Between the points: the time 10^x µs and the value at the pointer.
    const auto between = ReadChart(geometry, doc, At(1.5, 0.5));
    ASSERT_TRUE(between);
    EXPECT_EQ(between->point, -1);
    EXPECT_NEAR(std::log10(between->time), 1.5, xUnit);
    EXPECT_NEAR(between->value, 0.5, yUnit);

    // Near the third point: that point, exactly.
    const CPoint third = At(3, 0.4);
    const auto near = ReadChart(geometry, doc, CPoint{third.x + 3, third.y - 2});
    ASSERT_TRUE(near);
    EXPECT_EQ(near->point, 2);
    EXPECT_EQ(ReadoutText(near, doc), "Point 3   t = 1000 µs   Amplitude = 0.4");

    // Outside the data area: nothing.
    EXPECT_FALSE(ReadChart(geometry, doc, CPoint{20, 300}));
    EXPECT_EQ(ReadoutText(std::nullopt, doc), "");

    // A linear scope axis reads the time itself.
    FillFivePoints(ModeScopeIntegrator);
    const ChartGeometry linear = Geometry();
    const auto scope = ReadChart(linear, doc, linear.DevicePoint(25000, 0.42));
    ASSERT_TRUE(scope);
    EXPECT_NEAR(scope->time, 25000, 1 / linear.Mapping().xScale);
}

TEST_F(ChartTest, HoverShowsTheReadoutInTheStatusPaneAndHighlightsThePoint) {
    FillFivePoints(ModeNormal);
    const CPoint third = At(3, 0.4);
    const int invalidated = window.InvalidateCount();
    view.OnMouseMove(0, CPoint{third.x - 2, third.y + 1});
    EXPECT_EQ(Readout(), "Point 3   t = 1000 µs   Amplitude = 0.4");
    EXPECT_EQ(window.InvalidateCount(), invalidated + 1);
    Paint();
    // The highlight comes after the chart: a red outline around the point.
    const std::vector<std::string> after = LinesAfter(surface, "SelectObject pen solid 2 0x0000FF");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], "Polyline 5 " + std::to_string(third.x - 5) + "," +
                            std::to_string(third.y - 5) + " " + std::to_string(third.x + 5) + "," +
                            std::to_string(third.y - 5) + " " + std::to_string(third.x + 5) + "," +
                            std::to_string(third.y + 5) + " " + std::to_string(third.x - 5) + "," +
                            std::to_string(third.y + 5) + " " + std::to_string(third.x - 5) + "," +
                            std::to_string(third.y - 5));

    view.OnMouseMove(0, At(1.5, 0.5));
    EXPECT_EQ(Readout().rfind("t = 31.", 0), 0u) << Readout();
    view.OnMouseLeave();
    EXPECT_EQ(Readout(), "");
    Paint();
    EXPECT_FALSE(AnyLineContains(surface.Log(), "0x0000FF"));
}

}  // namespace
