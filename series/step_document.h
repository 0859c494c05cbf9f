#pragma once
// A step's document: the step's settings in the record before its run; its
// averages are written as the Start button's run writes them
// (StoreAverageInRecord).

#include "series/series_steps.h"

class CWQDDoc;

// The step's settings into the record, before its first average.
void PrepareStepDocument(CWQDDoc& doc, const SeriesStep& step);
