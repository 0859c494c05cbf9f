#pragma once
// The details a measurement run leaves in its document: when it started and
// ended, the program, the instrument and the window's options, the averages
// planned and done, and how it ended. The run into the document
// (acquisition/document_run.h) calls the recorder at its start, after each
// average it stored and at its end; the document's details change only once
// the run has stored an average, together with the data they describe.

#include <optional>
#include <string>

#include "record/measurement_details.h"

class CWQDDoc;

class RunDetailsRecorder {
public:
    // The run starts now, with what it fixes at its start: the instrument
    // chosen, the window's options and the averages planned (the times, the
    // counts and the outcome are the recorder's).
    void Begin(const RunDetails& start);
    // After the run stored its averagesDone-th average in doc. The first
    // replaces the document's run details and forgets a kept fit (it was a
    // fit of the data just replaced); every one counts and names the bridge's
    // serial number and the instrument's revision the sequences found.
    void AverageStored(CWQDDoc& doc, int averagesDone, const std::string& serialNumber,
                       int revision);
    // A run that is to stop when precise: its figure now (value and
    // standard error), or none.
    void FigureKnown(CWQDDoc& doc, std::optional<double> value,
                     std::optional<double> standardError);
    // The run is over: precise (its figure reached the target), stopped by
    // the user, failed with failure (a message), or completed when none of
    // these. Only a run that stored an average changes the document: the end
    // and the outcome (a run to stop when precise that completed ended with
    // its averages done), and the document is modified.
    void Finish(CWQDDoc& doc, bool stopped, const std::string& failure, bool precise = false);
    // The run lost its instrument (interruption.back empty), and the last
    // interruption's instrument is back at back. Kept with the run's
    // details, in doc once the run stored an average there.
    void Interrupted(CWQDDoc& doc, const RunInterruption& interruption);
    void Back(CWQDDoc& doc, const std::string& back);

private:
    // The interruptions go to doc's details once they describe its data.
    void KeepInterruptions(CWQDDoc& doc);

    RunDetails m_start;
    bool m_bStored = false;
};
