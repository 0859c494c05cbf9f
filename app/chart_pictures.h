#pragma once
// The chart of a measurement window as a picture, as the window shows it
// (zoom, time labels, summary line): written to a PNG, SVG or PDF file, put
// on the clipboard, printed, or shown as a preview of its printout.

#include <string>

class CWQDView;
class QDateTime;
class QPrinter;
class QWidget;

// Asks for a file name, then for the size (default: the window's chart) and
// the resolution, and writes the picture; failures are shown.
void ExportChartPicture(const CWQDView& view, const std::string& documentTitle, QWidget* parent);

// Puts the chart, at the window's size, on the clipboard as an image and as
// SVG (image/svg+xml).
void CopyChartPicture(const CWQDView& view, QWidget* window);

// The print dialog, then the printout; or its preview. Landscape unless the
// user chooses otherwise.
void PrintChart(const CWQDView& view, const std::string& documentTitle, bool preview,
                QWidget* parent);

// The header line of a printout: "WQD1   2024-06-01 14:03".
std::string PrintHeader(const std::string& documentTitle, const QDateTime& when);

// Draws a printout on printer's page: the header line, the chart below it.
// False when the printer cannot be drawn on.
bool PaintPrintout(QPrinter& printer, const std::string& header, const CWQDView& view);
