// The QPainter surface keeps the drawing conventions the chart relies on.

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "framework/qt/painter_dc.h"
#include "framework/qt/painter_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Draws small scenes through the `CDC` interface onto in-memory images, then judges them by single
// pixels, by the bounding box of the ink and by ink counts. One `QGuiApplication`, made before the
// first test and dropped after the last, serves every test, since Qt needs it for fonts. Most
// tests draw through a `Canvas` and then call `Image()`, which ends the painting, so `Dc()` must
// not be used after it. The last tests go through the functions that render a drawing to a file or
// to bytes.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A platform chosen by the caller is kept; otherwise the tests run without a display. The
        // variable must be set before the application is constructed, which is when Qt reads it.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    // Qt keeps references to `argc` and `argv` for the application's whole life, so they are
    // members, declared ahead of `m_app` to be destroyed after it.
    int m_argc = 1;
    char m_name[16] = "painter_dc";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};
// Runs during static initialisation, before the tests start. googletest takes ownership of the
// environment and deletes it.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr QRgb kWhite = 0xFFFFFFFF;

// A white image with a surface on it; drawing ends when Image() is called.
class Canvas {
public:
    explicit Canvas(int width = 200, int height = 200, QRgb background = kWhite)
        : m_image(width, height, QImage::Format_RGB32) {
        // A new `QImage` holds uninitialised pixels, so it is filled before anything is drawn.
        m_image.fill(background);
        m_painter = std::make_unique<QPainter>(&m_image);
        m_dc = std::make_unique<CPainterDC>(*m_painter, CSize{width, height});
    }
    CDC& Dc() { return *m_dc; }
    const QImage& Image() {
        // The surface goes before the painter it draws with, and the painter's end completes the
        // image. A second call finds both pointers empty and just returns the image.
        m_dc.reset();
        m_painter.reset();
        return m_image;
    }

private:
    // Members are destroyed in reverse order, so even without a call to `Image()` the painter ends
    // before its image goes.
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<CPainterDC> m_dc;
};

// Bounding box of the pixels within area that differ from background.
QRect InkBox(const QImage& image, const QRect& area, QRgb background = kWhite) {
    // Starts as a null rectangle, which a union ignores; an area without ink therefore gives a box
    // of width and height 0. `bottom()` and `right()` are the last pixels inside, hence the `<=`
    // in the loops.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != background) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

int InkIn(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixel(x, y) != kWhite;
        }
    }
    return count;
}

TEST(PainterDcTest, LinesLeaveOutTheirEndPoint) {
    Canvas canvas;
    canvas.Dc().MoveTo(2, 5);
    // Covers x 2 to 9; the diagonal below likewise stops at (7, 13).
    canvas.Dc().LineTo(10, 5);
    canvas.Dc().MoveTo(2, 8);
    canvas.Dc().LineTo(8, 14);
    const CPoint points[] = {{20, 20}, {30, 20}, {30, 25}};
    canvas.Dc().Polyline(points, 3);
    const QImage& image = canvas.Image();
    EXPECT_EQ(image.pixel(2, 5), 0xFF000000);
    EXPECT_EQ(image.pixel(9, 5), 0xFF000000);
    EXPECT_EQ(image.pixel(10, 5), kWhite);
    EXPECT_EQ(image.pixel(7, 13), 0xFF000000);
    EXPECT_EQ(image.pixel(8, 14), kWhite);
    EXPECT_EQ(image.pixel(30, 20), 0xFF000000);  // a joint is drawn
    EXPECT_EQ(image.pixel(30, 24), 0xFF000000);
    EXPECT_EQ(image.pixel(30, 25), kWhite);  // the last point is not
}

TEST(PainterDcTest, RectanglesLeaveOutRightAndBottomEdgesInEitherOrder) {
    Canvas canvas;
    // Colours here are 0x00BBGGRR, while the pixels read back are 0xAARRGGBB.
    CBrush red(0x0000FF);
    canvas.Dc().SelectObject(&red);
    // Covers x 2 to 7 and y 2 to 5, a box of 6 x 4 with its outline included.
    canvas.Dc().Rectangle(2, 2, 8, 6);
    canvas.Dc().Rectangle(28, 16, 22, 12);  // corners given the other way round
    canvas.Dc().Ellipse(40, 40, 51, 51);
    const QImage& image = canvas.Image();
    EXPECT_EQ(InkBox(image, QRect(0, 0, 20, 10)), QRect(2, 2, 6, 4));
    EXPECT_EQ(image.pixel(2, 2), 0xFF000000);  // outlined with the pen
    EXPECT_EQ(image.pixel(4, 3), 0xFFFF0000);  // 0x0000FF is red
    EXPECT_EQ(InkBox(image, QRect(20, 10, 10, 10)), QRect(22, 12, 6, 4));
    EXPECT_EQ(InkBox(image, QRect(35, 35, 30, 30)), QRect(40, 40, 11, 11));
}

