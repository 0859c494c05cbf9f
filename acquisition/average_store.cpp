#include "acquisition/average_store.h"

#include <algorithm>

namespace {

// The record's mode of the data a plan measures.
int RecordModeOf(const RunPlan& plan) {
    if (plan.backgroundCompensation) {
        return ModeBackground;
    }
    switch (plan.settings.scope) {
        case ScopeChannel::Preamp:
            return ModeScopePreamp;
        case ScopeChannel::Integrator:
            return ModeScopeIntegrator;
        case ScopeChannel::None:
            break;
    }
    return ModeNormal;
}

}  // namespace

void StoreAverageInRecord(CWQDDoc& doc, const RunPlan& plan, const MeasuredAverage& average) {
    const int k = average.index;
    if (k < 0 || k >= kMaxCurves) {
        return;  // the record has no row for it
    }
    if (k == 0) {
        // The first average replaces the document's data: its point count and
        // mode, and every point the run keeps, also the scope points beyond
        // the pulse count (0 x an old infinite value would not). Every curve
        // row goes, so that a run stopped early shows, exports and saves none
        // of an earlier run's curves.
        doc.m_nPoints = plan.points;
        doc.m_nMode = RecordModeOf(plan);
        std::fill_n(doc.m_dAverage, std::max(plan.pulses, doc.m_nPoints), 0.0);
        for (auto& row : doc.m_dCurve) {
            std::fill(std::begin(row), std::end(row), 0.0);
        }
    }
    // Every average, so that a save during the run does not hide the later ones.
    doc.SetModifiedFlag(true);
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
