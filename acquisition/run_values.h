#pragma once
// What a run is programmed with: the measurement's values (the form's, or a
// series step's) together with the record's instrument values, and the
// measurement options of the Measurement menu. The form view and the series
// make their runs' plans from them with the same functions.

#include "acquisition/run_acquisition.h"
#include "device/sequence_protocol.h"

// The values under the record's own field names.
struct RunValues {
    int m_nActinicAmplitude = 0;
    int m_nActinicDuration = 0;
    int m_nProbeAmplitude = 0;
    int m_nProbeDuration = 0;
    int m_nPulses = 0;
    int m_nSeparationMin = 0;
    int m_nSeparationMax = 0;
    int m_nAverages = 0;
    int m_nRepetition = 0;
    double m_dScale = 1.0;
    double m_dOffset = 0.0;
    int m_nIntegrationGain = 0;
    double m_dAdcTime = 5.0;
    bool m_bAdcSampleLock = true;
    int m_nPreampGain = 0;

    friend bool operator==(const RunValues&, const RunValues&) = default;
};

struct RunOptions {
    int mode = 0;  // MeasurementMode
    int rateIndex = 0;
    bool extTrigger = false;
    bool fallingEdge = false;
    bool pulseHeight = false;

    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

// The points a run keeps: 250 in a scope mode, half the pulses with pulse
// heights, else the pulses.
int RunPointCount(const RunValues& values, const RunOptions& options);
// The sequence of a run on an instrument of that revision (-1 unknown), its
// scope time axis as long as the points the run keeps.
SequenceSettings RunSequenceSettings(const RunValues& values, const RunOptions& options,
                                     int deviceRevision);
// The averages of a run as it takes them; the instrument to open is the
// caller's to choose.
RunPlan MakeRunPlan(const RunValues& values, const RunOptions& options, int deviceRevision);