TEST(PainterDcTest, TextStartsAtItsTopLeftAndTurnsUpwardsWithEscapement) {
    Canvas canvas;
    canvas.Dc().SetBkMode(TRANSPARENT);
    CFont font;
    LOGFONT logFont;
    logFont.lfHeight = 20;
    logFont.lfFaceName = "Swiss";
    font.CreateFontIndirect(&logFont);
    canvas.Dc().SelectObject(&font);
    // The W carries far more ink than the dots, so the heavier end of the text shows in which
    // direction it runs.
    const CSize extent = canvas.Dc().GetTextExtent("W.....");
    canvas.Dc().TextOut(20, 10, "W.....");

    CFont upward;
    // Escapement counts tenths of a degree: 900 is a quarter turn.
    logFont.lfEscapement = 900;
    upward.CreateFontIndirect(&logFont);
    canvas.Dc().SelectObject(&upward);
    canvas.Dc().TextOut(100, 190, "W.....");
    const QImage& image = canvas.Image();

    const QRect flat = InkBox(image, QRect(0, 0, 200, 60));
    EXPECT_GE(flat.left(), 20);
    EXPECT_GE(flat.top(), 10);
    EXPECT_LE(flat.right(), 20 + extent.cx);
    EXPECT_LE(flat.bottom(), 10 + extent.cy);
    EXPECT_GT(flat.width(), flat.height());

    // Turned counter-clockwise around (100, 190): the text rises from there,
    // its top towards the left, so its ink is right of x 100 and above y 190,
    // with the W at the bottom.
    const QRect turned = InkBox(image, QRect(60, 60, 140, 140));
    EXPECT_GE(turned.left(), 100);
    // The quarter turn swaps the extents: the text's height now bounds the width of the ink, and
    // its width the height.
    EXPECT_LE(turned.right(), 100 + extent.cy);
    EXPECT_LE(turned.bottom(), 190);
    EXPECT_GE(turned.top(), 190 - extent.cx);
    EXPECT_GT(turned.height(), turned.width());
    const int quarter = turned.height() / 4;
    EXPECT_GT(
        InkIn(image, QRect(turned.left(), turned.bottom() - quarter, turned.width(), quarter)),
        InkIn(image, QRect(turned.left(), turned.top(), turned.width(), quarter)));
}

TEST(PainterDcTest, TextBackgroundIsFilledOnlyWhenOpaque) {
    constexpr QRgb kBlue = 0xFF0000FF;
    Canvas canvas(200, 100, kBlue);
    canvas.Dc().SetTextColor(0x000000);
    canvas.Dc().SetBkColor(0xFFFFFF);
    canvas.Dc().SetBkMode(TRANSPARENT);
    canvas.Dc().TextOut(10, 10, "Amplitude");
    canvas.Dc().SetBkMode(OPAQUE);
    canvas.Dc().TextOut(10, 60, "Amplitude");
    const QImage& image = canvas.Image();
    // Each text lies in its own half of the image, split at y 50. On the blue ground, white can
    // come only from a filled text background.
    int whiteTop = 0;
    int whiteBottom = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            (y < 50 ? whiteTop : whiteBottom) += image.pixel(x, y) == kWhite;
        }
    }
    EXPECT_EQ(whiteTop, 0);
    EXPECT_GT(whiteBottom, 100);
}

TEST(PainterDcTest, DottedPensLeaveGapsAndClippingHoldsDrawingIn) {
    Canvas canvas;
    CPen dotted(PS_DOT, 1, 0);
    canvas.Dc().SelectObject(&dotted);
    canvas.Dc().MoveTo(0, 5);
    canvas.Dc().LineTo(100, 5);
    // Selected after the dotted line is drawn: that line, at y 5, lies outside the region and
    // would be clipped away.
    CRgn region;
    region.CreateRectRgn(0, 50, 50, 100);
    canvas.Dc().SelectClipRgn(&region);
    CPen solid(PS_SOLID, 1, 0);
    canvas.Dc().SelectObject(&solid);
    canvas.Dc().MoveTo(0, 70);
    canvas.Dc().LineTo(100, 70);
    const QImage& image = canvas.Image();
    const int dots = InkIn(image, QRect(0, 5, 100, 1));
    // Loose bounds: they tell a dotted line from a solid or an absent one without fixing the
    // pattern.
    EXPECT_GT(dots, 10);
    EXPECT_LT(dots, 90);
    // The line runs to x 100 but ink ends at x 49, as the region leaves out its right edge.
    EXPECT_EQ(InkBox(image, QRect(0, 60, 200, 20)), QRect(0, 70, 50, 1));
}

