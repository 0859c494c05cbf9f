#pragma once
// What a run is programmed with: the measurement's values (the form's, or a
// series step's) together with the record's instrument values, and the
// measurement options of the Measurement menu. The form view and the series
// make their runs' plans from them with the same functions.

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
// The averages of a run as it takes them; the instrument to open is the
// caller's to choose.
RunPlan MakeRunPlan(const RunValues& values, const RunOptions& options, int deviceRevision);
