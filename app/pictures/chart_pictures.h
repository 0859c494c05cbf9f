#pragma once
// A chart as a picture, as its window shows it (for a measurement window:
// zoom, time labels, summary line): written to a PNG, SVG or PDF file, put
// on the clipboard, printed, or shown as a preview of its printout.

#include <functional>
#include <string>

#include "framework/types.h"

class CDC;
class CWQDView;
class QDateTime;
class QPrinter;
class QWidget;

// A chart to take as a picture: its size in its window, and its drawing into
// a rectangle of any size.
struct ChartPicture {
    CSize size;
    std::function<void(CDC* pDC, const CRect& rect)> draw;
};

// The chart of a measurement window.
ChartPicture PictureOf(const CWQDView& view);

// Asks for a file name (its type chosen by the filter or typed), then for
// the size (default: the window's chart) and the resolution, and writes the
// picture; failures are shown.
void ExportChartPicture(const ChartPicture& picture, const std::string& documentTitle,
                        QWidget* parent);

// Puts the chart, at the window's size, on the clipboard as an image and as
// SVG (image/svg+xml).
void CopyChartPicture(const ChartPicture& picture, QWidget* window);

// The print dialog, then the printout; or its preview. Landscape unless the
// user chooses otherwise.
void PrintChart(const ChartPicture& picture, const std::string& documentTitle, bool preview,
                QWidget* parent);

// The header line of a printout: "WQD1   2024-06-01 14:03".
std::string PrintHeader(const std::string& documentTitle, const QDateTime& when);

// Draws a printout on printer's page: the header line, the chart below it.
// False when the printer cannot be drawn on.
bool PaintPrintout(QPrinter& printer, const std::string& header, const ChartPicture& picture);
