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
    // 60 points from 10 µs over that many decades, the average falling from
    // 0.95 to 0.28 (docs/example.wqd spans five).
    void FillSpan(double decades) {
        constexpr int kPoints = 60;
        doc.m_nMode = ModeNormal;
        doc.m_nPoints = kPoints;
        doc.m_nAveragesDone = 1;
        for (int i = 0; i < kPoints; ++i) {
            const double share = i / (kPoints - 1.0);
            doc.m_dTime[i] = std::pow(10.0, 1 + decades * share);
            doc.m_dCurve[0][i] = doc.m_dAverage[i] = 0.95 - 0.67 * share;
        }
        Paint();
    }
    // The mapping the window's last painting laid out.
    PlotMapping Drawn() const {
        EXPECT_TRUE(view.LastChart());
        return view.LastChart() ? view.LastChart()->Mapping() : PlotMapping{};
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
    // Where an x tick label stands on the axis (log10 of µs): a decade's
    // number, or with time labels a time with its prefix ("20 µs", "1.5 ms").
    static double LabelPosition(const std::string& label, bool timeLabels) {
        std::istringstream in(label);
        double value = 0.0;
        std::string unit;
        in >> value >> unit;
        if (!timeLabels) {
            return value;
        }
        const std::pair<const char*, int> prefixes[] = {{"ps", -12}, {"ns", -9}, {"\u00B5s", -6},
                                                        {"ms", -3},  {"s", 0},   {"ks", 3}};
        for (const auto& [prefixed, exponent] : prefixes) {
            if (unit == prefixed) {
                return std::log10(value) + exponent + 6;
            }
        }
        ADD_FAILURE() << "a time label without a unit: " << label;
        return 0.0;
    }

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
    ASSERT_TRUE(view.m_zoom.Any());
    view.OnResetZoom();
    view.OnTimeLabels();
    Paint();
    EXPECT_NE(surface.LogText(), plain);
    view.OnTimeLabels();
    Paint();
    EXPECT_EQ(surface.LogText(), plain);
}

