/*
 * Turns a request into the points and the specification that the curve fitter takes, and passes
 * its outcome back. An entry point first rejects a reversed window, then decides on weighting,
 * copies the points inside the window out of the record, and calls the fitter. A refusal travels
 * as text in an error string, where empty means go on, so each step tests it before the next one
 * runs. Nothing is kept between calls, and the documents are only read.
 */
#include "analysis/fit_document.h"

#include <algorithm>
#include <cmath>

#include "analysis/fit_weights.h"
#include "record/number_text.h"
#include "record/wqddoc.h"

namespace {

bool InWindow(double t, const FitWindow& window) {
    if (!window.fromUs && !window.toUs) {
        return true;
    }
    // Both ends are inclusive. A comparison with a time that is not a number is false, so a single
    // set end is enough to leave such a point out.
    return (!window.fromUs || t >= *window.fromUs) && (!window.toUs || t <= *window.toUs);
}

// The points of values (a row of the record) in the window, with the
// standard errors given (none when empty).
FitPoints SelectPoints(const CWQDDoc& doc, const FitWindow& window, const double* values,
                       const std::vector<double>& errors) {
    FitPoints points;
    // Bounds the record's own count before it is used as an index: a negative count selects
    // nothing, and one above kMaxPoints stops there.
    const int n = std::clamp(doc.m_nPoints, 0, kMaxPoints);
    for (int i = 0; i < n; ++i) {
        if (InWindow(doc.m_dTime[i], window)) {
            points.t.push_back(doc.m_dTime[i]);
            points.y.push_back(values[i]);
            if (!errors.empty()) {
                // Indexed by the point's place in the record, not in the selection, so errors
                // needs an entry for each of the first n points. Sigma then stays parallel to t
                // and y.
                points.sigma.push_back(errors[static_cast<std::size_t>(i)]);
            }
        }
    }
    return points;
}

std::string CheckWindow(const FitWindow& window) {
    // A window with an open end cannot be reversed, and equal ends pass: 5 to 5 selects the points
    // at exactly 5.
    if (window.fromUs && window.toUs && *window.fromUs > *window.toUs) {
        return "The fit window ends at " + FormatSignificant(*window.toUs, 6) +
               " us, before its start at " + FormatSignificant(*window.fromUs, 6) + " us.";
    }
    return {};
}

std::string PointCount(std::size_t n) {
    return std::to_string(n) + " point" + (n == 1 ? "" : "s");
}

// Why automatic weighting cannot weigh the document's running average in the
// window although it holds averages enough: the points whose standard error
// is zero (the averages agree there) or not a number. Empty when it can
// weigh, or when the document holds too few averages for it to try.
std::string AutomaticWeightsProblem(const CWQDDoc& doc, const FitWindow& window) {
    // An empty result here means too few averages, not that weighing works, which is why
    // WeighsAutomatically tests the count as well.
    if (WeightAverages(doc) < kAutomaticWeightAverages) {
        return {};
    }
    const FitPoints points = SelectPoints(doc, window, doc.m_dAverage, AverageStandardErrors(doc));
    const auto count = [&](auto predicate) {
        return static_cast<std::size_t>(
            std::count_if(points.sigma.begin(), points.sigma.end(), predicate));
    };
    // The two counts never overlap, since a value that is not a number does not equal zero. Zeros
    // are reported first: errors of 0, NaN and 0.1 give "do not differ at 1 point" and leave the
    // NaN unmentioned.
    const std::size_t agreeing = count([](double s) { return s == 0; });
    const std::size_t unknown = count([](double s) { return !std::isfinite(s); });
    if (agreeing > 0) {
        return "the averages do not differ at " + PointCount(agreeing);
    }
    if (unknown > 0) {
        return "the averages hold values that are not finite numbers at " + PointCount(unknown);
    }
    return {};
}

// The points of the running average as the request weighs them, or the
// reason why the weights asked for cannot be had.
FitPoints WeightedPoints(const CWQDDoc& doc, const FitRequest& request, bool weigh,
                         std::string& error) {
    // Without weighing, error is left untouched. With it, a refusal returns empty points, so the
    // caller has to test error before fitting them.
    if (!weigh) {
        return SelectFitPoints(doc, request.window);
    }
    if (WeightAverages(doc) < 2) {
        error = "Weights need the spread of at least two averages; the document holds " +
                std::to_string(WeightAverages(doc)) + ".";
        return {};
    }
    return SelectPoints(doc, request.window, doc.m_dAverage, AverageStandardErrors(doc));
}

// Whether Automatic weighs the document's running average in the window.
bool WeighsAutomatically(const CWQDDoc& doc, const FitWindow& window) {
    return WeightAverages(doc) >= kAutomaticWeightAverages &&
           AutomaticWeightsProblem(doc, window).empty();
}

// Why Automatic weighs none of the documents although some could be
// weighed: the first that cannot, by name. Empty when it weighs all, or
// none of them could be.
std::string AutomaticWeightsProblem(std::span<const CWQDDoc* const> docs,
                                    std::span<const std::string> names, const FitWindow& window) {
    // The loop goes on after the first reason is found, because a later document that weighs makes
    // that reason worth returning. For a document with too few averages followed by one that
    // weighs, the result names the first and its count.
    std::string reason;
    bool anyWeighs = false;
    for (std::size_t d = 0; d < docs.size(); ++d) {
        if (WeighsAutomatically(*docs[d], window)) {
            anyWeighs = true;
            continue;
        }
        if (!reason.empty()) {
            continue;
        }
        if (std::string problem = AutomaticWeightsProblem(*docs[d], window); !problem.empty()) {
            reason = names[d] + ": " + problem;
            anyWeighs = true;
        } else {
            const int averages = WeightAverages(*docs[d]);
            reason = names[d] + " holds " + std::to_string(averages) + " average" +
                     (averages == 1 ? "" : "s");
        }
    }
    return anyWeighs ? reason : std::string();
}

// The window and the weighting are left out because they act on the points beforehand. The shared
// names are left for FitDocuments to fill in.
FitSpec SpecOf(const FitRequest& request) {
    FitSpec spec;
    spec.model = request.model;
    spec.components = request.components;
    spec.constraints = request.constraints;
    return spec;
}

}  // namespace

