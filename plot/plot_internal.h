#pragma once
// Helpers shared by the parts of the plot: device conversion, tick walks,
// temporary selection of drawing objects.

#include <cmath>
#include <memory>

#include "plot/plot.h"

// value truncated toward zero and held within ±kDeviceLimit; not-a-number gives 0.
inline int TruncToDevice(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kDeviceLimit) {
        return kDeviceLimit;
    }
    if (value <= -kDeviceLimit) {
        return -kDeviceLimit;
    }
    return static_cast<int>(value);
}

// Upper bound of the steps of one tick walk or tick loop; far above the
// dozen or so a sound range needs.
constexpr int kMaxTickSteps = 1000;

// Adds delta to t; false (t unchanged) when the sum equals t.
inline bool StepTick(double& t, double delta) {
    const double next = t + delta;
    if (next == t) {
        return false;
    }
    t = next;
    return true;
}

// Calls visit(t) for t = first, first + step, ... while t < limit, and for
// first in any case when alwaysFirst is set. Ends after kMaxTickSteps values
// or when adding step no longer changes t.
template <typename Visit>
void ForEachTick(double first, double limit, double step, bool alwaysFirst, Visit visit) {
    double t = first;
    if (!alwaysFirst && !(t < limit)) {
        return;
    }
    for (int k = 0; k < kMaxTickSteps; ++k) {
        visit(t);
        if (!StepTick(t, step) || !(t < limit)) {
            return;
        }
    }
}

// Selects object into dc for the lifetime of this object, then puts the
// previously selected one back. object must outlive it.
template <typename Object>
class ScopedSelection {
public:
    ScopedSelection(CDC* dc, Object& object) : m_dc(dc), m_previous(dc->SelectObject(&object)) {}
    ~ScopedSelection() { m_dc->SelectObject(m_previous); }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;

private:
    CDC* m_dc;
    Object* m_previous;
};

// The pen and brush of the mark or curve being drawn. Each new pair replaces
// the selected one; the replaced objects are released.
class PlotColourPair {
public:
    explicit PlotColourPair(CDC* dc) : m_dc(dc) {}

    void Select(int penWidth, COLORREF color, int penStyle = PS_SOLID) {
        auto pen = std::make_unique<CPen>(penStyle, penWidth, color);
        auto brush = std::make_unique<CBrush>(color);
        m_dc->SelectObject(pen.get());
        m_dc->SelectObject(brush.get());
        m_pen = std::move(pen);
        m_brush = std::move(brush);
    }

private:
    CDC* m_dc;
    std::unique_ptr<CPen> m_pen;
    std::unique_ptr<CBrush> m_brush;
};
