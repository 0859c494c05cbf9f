#pragma once
// Drawing into an image file through the QPainter surface. The header needs
// no Qt, so that Qt-free code (wqdtool's commands) can call it.

#include <functional>
#include <string>

#include "framework/dc.h"

// Runs draw on a surface of size device units whose background is filled
// white, and writes the result to path: a PNG image when the name ends in
// ".png", an SVG drawing when it ends in ".svg" (either case). The picture
// is made in memory and the file replaced with it at once
// (ReplaceFileAtomically). Without a Qt GUI application
// object one is made for the call, on the "offscreen" platform unless
// QT_QPA_PLATFORM names another. Returns false with a message in *error when
// the size is not positive, the extension is neither, or writing fails.
bool SaveDrawing(const std::string& path, CSize size, const std::function<void(CDC&)>& draw,
                 std::string* error);
