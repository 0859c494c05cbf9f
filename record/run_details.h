#pragma once
// The details a measurement run leaves in its document: when it started and
// ended, the program, the instrument and the window's options, the averages
// planned and done, and how it ended. The run into the document
// (acquisition/document_run.h) calls the recorder at its start, after each
// average it stored and at its end; the document's details change only once
// the run has stored an average, together with the data they describe.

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
    // The run is over: stopped by the user, failed with failure (a message),
    // or completed when neither. Only a run that stored an average changes
    // the document: the end and the outcome, and the document is modified.
    void Finish(CWQDDoc& doc, bool stopped, const std::string& failure);

private:
    RunDetails m_start;
    bool m_bStored = false;
};
