#pragma once
// Round tick values for one axis of a chart, chosen from the axis's data
// range alone: no drawing surface, no plot.

// Tick values of one axis: first, last and the step between them.
struct PlotTicks {
    double first = 0.0;
    double last = 0.0;
    double step = 0.0;
};

// The ticks of an axis and its range, widened to them where asked.
struct PlotAxisTicks {
    double min = 0.0;
    double max = 0.0;
    PlotTicks ticks;
};

// Chooses a step of 1, 2 or 5 times a power of ten that cuts min..max into
// minIntervals to 2.5 × minIntervals intervals (raised to minStep when it is
// smaller; 0 sets no lower bound), the first tick as the highest multiple of
// the step within step / 1.9 of min and the last as the lowest multiple within
// step / 1.9 of max. With expandToTicks the range grows to a first tick below
// it and a last tick above it; without, such ticks move one step inside.
// Walks that cannot move (a step too small to change the values it is added
// to) end after a bounded number of steps.
PlotAxisTicks ChooseAxisTicks(double min, double max, int minIntervals, bool expandToTicks,
                              double minStep = 0.0);
