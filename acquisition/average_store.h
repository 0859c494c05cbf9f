#pragma once
// A completed average of a run written into its document's record, on the
// user-interface thread: whoever owns the document calls it with what the run
// posted, then repaints. It writes the curve row, the running average, the
// count of averages, the signal and background ranges and the time axis, and
// marks the document modified; the run's first average also sets the point
// count and the mode and clears every curve row, so that rows past the
// averages done are zero. An average beyond the record's ten rows is not
// stored.

#include "acquisition/run_acquisition.h"
#include "record/wqddoc.h"

void StoreAverageInRecord(CWQDDoc& doc, const RunPlan& plan, const MeasuredAverage& average);