FitPoints SelectFitPoints(const CWQDDoc& doc, const FitWindow& window) {
    return SelectPoints(doc, window, doc.m_dAverage, {});
}

FitPoints SelectAveragePoints(const CWQDDoc& doc, const FitWindow& window, int average) {
    // An index outside the record's rows is moved to the nearest one, so -1 reads row 0.
    return SelectPoints(doc, window, doc.m_dCurve[std::clamp(average, 0, kMaxCurves - 1)], {});
}

ExpFitOutcome FitDocument(const CWQDDoc& doc, const FitRequest& request) {
    ExpFitOutcome outcome;
    if ((outcome.error = CheckWindow(request.window)).empty()) {
        const bool weigh = request.weighting == FitWeighting::StandardError ||
                           (request.weighting == FitWeighting::Automatic &&
                            WeighsAutomatically(doc, request.window));
        const FitPoints points = WeightedPoints(doc, request, weigh, outcome.error);
        if (outcome.error.empty()) {
            // The assignment replaces the whole outcome, so the unweighted reason can only be
            // written afterwards.
            outcome = FitCurve({points.t, points.y, points.sigma, {}}, SpecOf(request));
        }
        if (outcome.Ok() && request.weighting == FitWeighting::Automatic) {
            outcome.fit.unweightedReason = AutomaticWeightsProblem(doc, request.window);
        }
    }
    return outcome;
}

EachAverageFits FitEachAverage(const CWQDDoc& doc, const FitRequest& request) {
    EachAverageFits fits;
    if (!(fits.error = CheckWindow(request.window)).empty()) {
        return fits;
    }
    const FitSpec spec = SpecOf(request);
    for (int r = 0; r < WeightAverages(doc); ++r) {
        const FitPoints points = SelectAveragePoints(doc, request.window, r);
        // The request's weighting is not consulted. A fit that fails keeps its own outcome in the
        // list, so position r still belongs to average r.
        fits.averages.push_back(FitCurve({points.t, points.y, {}, {}}, spec));
    }
    return fits;
}

GlobalFitOutcome FitDocuments(std::span<const CWQDDoc* const> docs,
                              std::span<const std::string> names, const FitRequest& request,
                              const std::vector<std::string>& shared) {
    GlobalFitOutcome outcome;
    // Checked first because names is indexed by document below, in refusals and in the curves.
    if (names.size() != docs.size()) {
        outcome.error = "Each document fitted needs a name.";
        return outcome;
    }
    if (!(outcome.error = CheckWindow(request.window)).empty()) {
        return outcome;
    }
    // One document that cannot be weighed turns weighting off for the whole set. The test for an
    // empty list is needed because all_of is true of an empty range.
    const bool weigh = request.weighting == FitWeighting::StandardError ||
                       (request.weighting == FitWeighting::Automatic && !docs.empty() &&
                        std::all_of(docs.begin(), docs.end(), [&](const CWQDDoc* doc) {
                            return WeighsAutomatically(*doc, request.window);
                        }));
    std::vector<FitPoints> points;
    std::vector<FitCurveData> curves;
    for (std::size_t d = 0; d < docs.size(); ++d) {
        std::string error;
        points.push_back(WeightedPoints(*docs[d], request, weigh, error));
        if (!error.empty()) {
            outcome.error = names[d] + ": " + error;
            return outcome;
        }
    }
    // Runs only once points is complete, so its elements no longer move while the curves are made
    // from them.
    for (std::size_t d = 0; d < docs.size(); ++d) {
        curves.push_back({points[d].t, points[d].y, points[d].sigma, names[d]});
    }
    FitSpec spec = SpecOf(request);
    spec.shared = shared;
    outcome = FitCurvesTogether(curves, spec);
    if (outcome.Ok() && request.weighting == FitWeighting::Automatic && !weigh) {
        outcome.fit.unweightedReason = AutomaticWeightsProblem(docs, names, request.window);
    }
    return outcome;
}
