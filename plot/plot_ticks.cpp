// Round tick values for one axis, the tick label texts and the room the
// labels of an axis need.

#include "plot/plot_ticks.h"

#include <algorithm>
#include <cmath>

#include "plot/plot.h"
#include "plot/plot_internal.h"
#include "plot/plot_number.h"

namespace {

// A multiple of the step counts as the tick at an end of the range when it
// lies within step / kTickTolerance of it.
constexpr double kTickTolerance = 1.9;
// The walk to the first tick starts this many steps above the range's start
// (rounded down to a multiple), so at least one step above it.
constexpr double kFirstTickWalkStart = 2;
// A tick within step / kZeroTickFraction of zero is labelled 0: sums of steps
// leave rounding residues such as -5.6e-17.
constexpr double kZeroTickFraction = 4;
// Units added to the widest label (y) or the line height (x) of a label band.
constexpr int kLabelBandPadding = 4;

// step × 5 or × 2 where the range holds more than 5 or 2 times minIntervals steps.
double RoundStep(double range, int minIntervals) {
    double step = std::pow(10.0, std::floor(std::log10(range / minIntervals)));
    if (range / step > 5 * minIntervals) {
        step *= 5;
    } else if (range / step > 2 * minIntervals) {
        step *= 2;
    }
    return step;
}

// Adds delta to tick until it lies within step / kTickTolerance of end.
double WalkToEnd(double tick, double end, double step, double delta) {
    for (int k = 0; k < kMaxTickSteps && std::fabs(end - tick) > step / kTickTolerance; ++k) {
        if (!StepTick(tick, delta)) {
            break;
        }
    }
    return tick;
}

}  // namespace

PlotAxisTicks ChooseAxisTicks(double min, double max, int minIntervals, bool expandToTicks,
                              double minStep) {
    double step = RoundStep(max - min, minIntervals);
    if (step < minStep) {
        step = minStep;
    }
    // First: the highest multiple of step within tolerance of min, walking
    // down; last: the lowest multiple within tolerance of max, walking up
    // from first.
    double first = WalkToEnd(std::floor(min / step + kFirstTickWalkStart) * step, min, step, -step);
    double last = WalkToEnd(first, max, step, step);

    if (expandToTicks) {
        min = std::min(min, first);
        max = std::max(max, last);
    } else {
        if (first < min) {
            first += step;
        }
        if (last > max) {
            last -= step;
        }
    }
    return {min, max, {first, last, step}};
}

std::string CPlot::TickLabel(double t, double step, int engineering, PlotLabelFn label) const {
    const double value = std::fabs(t) < step / kZeroTickFraction ? 0.0 : t;
    if (label != nullptr) {
        return label(value);
    }
    if (engineering != 0) {
        std::string text;
        FormatEngineering(text, value, 0, 0, 0);
        return text;
    }
    return FormatG(value);
}

int CPlot::LabelBand(char axis, const PlotTicks& ticks) const {
    const CSize digit = m_pDC->GetTextExtent("8");
    if (axis != 'y') {
        return digit.cy + kLabelBandPadding;
    }
    // The widest y label, in digit widths.
    int longest = 0;
    ForEachTick(ticks.first, ticks.last + ticks.step / 2, ticks.step, false, [&](double t) {
        longest = std::max(longest, TextCharCount(TickLabel(t, ticks.step, m_bYEngineering)));
    });
    return longest * digit.cx + kLabelBandPadding;
}

int CPlot::ChooseTicks(char axis, int minIntervals, double* pMin, double* pMax, double* pFirst,
                       double* pLast, double* pStep) {
    const bool exact = (axis == 'x' ? m_bXExact : m_bYExact) != 0;
    const PlotAxisTicks chosen =
        ChooseAxisTicks(*pMin, *pMax, minIntervals, m_bExpandToTicks != 0 && !exact,
                        axis == 'x' ? m_dXMinStep : 0.0);
    *pMin = chosen.min;
    *pMax = chosen.max;
    *pFirst = chosen.ticks.first;
    *pLast = chosen.ticks.last;
    *pStep = chosen.ticks.step;
    return LabelBand(axis, chosen.ticks);
}
