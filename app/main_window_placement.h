#pragma once
// Where the main window opens: the size, position and maximised state the
// user last gave it, kept in the profile in a section of its own and held to
// the screens present; at the first start, maximised over a normal size that
// holds one measurement window whole, for when maximising is not honoured.

#include <QRect>
#include <optional>
#include <vector>

class IProfileStore;

struct MainWindowPlacement {
    QRect normal;  // the window's geometry when neither maximised nor minimised
    bool maximized = true;
};

// The placement the profile keeps; nothing when it keeps none, or one
// without area.
std::optional<MainWindowPlacement> ReadPlacement(IProfileStore& profile);
void WritePlacement(IProfileStore& profile, const MainWindowPlacement& placement);

// rect moved, and shrunk where it is larger, onto the available area it
// overlaps most (the first one when it overlaps none). Unchanged without areas.
QRect ClampToScreens(const QRect& rect, const std::vector<QRect>& availableAreas);

// A rect of size, held to available, centred on it.
QRect CentredIn(const QRect& available, const QSize& size);
