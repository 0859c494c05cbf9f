#include "series/step_document.h"

#include <algorithm>

#include "record/wqddoc.h"
#include "series/step_run_plan.h"

RunShape StepRunShape(const SeriesStep& step, const RunOptions& options) {
    return {StepPointCount(step.settings, options), options.mode, step.settings.m_nPulses};
}

void PrepareStepDocument(CWQDDoc& doc, const SeriesStep& step) {
    step.settings.ApplyTo(doc);
    doc.m_nAveragesDone = 0;
}

void StoreMeasuredAverage(CWQDDoc& doc, const MeasuredAverage& average, const RunShape& shape) {
    const int k = average.index;
    if (k == 0) {
        // The first average replaces the document's data: its point count and
        // mode, and every point the run keeps, also the scope points beyond
        // the pulse count.
        doc.m_nPoints = shape.points;
        doc.m_nMode = shape.mode;
        std::fill_n(doc.m_dAverage, std::max(shape.pulses, doc.m_nPoints), 0.0);
    }
    std::copy(average.time.begin(), average.time.end(), doc.m_dTime);
    std::copy(average.row.begin(), average.row.end(), doc.m_dCurve[k]);
    doc.m_dSignalMin = average.signal.minimum;
    doc.m_dSignalMax = average.signal.maximum;
    if (average.background) {
        doc.m_dBackgroundMin = average.background->minimum;
        doc.m_dBackgroundMax = average.background->maximum;
    }
    for (int i = 0; i < doc.m_nPoints; ++i) {
        doc.m_dAverage[i] = (k * doc.m_dAverage[i] + doc.m_dCurve[k][i]) / (k + 1);
    }
    doc.m_nAveragesDone = k + 1;
}
