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

void RunDetailsRecorder::FigureKnown(CWQDDoc& doc, std::optional<double> value,
                                     std::optional<double> standardError) {
    if (m_bStored && doc.m_details.run && doc.m_details.run->until) {
        UntilDetails& until = *doc.m_details.run->until;
        until.value = value;
        until.standardError = standardError;
    }
}

void RunDetailsRecorder::Finish(CWQDDoc& doc, bool stopped, const std::string& failure,
                                bool precise) {
    if (!m_bStored || !doc.m_details.run) {
        return;
    }
    RunDetails& run = *doc.m_details.run;
    run.ended = Now();
    const bool completed = !stopped && failure.empty();
    run.outcome = precise     ? kOutcomePrecise
                  : stopped   ? kOutcomeStopped
                  : completed ? kOutcomeCompleted
                              : kOutcomeFailed;
    run.failure = stopped || precise ? std::string() : failure;
    if (run.until) {
        run.until->end = precise ? kUntilPrecise : completed ? kUntilAveragesDone : "";
    }
    doc.SetModifiedFlag(true);
}

void RunDetailsRecorder::Interrupted(CWQDDoc& doc, const RunInterruption& interruption) {
    m_start.interruptions.push_back(interruption);
    KeepInterruptions(doc);
}

void RunDetailsRecorder::Back(CWQDDoc& doc, const std::string& back) {
    if (!m_start.interruptions.empty()) {
        m_start.interruptions.back().back = back;
        KeepInterruptions(doc);
    }
}

void RunDetailsRecorder::KeepInterruptions(CWQDDoc& doc) {
    if (m_bStored && doc.m_details.run) {
        doc.m_details.run->interruptions = m_start.interruptions;
        doc.SetModifiedFlag(true);
    }
}
