// The stopping rule of a run that stops when precise, on the simulated
// instrument in virtual time, over many draws of its noise (a survey to
// read, not a test): how many averages it takes against a fixed 10, and how
// often the final τ1 ± 1.96 standard errors covers the τ1 the fit finds
// with noise-free data.
//
// Each draw is a run of 10 averages (a weak probe, 20 mA for 10 µs) that
// follows τ1 of a 3-component fit over 100 points from 10 µs to 1 s and
// waits for each average's figure; the
// rule stops at the first average from the third on whose relative standard
// error is at most the target. Replaying the figures after each average
// gives every target's stop from one run per draw; a run with the target
// itself is measured for each draw of the first target, and its stop must
// be the replay's. The true τ1 is that of the same fit to the mean of all
// draws' running averages (its noise some 60 times smaller than one run's);
// the simulated sample's own fast relaxation, 150 µs, is printed beside it,
// with the coverage against it: the detector's slight saturation moves the
// fit's τ1 a little away from it.

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "acquisition/document_run.h"
#include "acquisition/run_values.h"
#include "analysis/precise_figure.h"
#include "device/bridge_registry.h"
#include "device/sim/sim_backend.h"
#include "framework/clock.h"
#include "framework/headless/headless_host.h"
#include "record/wqddoc.h"

namespace {

constexpr int kDraws = 1000;
constexpr int kAverages = 10;
constexpr double kZ = 1.96;
constexpr double kSampleTau1Us = 150;

struct Draw {
    // The figure after each number of averages (1 to 10).
    std::map<int, FigureValue> figures;
    std::vector<double> average;  // the running average after 10
    int stopped = 0;              // with the first target, measured
};

RunPlan Plan(const CWQDDoc& doc) {
    RunValues values = RunValuesOf(doc);
    values.m_nAverages = kAverages;
    values.m_nRepetition = 1;
    values.m_nPulses = 100;
    values.m_nSeparationMin = 10;
    values.m_nSeparationMax = 1000000;
    // A weak probe keeps the detector nearly linear, so that the fit's τ1 of
    // noise-free data lies near the sample's.
    values.m_nProbeAmplitude = 20;
    values.m_nProbeDuration = 10;
    return MakeRunPlan(values, RunOptions{}, -1, DeviceChoice{});
}

// One run on the simulated instrument of seed, following target.
int Measure(std::uint64_t seed, const PrecisionTarget& target, CWQDDoc& doc,
            std::map<int, FigureValue>* figures) {
    CSimBackend sim(SimConfig{.seed = seed, .keepWireLog = false});
    const ScopedBridgeBackend use(sim);
    doc.OnNewDocument();
    DocumentRun run;
    DocumentRunHooks hooks;
    hooks.figure = [&run, figures](const std::string&) {
        if (figures && run.Figure()) {
            (*figures)[run.AveragesStored()] = *run.Figure();
        }
    };
    run.SetHooks(hooks);
    RunFollowing following;
    following.figure = target;
    following.untilPrecise = true;
    run.Start(doc, Plan(doc), following);
    run.Wait();
    return doc.m_nAveragesDone;
}

// The averages the rule stops at for target, replayed from the figures.
int StopOf(const Draw& draw, double target) {
    for (const auto& [averages, figure] : draw.figures) {
        if (averages >= kMinPreciseAverages && averages < kAverages &&
            std::isfinite(figure.Relative()) && figure.Relative() <= target) {
            return averages;
        }
    }
    return kAverages;
}

bool Covers(const FigureValue& figure, double truth) {
    return std::abs(figure.value - truth) <= kZ * figure.standardError;
}

}  // namespace

int main() {
    VirtualClock clock;
    const ScopedClock useClock(clock);
    HeadlessHost host;
    const double targets[] = {0.05, 0.04, 0.03};
    PrecisionTarget impossible{PreciseFigure::Tau, 1, 3, 0, 1e-9};

    std::vector<Draw> draws(kDraws);
    int mismatches = 0;
    for (int d = 0; d < kDraws; ++d) {
        Draw& draw = draws[static_cast<std::size_t>(d)];
        CWQDDoc doc;
        Measure(static_cast<std::uint64_t>(d) + 1, impossible, doc, &draw.figures);
        draw.average.assign(doc.m_dAverage, doc.m_dAverage + doc.m_nPoints);
        PrecisionTarget first = impossible;
        first.relativeSe = targets[0];
        CWQDDoc stoppedDoc;
        draw.stopped = Measure(static_cast<std::uint64_t>(d) + 1, first, stoppedDoc, nullptr);
        mismatches += draw.stopped != StopOf(draw, targets[0]);
    }

    // The fit's τ1 of noise-free data: of the mean of every draw's running average.
    CWQDDoc mean;
    Measure(1, impossible, mean, nullptr);
    for (int i = 0; i < mean.m_nPoints; ++i) {
        double sum = 0;
        for (const Draw& draw : draws) {
            sum += draw.average[static_cast<std::size_t>(i)];
        }
        mean.m_dAverage[i] = sum / kDraws;
    }
    mean.m_nAveragesDone = 1;  // one curve, fitted unweighted
    const ExpFitOutcome truthFit = FitDocument(mean, TargetFitJob(impossible).request);
    if (!truthFit.Ok()) {
        std::printf("no fit of the mean: %s\n", truthFit.error.c_str());
        return 1;
    }
    const double truth = truthFit.fit.components[0].tau.value;

    std::printf("%d draws of %d averages, tau1 of a 3-component fit, 100 points 10 us to 1 s\n",
                kDraws, kAverages);
    std::printf(
        "true tau1 (fit of the mean of all draws) %.2f us; the sample's fast "
        "relaxation %.0f us\n",
        truth, kSampleTau1Us);
    std::printf(
        "measured runs with the %.0f %% target that stopped where the replay does: %d of "
        "%d\n\n",
        targets[0] * 100, kDraws - mismatches, kDraws);
    std::printf(
        "target    mean averages  saved vs 10  precise  coverage of +-1.96 SE: stopped  "
        "fixed 10  (against 150 us: stopped, fixed 10)\n");
    for (double target : targets) {
        double averages = 0;
        int precise = 0;
        int covered = 0;
        int coveredFixed = 0;
        int coveredSample = 0;
        int coveredSampleFixed = 0;
        for (const Draw& draw : draws) {
            const int stop = StopOf(draw, target);
            averages += stop;
            const FigureValue& stopped = draw.figures.at(stop);
            const FigureValue& fixed = draw.figures.at(kAverages);
            precise += stop < kAverages || stopped.Relative() <= target;
            covered += Covers(stopped, truth);
            coveredFixed += Covers(fixed, truth);
            coveredSample += Covers(stopped, kSampleTau1Us);
            coveredSampleFixed += Covers(fixed, kSampleTau1Us);
        }
        averages /= kDraws;
        std::printf(
            "%4.0f %%   %13.2f  %10.0f %%  %6.0f %%  %29.1f %%  %6.1f %%  (%.1f %%, %.1f %%)\n",
            target * 100, averages, 100 * (1 - averages / kAverages), 100.0 * precise / kDraws,
            100.0 * covered / kDraws, 100.0 * coveredFixed / kDraws, 100.0 * coveredSample / kDraws,
            100.0 * coveredSampleFixed / kDraws);
    }
    return mismatches == 0 ? 0 : 1;
}
