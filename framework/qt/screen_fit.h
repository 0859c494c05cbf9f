#pragma once
// A top-level window held to the screen it is on: resized no larger than
// the screen's available area (the frame the window system gives it
// included) and moved where it would reach past that area.

#include <QSize>

class QWidget;

void ResizeWithinScreen(QWidget& window, QSize size);
