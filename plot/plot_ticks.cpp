// Round tick values for one axis, and the tick label texts.

#include <algorithm>
#include <cmath>

#include "plot/plot.h"
#include "plot/plot_internal.h"
#include "plot/plot_number.h"

std::string CPlot::TickLabel(double t, double step, int engineering) const {
    // A tick that lies within a quarter step of zero is zero: sums of steps
    // leave rounding residues such as -5.6e-17.
    const double value = std::fabs(t) < step / 4 ? 0.0 : t;
    if (engineering != 0) {
        std::string text;
        FormatEngineering(text, value, 0, 0, 0);
        return text;
    }
    return FormatG(value);
}

int CPlot::ChooseTicks(char axis, int minIntervals, double* pMin, double* pMax, double* pFirst,
                       double* pLast, double* pStep) {
    double min = *pMin;
    double max = *pMax;
    const double range = max - min;
    double step = std::pow(10.0, std::floor(std::log10(range / minIntervals)));
    if (range / step > 5 * minIntervals) {
        step *= 5;
    } else if (range / step > 2 * minIntervals) {
        step *= 2;
    }

    // First: the highest multiple of step within step / 1.9 of min, walking
    // down from at least one step above it; last: the lowest multiple within
    // step / 1.9 of max, walking up from first.
    double first = std::floor(min / step + 2) * step;
    for (int k = 0; k < kMaxTickSteps && std::fabs(min - first) > step / 1.9; ++k) {
        if (!StepTick(first, -step)) {
            break;
        }
    }
    double last = first;
    for (int k = 0; k < kMaxTickSteps && std::fabs(max - last) > step / 1.9; ++k) {
        if (!StepTick(last, step)) {
            break;
        }
    }

    if (m_bExpandToTicks != 0) {
        if (first < min) {
            min = first;
        }
        if (last > max) {
            max = last;
        }
    } else {
        if (first < min) {
            first += step;
        }
        if (last > max) {
            last -= step;
        }
    }
    *pMin = min;
    *pMax = max;
    *pFirst = first;
    *pLast = last;
    *pStep = step;

    const CSize digit = m_pDC->GetTextExtent("8");
    if (axis != 'y') {
        return digit.cy + 4;
    }
    int longest = 0;
    ForEachTick(first, last + step / 2, step, false, [&](double t) {
        longest = std::max(longest, TextCharCount(TickLabel(t, step, m_bYEngineering)));
    });
    return longest * digit.cx + 4;
}
