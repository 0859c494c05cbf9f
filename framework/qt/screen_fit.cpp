/*
 * Resizes a window so that it fits, frame included, into the usable area of its screen, then moves
 * it only if an edge still lies outside.
 */
#include "framework/qt/screen_fit.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

void ResizeWithinScreen(QWidget& window, QSize size) {
    const QScreen* screen = window.screen();
    if (!screen) {
        window.resize(size);
        return;
    }
    const QRect area = screen->availableGeometry();
    // The frame is known once the window system has shown the window.
    const QSize frame = window.frameGeometry().size() - window.size();
    window.resize(size.boundedTo(area.size() - frame));
    const QRect framed = window.frameGeometry();
    // The inner max keeps clamp's upper bound from falling below its lower one; a window too wide
    // for the area starts at its left edge.
    const int left = std::clamp(framed.x(), area.left(),
                                std::max(area.left(), area.right() + 1 - framed.width()));
    const int top = std::clamp(framed.y(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - framed.height()));
    if (left != framed.x() || top != framed.y()) {
        window.move(left, top);
    }
}
