/*
 * Turns a run's values and options into the settings of one sequence and the plan of a whole run.
 * MakeRunPlan starts from RunSequenceSettings and then replaces the one setting that the record
 * may supply. Both take their point count from RunPointCount, so the sequence's scopePoints and
 * the plan's points agree.
 */
#include "acquisition/run_values.h"

#include "record/wqddoc.h"

namespace {

// Points a scope-mode run keeps, whatever the pulse count.
constexpr int kScopePoints = 250;

}  // namespace

int RunPointCount(const RunValues& values, const RunOptions& options) {
    if (options.mode > ModeBackground) {
        return kScopePoints;
    }
    // Integer division drops an odd pulse: 101 pulses with pulse heights keep 50 points.
    return options.pulseHeight ? values.m_nPulses / 2 : values.m_nPulses;
}

SequenceSettings RunSequenceSettings(const RunValues& values, const RunOptions& options,
                                     int deviceRevision) {
    SequenceSettings sequence;
    sequence.actinicAmplitude = values.m_nActinicAmplitude;
    sequence.actinicDuration = values.m_nActinicDuration;
    sequence.probeAmplitude = values.m_nProbeAmplitude;
    sequence.probeDuration = values.m_nProbeDuration;
    sequence.pulses = values.m_nPulses;
    sequence.separationMin = values.m_nSeparationMin;
    sequence.separationMax = values.m_nSeparationMax;
    // The cast needs each scope mode's number to be one above its ScopeChannel value; renumbering
    // either enum alone would select another channel.
    sequence.scope = options.mode > ModeBackground ? static_cast<ScopeChannel>(options.mode - 1)
                                                   : ScopeChannel::None;
    sequence.rateIndex = options.rateIndex;
    sequence.extTrigger = options.extTrigger;
    sequence.fallingEdge = options.fallingEdge;
    sequence.pulseHeight = options.pulseHeight;
    sequence.deviceRevision = deviceRevision;
    sequence.adcSampleLock = values.m_bAdcSampleLock;
    sequence.adcLockDuration = values.m_nProbeDuration;
    sequence.adcTime = values.m_dAdcTime;
    sequence.integrationGain = values.m_nIntegrationGain;
    sequence.preampGain = values.m_nPreampGain;
    sequence.offset = values.m_dOffset;
    sequence.scale = values.m_dScale;
    sequence.invertSamples = options.mode == ModeScopePreamp;
    sequence.scopePoints = RunPointCount(values, options);
    return sequence;
}

RunPlan MakeRunPlan(const RunValues& values, const RunOptions& options, int deviceRevision,
                    DeviceChoice device, std::optional<int> recordProbeDuration) {
    RunPlan plan;
    plan.settings = RunSequenceSettings(values, options, deviceRevision);
    // Must follow the call above, which sets the lock from the values: with 40 there and 50 in the
    // record, the lock becomes 50 while probeDuration stays 40.
    plan.settings.adcLockDuration = recordProbeDuration.value_or(values.m_nProbeDuration);
    plan.averages = values.m_nAverages;
    plan.repetitionS = values.m_nRepetition;
    plan.pulses = values.m_nPulses;
    plan.backgroundCompensation = options.mode == ModeBackground;
    plan.points = RunPointCount(values, options);
    plan.device = std::move(device);
    return plan;
}