// Each span of time, zoomed by two wheel notches or by a dragged rectangle,
// with time labels off and on: the chart shows exactly the range chosen,
// with each tick label inside it; the wheel leaves the value axis as it was, so no
// data are clipped; and the reset gives the default drawing call for call.
TEST_F(ChartTest, ZoomShowsExactlyTheChosenRangeAndResetRestoresTheDrawing) {
    enum class Gesture { Wheel, Rectangle };
    for (const double decades : {1.0, 2.8, 4.0, 6.0}) {
        for (const Gesture gesture : {Gesture::Wheel, Gesture::Rectangle}) {
            for (const bool timeLabels : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << decades << " decades, "
                             << (gesture == Gesture::Wheel ? "wheel" : "rectangle")
                             << (timeLabels ? ", time labels" : ""));
                view.m_bTimeLabels = timeLabels;
                FillSpan(decades);
                const std::string plain = surface.LogText();
                const PlotMapping before = Drawn();
                const CRect& frame = before.frame;
                if (gesture == Gesture::Wheel) {
                    const CPoint pointer{frame.left + frame.Width() * 3 / 10,
                                         (frame.top + frame.bottom) / 2};
                    const double underPointer = Geometry().DataX(pointer.x);
                    for (int notch = 0; notch < 2; ++notch) {
                        ASSERT_TRUE(view.OnMouseWheel(0, WHEEL_DELTA, pointer));
                        Paint();
                    }
                    const PlotMapping zoomed = Drawn();
                    ASSERT_TRUE(view.m_zoom.x);
                    EXPECT_FALSE(view.m_zoom.y);
                    EXPECT_EQ(zoomed.xMin, view.m_zoom.x->min);
                    EXPECT_EQ(zoomed.xMax, view.m_zoom.x->max);
                    EXPECT_NEAR(zoomed.xMax - zoomed.xMin, 0.64 * (before.xMax - before.xMin),
                                1e-9);
                    // Within a unit a notch: the layout narrows the data
                    // area by a unit or so where a wider last label needs it.
                    EXPECT_NEAR(Geometry().DataX(pointer.x), underPointer, 3 / zoomed.xScale);
                    EXPECT_EQ(zoomed.yMin, before.yMin);
                    EXPECT_EQ(zoomed.yMax, before.yMax);
                } else {
                    const CPoint from{frame.left + frame.Width() * 3 / 10,
                                      frame.top + frame.Height() / 5};
                    const CPoint to{frame.left + frame.Width() * 6 / 10,
                                    frame.top + frame.Height() * 7 / 10};
                    const ChartGeometry shown = Geometry();
                    Drag(from, to);
                    ASSERT_TRUE(view.m_zoom.x && view.m_zoom.y);
                    EXPECT_EQ(view.m_zoom.x->min, shown.DataX(from.x));
                    EXPECT_EQ(view.m_zoom.x->max, shown.DataX(to.x));
                    EXPECT_EQ(view.m_zoom.y->min, shown.DataY(to.y));
                    EXPECT_EQ(view.m_zoom.y->max, shown.DataY(from.y));
                    const PlotMapping zoomed = Drawn();
                    EXPECT_EQ(zoomed.xMin, view.m_zoom.x->min);
                    EXPECT_EQ(zoomed.xMax, view.m_zoom.x->max);
                    EXPECT_EQ(zoomed.yMin, view.m_zoom.y->min);
                    EXPECT_EQ(zoomed.yMax, view.m_zoom.y->max);
                }
                // Two ticks or more, each inside the range shown (labels are
                // rounded to a few digits).
                const std::vector<std::string> labels = XLabels();
                EXPECT_GE(labels.size(), 2u);
                const PlotMapping shown = Drawn();
                const double rounding = 0.01 * (shown.xMax - shown.xMin);
                for (const std::string& label : labels) {
                    const double at = LabelPosition(label, timeLabels);
                    EXPECT_GE(at, shown.xMin - rounding) << label;
                    EXPECT_LE(at, shown.xMax + rounding) << label;
                }

                view.OnResetZoom();
                Paint();
                EXPECT_EQ(surface.LogText(), plain);
            }
        }
    }
}

TEST_F(ChartTest, ShortDragsAreClicksAndPressesOutsideTheFrameDoNothing) {
    const CPoint start = At(3, 0.5);
    Drag(start, CPoint{start.x + 4, start.y + 40});
    EXPECT_FALSE(view.m_zoom.Any());
    Drag(start, CPoint{start.x + 40, start.y - 4});
    EXPECT_FALSE(view.m_zoom.Any());
    Drag(CPoint{20, 300}, start);  // from the form's column
    EXPECT_FALSE(view.m_zoom.Any());
    Drag(start, CPoint{start.x + 5, start.y + 5});
    EXPECT_TRUE(view.m_zoom.Any());

    // The zoom stays through repaints and a new run's data until it is reset.
    const ChartZoom zoomed = view.m_zoom;
    doc.m_dAverage[0] = 0.9;
    Paint();
    EXPECT_EQ(view.m_zoom.x->min, zoomed.x->min);
    view.OnLButtonDblClk(0, At(3, 0.5));
    EXPECT_FALSE(view.m_zoom.Any());
}

TEST_F(ChartTest, WheelZoomsTimeAndShiftWheelZoomsValuesAboutThePointer) {
    const PlotMapping m = Drawn();
    const CPoint pointer = At(2.5, 0.5);
    const double y = Geometry().DataY(pointer.y);
    EXPECT_TRUE(view.OnMouseWheel(MK_SHIFT, WHEEL_DELTA, pointer));
    ASSERT_TRUE(view.m_zoom.y);
    EXPECT_FALSE(view.m_zoom.x);
    const AxisRange& values = *view.m_zoom.y;
    EXPECT_NEAR(values.max - values.min, 0.8 * (m.yMax - m.yMin), 1e-12);
    // The value under the pointer keeps its place in the range.
    EXPECT_NEAR((y - values.min) / (values.max - values.min), (y - m.yMin) / (m.yMax - m.yMin),
                1e-9);
    // The time axis keeps its default range.
    Paint();
    EXPECT_EQ(Drawn().xMin, m.xMin);
    EXPECT_EQ(Drawn().xMax, m.xMax);

    // Turned towards the user it zooms out; beside the chart it is left to the window.
    const PlotMapping zoomedIn = Drawn();
    EXPECT_TRUE(view.OnMouseWheel(MK_SHIFT, -WHEEL_DELTA, pointer));
    EXPECT_NEAR(view.m_zoom.y->max - view.m_zoom.y->min, 1.25 * (zoomedIn.yMax - zoomedIn.yMin),
                1e-12);
    EXPECT_FALSE(view.OnMouseWheel(0, WHEEL_DELTA, CPoint{20, 300}));
}

