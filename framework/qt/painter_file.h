#pragma once
// Drawing into a picture through the QPainter surface: a PNG image, an SVG
// drawing or a one-page PDF. The header needs no Qt, so that Qt-free code
// (wqdtool's commands) can call it.
//
// Without a Qt GUI application object one is made for the call, on the
// "offscreen" platform unless QT_QPA_PLATFORM names another.

#include <functional>
#include <optional>
#include <string>

#include "framework/dc.h"

enum class PictureFormat { Png, Svg, Pdf };

// Units per inch of a drawing: a pixel of a common screen.
constexpr int kScreenDpi = 96;

// The most pixels a PNG picture may have (about 400 MB of image in memory).
constexpr long long kMaxPicturePixels = 100'000'000;

// The format that a file name's extension asks for (".png", ".svg", ".pdf",
// either case), or nothing.
std::optional<PictureFormat> PictureFormatOf(const std::string& path);

// Runs draw on a surface of size units whose background is filled white and
// returns the picture's bytes in *bytes:
// - PNG: size × dpi / 96 pixels, the drawing scaled with them (lines,
//   markers and text grow alike), the resolution noted in the image;
// - SVG: size units at 96 per inch; dpi has no effect;
// - PDF: one page of size units at 96 per inch, lines and text as vectors,
//   positions at dpi dots per inch.
// False with a message in *error when the size or dpi is not positive, a
// PNG would have more than kMaxPicturePixels, or the picture cannot be made.
bool RenderDrawing(PictureFormat format, CSize size, int dpi, const std::function<void(CDC&)>& draw,
                   std::string* bytes, std::string* error);

// RenderDrawing in the format of path's extension, written to path: the file
// is replaced at once when the picture is complete, and left as it was on
// any failure. False with a message in *error when the extension is none of
// the three, or rendering or writing fails.
bool SaveDrawing(const std::string& path, CSize size, const std::function<void(CDC&)>& draw,
                 std::string* error, int dpi = kScreenDpi);