TEST(PainterDcTest, AtAPixelRatioLinesShapesAndTextGrowWithIt) {
    // The same drawing of 100 x 60 units on images of 1, 1.5 and 2 pixels a unit.
    const auto draw = [](CDC& dc) {
        dc.MoveTo(10, 10);
        dc.LineTo(90, 10);             // a line of width 1
        dc.Rectangle(10, 20, 13, 23);  // a square marker of 3 units
        dc.TextOut(10, 30, "8888");
    };
    struct Case {
        double ratio;
        int lineWidth;   // device pixels across the line
        int squareSide;  // device pixels of the marker
    };
    // At 1.5 the line's 1.5 pixels become 2; the marker's 4.5 are given as 4, with one pixel of
    // tolerance below.
    const Case cases[] = {{1.0, 1, 3}, {1.5, 2, 4}, {2.0, 2, 6}};
    int textWidthAtOne = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        QImage image(static_cast<int>(100 * c.ratio), static_cast<int>(60 * c.ratio),
                     QImage::Format_RGB32);
        // Set before the painter opens, so that the drawing's units are scaled to device pixels.
        image.setDevicePixelRatio(c.ratio);
        image.fill(kWhite);
        {
            // The block ends the painting before the pixels are read.
            QPainter painter(&image);
            CPainterDC dc(painter, CSize{100, 60});
            draw(dc);
        }
        const auto at = [&](int units) { return static_cast<int>(units * c.ratio); };
        // One column through the line, down to just above the marker: at 1.5, x 75 and y 0 to 26.
        EXPECT_EQ(InkBox(image, QRect(at(50), 0, 1, at(18))).height(), c.lineWidth);
        const QRect square = InkBox(image, QRect(0, at(18), at(20), at(8)));
        EXPECT_NEAR(square.width(), c.squareSide, 1);
        EXPECT_NEAR(square.height(), c.squareSide, 1);
        const int textWidth = InkBox(image, QRect(0, at(29), image.width(), at(30))).width();
        // Ratio 1 must stay the first case, because the others are measured against its text
        // width.
        if (c.ratio == 1.0) {
            textWidthAtOne = textWidth;
        } else {
            // Glyph widths need not scale exactly, so two units of difference are allowed, 3
            // pixels at 1.5.
            EXPECT_NEAR(textWidth, textWidthAtOne * c.ratio, 2 * c.ratio);
        }
    }
}

TEST(PainterDcTest, SavesPngAndCleanSvg) {
    TempDir dir;
    const auto draw = [](CDC& dc) {
        dc.MoveTo(10, 10);
        dc.LineTo(90, 40);
        dc.TextOut(10, 50, "0.2");
    };
    const std::string png = dir / "chart.png";
    // The upper-case extension checks that the format is recognised whatever its case.
    const std::string svg = dir / "chart.SVG";
    std::string error;
    ASSERT_TRUE(SaveDrawing(png, CSize{120, 80}, draw, &error)) << error;
    ASSERT_TRUE(SaveDrawing(svg, CSize{120, 80}, draw, &error)) << error;

    QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.size(), QSize(120, 80));
    EXPECT_EQ(image.pixel(0, 0), kWhite);
    EXPECT_EQ(image.pixel(10, 10), 0xFF000000);

    QFile file(QString::fromStdString(svg));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Text must stay text in the SVG, neither turned into outlines nor embedded as a picture.
    EXPECT_TRUE(text.contains("<text")) << text.toStdString();
    EXPECT_TRUE(text.contains(">0.2</text>"));
    EXPECT_FALSE(text.contains("<image"));

    EXPECT_FALSE(SaveDrawing(dir / "chart.bmp", CSize{10, 10}, draw, &error));
    EXPECT_NE(error.find("chart.bmp"), std::string::npos);
    EXPECT_FALSE(SaveDrawing(png, CSize{0, 10}, draw, &error));
    EXPECT_FALSE(SaveDrawing("/nonexistent-dir/x.png", CSize{10, 10}, draw, &error));
}

// A PNG of more than 100 megapixels is refused before anything is drawn or
// allocated; the same size as a vector drawing is made.
TEST(PainterDcTest, PngOfTooManyPixelsIsRefused) {
    int draws = 0;
    const auto draw = [&draws](CDC&) { ++draws; };
    std::string bytes;
    std::string error;
    // 8192 units at 1200 dpi, against 96 for the screen, give 8192 x 12.5 = 102400 pixels a side.
    EXPECT_FALSE(RenderDrawing(PictureFormat::Png, CSize{8192, 8192}, 1200, draw, &bytes, &error));
    EXPECT_EQ(error, "a picture of 102400 x 102400 pixels is too large (at most 100 megapixels)");
    // Just over the limit at screen resolution: 10001 x 10000 is 100,010,000 pixels.
    EXPECT_FALSE(
        RenderDrawing(PictureFormat::Png, CSize{10001, 10000}, kScreenDpi, draw, &bytes, &error));
    EXPECT_EQ(draws, 0);
    // A vector drawing has no pixel buffer to allocate, so the size refused above passes and the
    // callback runs for the first time.
    EXPECT_TRUE(RenderDrawing(PictureFormat::Svg, CSize{8192, 8192}, 1200, draw, &bytes, &error))
        << error;
    EXPECT_EQ(draws, 1);
}

}  // namespace