TEST_F(ChartTest, TimeLabelsPutTheLogAxisOnDecadesOrOnFinerTimesWithinOne) {
    FillFivePoints(ModeNormal);
    view.OnTimeLabels();
    Paint();
    EXPECT_EQ(XLabels(), (std::vector<std::string>{"10 µs", "100 µs", "1 ms", "10 ms", "100 ms"}));
    EXPECT_TRUE(AnyLineContains(surface.Log(), "DT_CENTER|DT_VCENTER|DT_SINGLELINE \"time\""));

    // A zoom over two or more decades keeps whole decades; one within a
    // decade, 20.7 to 72.8 µs, shows that range with its times.
    view.m_zoom.x = AxisRange{1.8, 4.2};
    Paint();
    EXPECT_EQ(XLabels(), (std::vector<std::string>{"100 µs", "1 ms", "10 ms"}));
    view.m_zoom.x = AxisRange{std::log10(20.7), std::log10(72.8)};
    Paint();
    EXPECT_EQ(Drawn().xMin, view.m_zoom.x->min);
    EXPECT_EQ(Drawn().xMax, view.m_zoom.x->max);
    EXPECT_EQ(XLabels(),
              (std::vector<std::string>{"25.1 µs", "31.6 µs", "39.8 µs", "50.1 µs", "63.1 µs"}));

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

TEST(LogTimeLabel, TimesToThreeDigitsWithAPrefix) {
    const struct {
        double log10Microseconds;
        const char* text;
    } cases[] = {
        {1.4, "25.1 µs"},  {1.5, "31.6 µs"},   {3, "1 ms"},
        {3.5, "3.16 ms"},  {-0.3, "501 ns"},   {6.2, "1.58 s"},
        {2.99999, "1 ms"}, {5.9999999, "1 s"}, {33.5, "3.16228e+27 s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogTimeLabel(c.log10Microseconds), c.text) << c.log10Microseconds;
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

    // In the frame beside the data area: read as well; outside it, nothing.
    const CRect& frame = geometry.Mapping().frame;
    ASSERT_LT(frame.left, geometry.DataArea().left);
    const auto inGap = ReadChart(geometry, doc, CPoint{frame.left + 1, frame.top + 1});
    ASSERT_TRUE(inGap);
    EXPECT_LT(std::log10(inGap->time), geometry.Mapping().xMin);
    EXPECT_FALSE(ReadChart(geometry, doc, CPoint{frame.left - 1, frame.top + 1}));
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

    // A zoom changes what lies under the resting pointer: the readout
    // follows with the next drawing.
    const CPoint resting = At(1.5, 0.5);
    ASSERT_TRUE(view.OnMouseWheel(0, 4 * WHEEL_DELTA, CPoint{At(4, 0.3).x, resting.y}));
    Paint();
    const std::string expected = ReadoutText(ReadChart(*view.LastChart(), doc, resting), doc);
    EXPECT_NE(expected.rfind("t = 31.", 0), 0u) << expected;
    EXPECT_EQ(Readout(), expected);
    view.OnMouseLeave();
    EXPECT_EQ(Readout(), "");
    Paint();
    EXPECT_FALSE(AnyLineContains(surface.Log(), "0x0000FF"));
}

}  // namespace
