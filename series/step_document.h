#pragma once
// A step's document: the step's settings in the record before its run; its
// averages go in through the step's run into the document (DocumentRun), as
// the Start button's do.

#include "series/series_steps.h"

class CWQDDoc;

// The step's settings into the record, before its first average.
void PrepareStepDocument(CWQDDoc& doc, const SeriesStep& step);
