#pragma once
// A step's document: the step's settings in the record before its run, and
// each average of the run written into the record as the Start button's run
// writes it.

#include "series/series_plan.h"
#include "series/series_steps.h"
#include "view/run_acquisition.h"

class CWQDDoc;

// What a run fixes at its start that the record takes with its first average.
struct RunShape {
    int points = 0;
    int mode = 0;
    int pulses = 0;
};
RunShape StepRunShape(const SeriesStep& step, const RunOptions& options);

// The step's settings into the record, before its first average.
void PrepareStepDocument(CWQDDoc& doc, const SeriesStep& step);

// One completed average into the record: the curve row, the running average,
// the count of averages, the ranges and the time axis; the first average also
// the point count and the mode, replacing the data the document held.
void StoreMeasuredAverage(CWQDDoc& doc, const MeasuredAverage& average, const RunShape& shape);
