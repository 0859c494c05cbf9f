#include "series/step_run_plan.h"

#include <algorithm>

#include "record/wqddoc.h"

namespace {

// Points a scope-mode run keeps, whatever the pulse count.
constexpr int kScopePoints = 250;

}  // namespace

SequenceSettings StepSequenceSettings(const StepSettings& settings, const RunOptions& options,
                                      int deviceRevision) {
    SequenceSettings sequence;
    sequence.actinicAmplitude = settings.m_nActinicAmplitude;
    sequence.actinicDuration = settings.m_nActinicDuration;
    sequence.probeAmplitude = settings.m_nProbeAmplitude;
    sequence.probeDuration = settings.m_nProbeDuration;
    sequence.pulses = settings.m_nPulses;
    sequence.separationMin = settings.m_nSeparationMin;
    sequence.separationMax = settings.m_nSeparationMax;
    sequence.scope = options.mode > ModeBackground ? static_cast<ScopeChannel>(options.mode - 1)
                                                   : ScopeChannel::None;
    sequence.rateIndex = options.rateIndex;
    sequence.extTrigger = options.extTrigger;
    sequence.fallingEdge = options.fallingEdge;
    sequence.pulseHeight = options.pulseHeight;
    sequence.deviceRevision = deviceRevision;
    sequence.adcSampleLock = settings.m_bAdcSampleLock;
    sequence.adcLockDuration = settings.m_nProbeDuration;
    sequence.adcTime = settings.m_dAdcTime;
    sequence.integrationGain = settings.m_nIntegrationGain;
    sequence.preampGain = settings.m_nPreampGain;
    sequence.offset = settings.m_dOffset;
    sequence.scale = settings.m_dScale;
    sequence.invertSamples = options.mode == ModeScopePreamp;
    sequence.scopePoints = StepPointCount(settings, options);
    return sequence;
}

int StepPointCount(const StepSettings& settings, const RunOptions& options) {
    if (options.mode > ModeBackground) {
        return kScopePoints;
    }
    return options.pulseHeight ? settings.m_nPulses / 2 : settings.m_nPulses;
}

RunPlan StepRunPlan(const StepSettings& settings, const RunOptions& options, int deviceRevision) {
    RunPlan plan;
    plan.settings = StepSequenceSettings(settings, options, deviceRevision);
    plan.averages = settings.m_nAverages;
    plan.repetitionS = settings.m_nRepetition;
    plan.pulses = settings.m_nPulses;
    plan.backgroundCompensation = options.mode == ModeBackground;
    plan.points = StepPointCount(settings, options);
    return plan;
}

std::vector<double> StepTimeAxis(const StepSettings& settings, const RunOptions& options) {
    const SequencePlan plan =
        PlanSequence(StepSequenceSettings(settings, options, kRevisionKeepingSeparations));
    std::vector<double> axis = plan.timeAxis;
    const auto points = static_cast<std::size_t>(std::max(0, StepPointCount(settings, options)));
    axis.resize(std::min({axis.size(), points, static_cast<std::size_t>(kMaxPoints)}));
    return axis;
}

double StepTrainSeconds(const StepSettings& settings, const RunOptions& options) {
    return PlanSequence(StepSequenceSettings(settings, options, kRevisionKeepingSeparations))
               .trainUs /
           1e6;
}
