#pragma once
// The size and resolution of a picture of a chart, asked before it is
// written: width and height in pixels of a common screen (96 per inch), and
// 300 dots per inch instead of 96 where the format has a resolution.

#include <optional>

#include "framework/qt/painter_file.h"
#include "framework/types.h"

class QWidget;

struct PictureOptions {
    CSize size;
    int dpi = kScreenDpi;
};

// Dots per inch of a picture for print.
constexpr int kPrintDpi = 300;
// The largest width and height a picture may have.
constexpr int kMaxPictureSide = 8192;

// Shows the dialog with defaultSize; the 300 dpi choice is offered only when
// withResolution is set. Nothing when the user cancelled.
std::optional<PictureOptions> AskPictureOptions(QWidget* parent, CSize defaultSize,
                                                bool withResolution);
