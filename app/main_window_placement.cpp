/*
 * Keeps the main window's geometry as five integers in one profile section and fits rectangles to
 * screens. ReadPlacement returns a stored rect as it stands, so it has to go through
 * ClampToScreens before use, as the frame does at start.
 */
#include "app/main_window_placement.h"

#include <algorithm>

#include "framework/profile.h"

namespace {

constexpr const char* kSection = "MainWindow";
constexpr const char* kLeft = "Left";
constexpr const char* kTop = "Top";
constexpr const char* kWidth = "Width";
constexpr const char* kHeight = "Height";
constexpr const char* kMaximized = "Maximized";

long long OverlapArea(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}

}  // namespace

std::optional<MainWindowPlacement> ReadPlacement(IProfileStore& profile) {
    const int width = profile.GetProfileInt(kSection, kWidth, 0);
    const int height = profile.GetProfileInt(kSection, kHeight, 0);
    // Zero is also the default for a missing key, so a first start and a stored size without area
    // both end here.
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return MainWindowPlacement{QRect(profile.GetProfileInt(kSection, kLeft, 0),
                                     profile.GetProfileInt(kSection, kTop, 0), width, height),
                               profile.GetProfileInt(kSection, kMaximized, 1) != 0};
}

void WritePlacement(IProfileStore& profile, const MainWindowPlacement& placement) {
    ProfileWriteGroup group(profile);
    profile.WriteProfileInt(kSection, kLeft, placement.normal.x());
    profile.WriteProfileInt(kSection, kTop, placement.normal.y());
    profile.WriteProfileInt(kSection, kWidth, placement.normal.width());
    profile.WriteProfileInt(kSection, kHeight, placement.normal.height());
    profile.WriteProfileInt(kSection, kMaximized, placement.maximized ? 1 : 0);
}

QRect ClampToScreens(const QRect& rect, const std::vector<QRect>& availableAreas) {
    if (availableAreas.empty()) {
        return rect;
    }
    const QRect& area = *std::max_element(availableAreas.begin(), availableAreas.end(),
                                          [&rect](const QRect& a, const QRect& b) {
                                              // max_element returns the first of equal areas, so a
                                              // rect that overlaps nothing lands on the first one.
                                              return OverlapArea(rect, a) < OverlapArea(rect, b);
                                          });
    const QSize size = rect.size().boundedTo(area.size());
    // The size is cut to the area first, which keeps the upper bound from falling below the lower
    // one, as std::clamp requires. In an area from 0, 1920 wide, a rect 800 wide at x 1500 moves
    // to 1120.
    const int left = std::clamp(rect.x(), area.left(), area.left() + area.width() - size.width());
    const int top = std::clamp(rect.y(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(left, top), size};
}

QRect CentredIn(const QRect& available, const QSize& size) {
    // Cutting the size first keeps both offsets from going negative: 600 wide in 1000 starts 200
    // in.
    const QSize held = size.boundedTo(available.size());
    return {available.topLeft() + QPoint((available.width() - held.width()) / 2,
                                         (available.height() - held.height()) / 2),
            held};
}
