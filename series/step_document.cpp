/*
 * Writes a step's settings into its document and sets its averages to none.
 */
#include "series/step_document.h"

#include "record/wqddoc.h"

void PrepareStepDocument(CWQDDoc& doc, const SeriesStep& step) {
    step.settings.ApplyTo(doc);
    doc.m_nAveragesDone = 0;
}
