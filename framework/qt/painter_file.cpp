/*
 * Renders a drawing callback into PNG, SVG or PDF bytes and can store them under a path.
 * RenderDrawing checks the sizes, makes sure of a GUI application object and lets one renderer
 * write into a memory buffer; SaveDrawing picks the format from the path and replaces the file
 * only after rendering succeeded. Each renderer sets its painter to units of 1/96 inch, so the
 * same callback serves all three formats. Errors travel as false plus a message, through Fail.
 */
#include "framework/qt/painter_file.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QSvgGenerator>
#include <cmath>
#include <memory>
#include <string>

#include "framework/atomic_file.h"
#include "framework/message_text.h"
#include "framework/qt/painter_dc.h"

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kInchesPerMetre = 1 / 0.0254;

// Text needs a GUI application object; makes one when there is none.
class GuiApplicationScope {
public:
    // An application object that exists is kept, even one without a GUI; HasGui then reports false
    // and RenderDrawing gives up with a message.
    GuiApplicationScope() {
        if (QCoreApplication::instance() != nullptr) {
            return;
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    bool HasGui() const { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

private:
    // QGuiApplication keeps references to argc and argv, so they are members declared before m_app
    // and outlive it.
    int m_argc = 1;
    char m_name[8] = "wqdtool";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

// Draws on painter, whose coordinates have been scaled to units of the drawing.
void DrawWith(QPainter& painter, CSize size, const std::function<void(CDC&)>& draw) {
    painter.fillRect(0, 0, size.cx, size.cy, Qt::white);
    CPainterDC dc(painter, size);
    draw(dc);
}

// error may be null; the fixed result lets callers fail in a single return statement.
bool Fail(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// The pixels of a PNG of size units at dpi.
struct PixelSize {
    long long width;
    long long height;
};
// Shared by the size check and RenderPng, so that both see the same numbers: 800 x 600 units at
// 192 dpi have the ratio 2 and give 1600 x 1200 pixels.
PixelSize PngPixels(CSize size, int dpi) {
    const double ratio = static_cast<double>(dpi) / kScreenDpi;
    return {std::llround(size.cx * ratio), std::llround(size.cy * ratio)};
}

bool RenderPng(CSize size, int dpi, const std::function<void(CDC&)>& draw, QBuffer& out) {
    const double ratio = static_cast<double>(dpi) / kScreenDpi;
    const PixelSize pixels = PngPixels(size, dpi);
    QImage image(static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                 QImage::Format_RGB32);
    if (image.isNull()) {
        return false;
    }
    // With the ratio set, the painter works in units of the drawing and maps them to pixels
    // itself, so no scale call is needed here as in RenderPdf.
    image.setDevicePixelRatio(ratio);
    // PNG stores its resolution per metre: 96 dpi is 96 / 0.0254 = 3779.5, rounded to 3780.
    const int dotsPerMetre = static_cast<int>(std::lround(dpi * kInchesPerMetre));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    {
        // The painter must be gone before the image is saved, hence the inner block.
        QPainter painter(&image);
        DrawWith(painter, size, draw);
    }
    return image.save(&out, "PNG");
}

void RenderSvg(CSize size, const std::function<void(CDC&)>& draw, QBuffer& out) {
    QSvgGenerator generator;
    generator.setOutputDevice(&out);
    generator.setSize(QSize(size.cx, size.cy));
    generator.setViewBox(QRect(0, 0, size.cx, size.cy));
    generator.setResolution(kScreenDpi);  // one unit per pixel of a common screen
    generator.setTitle(QStringLiteral("WQD"));
    generator.setDescription(QStringLiteral("Measurement drawn by WQD"));
    // Declared after the generator, so it is destroyed first and completes the SVG in out before
    // the caller reads the buffer.
    QPainter painter(&generator);
    DrawWith(painter, size, draw);
}

bool RenderPdf(CSize size, int dpi, const std::function<void(CDC&)>& draw, QBuffer& out) {
    QPdfWriter writer(&out);
    writer.setTitle(QStringLiteral("WQD"));
    writer.setCreator(QStringLiteral("WQD"));
    writer.setResolution(dpi);
    // 72 / 96 = 0.75 points per unit: a drawing 800 units wide gets a page 600 points wide.
    const double pointsPerUnit = kPointsPerInch / kScreenDpi;
    writer.setPageSize(
        QPageSize(QSizeF(size.cx * pointsPerUnit, size.cy * pointsPerUnit), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    // The writer counts in dots, the callback in units: at 300 dpi one unit is 3.125 dots.
    const double dotsPerUnit = static_cast<double>(dpi) / kScreenDpi;
    painter.scale(dotsPerUnit, dotsPerUnit);
    DrawWith(painter, size, draw);
    return painter.end();
}

}  // namespace

std::optional<PictureFormat> PictureFormatOf(const std::string& path) {
    const QString name = QString::fromStdString(path);
    if (name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        return PictureFormat::Png;
    }
    if (name.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        return PictureFormat::Svg;
    }
    if (name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        return PictureFormat::Pdf;
    }
    return std::nullopt;
}

bool RenderDrawing(PictureFormat format, CSize size, int dpi, const std::function<void(CDC&)>& draw,
                   std::string* bytes, std::string* error) {
    if (size.cx <= 0 || size.cy <= 0) {
        return Fail(error, "image size must be positive");
    }
    if (dpi <= 0) {
        return Fail(error, "the resolution must be positive");
    }
    if (format == PictureFormat::Png) {
        // Refused before anything is allocated.
        const PixelSize pixels = PngPixels(size, dpi);
        // The limit itself passes: 10000 x 10000 pixels are exactly 100 000 000.
        if (pixels.width * pixels.height > kMaxPicturePixels) {
            return Fail(error, "a picture of " + std::to_string(pixels.width) + " x " +
                                   std::to_string(pixels.height) +
                                   " pixels is too large (at most 100 megapixels)");
        }
    }
    GuiApplicationScope app;
    if (!app.HasGui()) {
        return Fail(error, "drawing text needs a GUI application object");
    }
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    bool made = true;
    switch (format) {
        case PictureFormat::Png:
            made = RenderPng(size, dpi, draw, out);
            break;
        case PictureFormat::Svg:
            RenderSvg(size, draw, out);
            break;
        case PictureFormat::Pdf:
            made = RenderPdf(size, dpi, draw, out);
            break;
    }
    // RenderSvg reports no status, so an empty buffer is the sign of its failure.
    if (!made || data.isEmpty()) {
        return Fail(error, format == PictureFormat::Png ? "image too large"
                                                        : "the picture could not be made");
    }
    // The caller's string is touched on success alone; bytes must not be null, unlike error.
    bytes->assign(data.constData(), static_cast<size_t>(data.size()));
    return true;
}

bool SaveDrawing(const std::string& path, CSize size, const std::function<void(CDC&)>& draw,
                 std::string* error, int dpi) {
    const std::optional<PictureFormat> format = PictureFormatOf(path);
    if (!format) {
        return Fail(error, "unknown image type of '" + FileNameInMessage(path) +
                               "' (use .png, .svg or .pdf)");
    }
    std::string bytes;
    if (!RenderDrawing(*format, size, dpi, draw, &bytes, error)) {
        return false;
    }
    const std::string failure = ReplaceFileAtomically(path, bytes);
    if (!failure.empty()) {
        return Fail(error, failure);
    }
    return true;
}
