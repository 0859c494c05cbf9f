/*
 * Holds a run's details back from Begin until the first stored average copies them into the
 * document; later averages update the counts there, and Finish adds the end and the outcome. A run
 * that stores nothing leaves the document's details as they were.
 */
#include "record/run_details.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "record/utc_time.h"
#include "record/wqddoc.h"

namespace {

std::string Now() {
    return UtcTimestamp(std::chrono::system_clock::now());
}

}  // namespace

void RunDetailsRecorder::Begin(const RunDetails& start) {
    m_start = start;
    m_start.started = Now();
    m_bStored = false;
}

void RunDetailsRecorder::AverageStored(CWQDDoc& doc, int averagesDone,
                                       const std::string& serialNumber, int revision) {
    MeasurementDetails& details = doc.m_details;
    if (!m_bStored) {
        m_bStored = true;
        NameThisProgram(details);
        // What a newer program kept about the old run does not describe this one.
        details.kept.Get().erase("run");
        details.fit.reset();
        details.run = m_start;
    }
    RunDetails& run = *details.run;
    run.averagesDone = averagesDone;
    run.serialNumber = serialNumber;
    run.revision = revision;
}

void RunDetailsRecorder::Finish(CWQDDoc& doc, bool stopped, const std::string& failure) {
    // The run details are optional, so their presence is tested before they are dereferenced
    // below.
    if (!m_bStored || !doc.m_details.run) {
        return;
    }
    RunDetails& run = *doc.m_details.run;
    run.ended = Now();
    // A stop outranks a failure: with both given, the outcome is stopped and the message is
    // dropped.
    run.outcome = stopped ? kOutcomeStopped : failure.empty() ? kOutcomeCompleted : kOutcomeFailed;
    run.failure = stopped ? std::string() : failure;
    doc.SetModifiedFlag(true);
}
