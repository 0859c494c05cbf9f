/*
 * Turns a ChartPicture into a file, clipboard data or a printed page by running its draw function
 * at the size the target needs. Export and copy first render to bytes through RenderDrawing, so a
 * failed rendering leaves the file and the clipboard as they were. Printing and preview share
 * PaintPrintout, which draws straight onto the printer's page.
 */
#include "app/pictures/chart_pictures.h"

#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <cmath>
#include <functional>

#include "app/pictures/picture_options_dialog.h"
#include "framework/atomic_file.h"
#include "framework/host.h"
#include "framework/message_text.h"
#include "framework/qt/painter_dc.h"
#include "framework/qt/painter_file.h"
#include "view/wqdview.h"

namespace {

constexpr const char* kPictureFilter =
    "PNG images (*.png)|*.png|SVG drawings (*.svg)|*.svg|PDF documents (*.pdf)|*.pdf||";
constexpr const char* kSvgMimeType = "image/svg+xml";

// The function returned keeps a reference to picture and a copy of size, so it must not outlive
// picture; the callers use it within a single RenderDrawing call.
std::function<void(CDC&)> ChartDrawing(const ChartPicture& picture, CSize size) {
    return [&picture, size](CDC& dc) { picture.draw(&dc, CRect{0, 0, size.cx, size.cy}); };
}

void ShowCannotSave(const std::string& path, const std::string& cause) {
    AfxMessageBox("Cannot save file " + FileNameInMessage(path) + ": " + cause + ".");
}

}  // namespace

// The size is read now, but drawing goes back to the view each time, so the view must outlive the
// picture.
ChartPicture PictureOf(const CWQDView& view) {
    return {view.ChartPictureSize(),
            [&view](CDC* pDC, const CRect& rect) { view.DrawChartPicture(pDC, rect); }};
}

void ExportChartPicture(const ChartPicture& picture, const std::string& documentTitle,
                        QWidget* parent) {
    FileDialogRequest request;
    request.bOpenFileDialog = false;
    request.defaultExt = "png";
    // completeBaseName drops the folder and only the last suffix: "run.2.wqd" suggests
    // "run.2.png".
    request.fileName =
        QFileInfo(QString::fromStdString(documentTitle)).completeBaseName().toStdString() + ".png";
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.filter = kPictureFilter;
    request.extensionFromFilter = true;
    const std::optional<std::string> path = AfxHost().RunFileDialog(request);
    if (!path) {
        return;
    }
    // The path decides the format, and a name that gives none is refused before the options are
    // asked for.
    const std::optional<PictureFormat> format = PictureFormatOf(*path);
    if (!format) {
        ShowCannotSave(*path, "a picture's name ends in .png, .svg or .pdf");
        return;
    }
    const std::optional<PictureOptions> options =
        AskPictureOptions(parent, picture.size, *format != PictureFormat::Svg);
    if (!options) {
        return;
    }
    std::string bytes;
    std::string error;
    if (!RenderDrawing(*format, options->size, options->dpi, ChartDrawing(picture, options->size),
                       &bytes, &error)) {
        ShowCannotSave(*path, error);
        return;
    }
    // An empty result means success; otherwise it is the message to show.
    const std::string failure = ReplaceFileAtomically(*path, bytes);
    if (!failure.empty()) {
        AfxMessageBox(failure);
    }
}

// With a device pixel ratio of 1.5 the PNG is rendered at 96 * 1.5 = 144 dpi, while the SVG stays
// at kScreenDpi. Both must succeed before the clipboard is touched.
void CopyChartPicture(const ChartPicture& picture, QWidget* window) {
    const CSize size = picture.size;
    // As many pixels as the screen shows the chart with.
    const int dpi = static_cast<int>(std::lround(kScreenDpi * window->devicePixelRatioF()));
    std::string png;
    std::string svg;
    std::string error;
    if (!RenderDrawing(PictureFormat::Png, size, dpi, ChartDrawing(picture, size), &png, &error) ||
        !RenderDrawing(PictureFormat::Svg, size, kScreenDpi, ChartDrawing(picture, size), &svg,
                       &error)) {
        AfxMessageBox("Cannot copy the picture: " + error + ".");
        return;
    }
    // Not deleted here, because the clipboard takes ownership in setMimeData.
    auto* data = new QMimeData;
    data->setImageData(
        QImage::fromData(QByteArray(png.data(), static_cast<qsizetype>(png.size())), "PNG"));
    data->setData(QString::fromLatin1(kSvgMimeType),
                  QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

std::string PrintHeader(const std::string& documentTitle, const QDateTime& when) {
    return documentTitle + "   " + when.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

bool PaintPrintout(QPrinter& printer, const std::string& header, const ChartPicture& picture) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // Units of 1/96 inch, as on the screen.
    const double scale = static_cast<double>(printer.resolution()) / kScreenDpi;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    painter.scale(scale, scale);
    // The page is measured in device pixels, but drawing now happens in scaled units: at 1200 dpi
    // the scale is 12.5, so a page 12500 pixels wide is 1000 units wide.
    const CSize size{static_cast<int>(page.width() / scale),
                     static_cast<int>(page.height() / scale)};
    CPainterDC dc(painter, size);
    const int headerHeight = dc.DrawText(header, CRect{0, 0, size.cx, size.cy}, DT_LEFT | DT_TOP);
    // The chart starts one and a half header heights down, which leaves a gap of half a height: a
    // header 20 units high puts its top at 30.
    picture.draw(&dc, CRect{0, headerHeight * 3 / 2, size.cx, size.cy});
    return painter.end();
}

void PrintChart(const ChartPicture& picture, const std::string& documentTitle, bool preview,
                QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QString::fromStdString(documentTitle));
    // Made once, so that each repaint of the preview carries the same time.
    const std::string header = PrintHeader(documentTitle, QDateTime::currentDateTime());
    const auto paint = [&](QPrinter* target) {
        if (!PaintPrintout(*target, header, picture)) {
            AfxMessageBox("Cannot print: the printer did not take the page.");
        }
    };
    if (preview) {
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setObjectName(QStringLiteral("printPreview"));
        // The preview asks for the page whenever it needs it, also when the user prints from it,
        // so paint is not called directly on this path.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, paint);
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() == QDialog::Accepted) {
        paint(&printer);
    }
}
