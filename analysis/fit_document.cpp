/*
 * Cuts a time window out of a document's running average and hands the points to FitExponentials,
 * whose outcome, fit or refusal, is returned as it comes.
 */
#include "analysis/fit_document.h"

#include <algorithm>

#include "record/number_text.h"
#include "record/wqddoc.h"

namespace {

bool InWindow(double t, const FitWindow& window) {
    if (!window.fromUs && !window.toUs) {
        return true;
    }
    // A NaN time compares false with either bound, so a single set bound is enough to drop it.
    return (!window.fromUs || t >= *window.fromUs) && (!window.toUs || t <= *window.toUs);
}

}  // namespace

FitPoints SelectFitPoints(const CWQDDoc& doc, const FitWindow& window) {
    FitPoints points;
    // A negative count becomes 0, and the empty selection is then refused by FitExponentials.
    const int n = std::clamp(doc.m_nPoints, 0, kMaxPoints);
    for (int i = 0; i < n; ++i) {
        if (InWindow(doc.m_dTime[i], window)) {
            points.t.push_back(doc.m_dTime[i]);
            points.y.push_back(doc.m_dAverage[i]);
        }
    }
    return points;
}

ExpFitOutcome FitDocument(const CWQDDoc& doc, const FitRequest& request) {
    const FitWindow& window = request.window;
    // Without this check a window from 5 to 2 would select nothing and be reported as too few
    // points; equal ends pass.
    if (window.fromUs && window.toUs && *window.fromUs > *window.toUs) {
        ExpFitOutcome refused;
        refused.error = "The fit window ends at " + FormatSignificant(*window.toUs, 6) +
                        " us, before its start at " + FormatSignificant(*window.fromUs, 6) + " us.";
        return refused;
    }
    const FitPoints points = SelectFitPoints(doc, window);
    return FitExponentials(points.t, points.y, request.components);
}
