#pragma once
// What a run is programmed with: the run's values (record/run_fields.h: the
// form's over the record's, a series step's, a document's) and the
// measurement options of the Measurement menu. The form view, the series and
// wqdtool make their runs' plans from them with the same functions.

#include <optional>

#include "acquisition/run_acquisition.h"
#include "device/sequence_protocol.h"
#include "record/run_fields.h"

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
// The averages of a run as it takes them on the instrument device. The A/D
// sample locks to recordProbeDuration when given: the record's probing
// duration, which a window's form may differ from until Start copies it
// (Calibrate offset takes the form as it stands); else to the values'.
RunPlan MakeRunPlan(const RunValues& values, const RunOptions& options, int deviceRevision,
                    DeviceChoice device, std::optional<int> recordProbeDuration = std::nullopt);
