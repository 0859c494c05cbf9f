/*
 * Fits a copy of a document on a worker thread and brings the outcome back to the user-interface
 * thread. Fit numbers each request and hands the job to the FitThread, which calls the fitter in
 * force and posts the result; Deliver then passes on the result whose number is still the latest.
 * Raising m_asked is thus all it takes to make an earlier fit's outcome void.
 */
#include "analysis/live_fit.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "framework/host.h"
#include "record/wqddoc.h"

namespace {

// The fitter in force, read by every fit's thread.
std::mutex g_fitterMutex;
LiveFitter g_fitter;

// Returns a copy, so the lock is not held during a fit and an exchange does not disturb one under
// way.
LiveFitter CurrentFitter() {
    const std::lock_guard lock(g_fitterMutex);
    return g_fitter ? g_fitter : LiveFitter(FitDocumentAsAsked);
}

LiveFitter ExchangeFitter(LiveFitter fitter) {
    const std::lock_guard lock(g_fitterMutex);
    return std::exchange(g_fitter, std::move(fitter));
}

}  // namespace

ScopedLiveFitter::ScopedLiveFitter(LiveFitter fitter)
    : m_previous(ExchangeFitter(std::move(fitter))) {}

// Puts back what its constructor took out, so nested ones must end in the reverse order of their
// making.
ScopedLiveFitter::~ScopedLiveFitter() {
    ExchangeFitter(std::move(m_previous));
}

DocumentFitResult FitDocumentAsAsked(const CWQDDoc& doc, const DocumentFitJob& job) {
    DocumentFitResult result;
    result.request = job.request;
    if (job.eachAverage) {
        result.each = FitEachAverage(doc, job.request);
    } else if (job.request.components == 0) {
        result.choice = ChooseComponents(doc, job.request);
        if (result.choice->Ok()) {
            result.outcome = ExpFitOutcome{result.choice->Fit(), {}};
            // A request for 0 components whose chosen fit has two terms is reported as a request
            // for 2.
            result.request.components = static_cast<int>(result.choice->Fit().components.size());
        } else {
            result.outcome = ExpFitOutcome{{}, result.choice->reason};
        }
    } else {
        result.outcome = FitDocument(doc, job.request);
    }
    return result;
}

// Copies field by field: a field added to the document that fits depend on must be added here too,
// or they see its default.
std::shared_ptr<CWQDDoc> CopyDocumentData(const CWQDDoc& doc) {
    auto copy = std::make_shared<CWQDDoc>();
    copy->m_nActinicAmplitude = doc.m_nActinicAmplitude;
    copy->m_nActinicDuration = doc.m_nActinicDuration;
    copy->m_nProbeAmplitude = doc.m_nProbeAmplitude;
    copy->m_nProbeDuration = doc.m_nProbeDuration;
    copy->m_nPulses = doc.m_nPulses;
    copy->m_nSeparationMin = doc.m_nSeparationMin;
    copy->m_nSeparationMax = doc.m_nSeparationMax;
    copy->m_nAverages = doc.m_nAverages;
    copy->m_nAveragesDone = doc.m_nAveragesDone;
    copy->m_nRepetition = doc.m_nRepetition;
    copy->m_nPoints = doc.m_nPoints;
    std::copy(std::begin(doc.m_dTime), std::end(doc.m_dTime), copy->m_dTime);
    for (int row = 0; row < kMaxCurves; ++row) {
        std::copy(std::begin(doc.m_dCurve[row]), std::end(doc.m_dCurve[row]), copy->m_dCurve[row]);
    }
    std::copy(std::begin(doc.m_dAverage), std::end(doc.m_dAverage), copy->m_dAverage);
    copy->m_dScale = doc.m_dScale;
    copy->m_dOffset = doc.m_dOffset;
    copy->m_nIntegrationGain = doc.m_nIntegrationGain;
    copy->m_dAdcTime = doc.m_dAdcTime;
    copy->m_nMode = doc.m_nMode;
    copy->m_dSignalMin = doc.m_dSignalMin;
    copy->m_dSignalMax = doc.m_dSignalMax;
    copy->m_dBackgroundMin = doc.m_dBackgroundMin;
    copy->m_dBackgroundMax = doc.m_dBackgroundMax;
    copy->m_nPreampGain = doc.m_nPreampGain;
    copy->m_bAdcSampleLock = doc.m_bAdcSampleLock;
    return copy;
}

LiveFit::LiveFit() = default;

LiveFit::~LiveFit() {
    // Let go before m_thread is joined, so that an outcome posted by the last job finds it expired
    // and leaves this object alone.
    m_alive.reset();
}

void LiveFit::Fit(const CWQDDoc& doc, const DocumentFitJob& job, Done done) {
    m_done = std::move(done);
    m_pending = true;
    // The data are copied here, on the caller's thread, before the job is queued. The job may use
    // this because the thread is joined before the object is gone.
    m_thread.Run([this, number = ++m_asked,
                  data = std::shared_ptr<const CWQDDoc>(CopyDocumentData(doc)), job,
                  alive = m_aliveForTasks] {
        DocumentFitResult result = CurrentFitter()(*data, job);
        result.data = data;
        AfxHost().PostToUserInterface([this, alive, number, result = std::move(result)] {
            if (alive.lock()) {
                Deliver(number, result);
            }
        });
    });
}

void LiveFit::Cancel() {
    m_thread.DropWaiting();
    // Reaches the fit under way, which DropWaiting does not: if number 5 is running, m_asked
    // becomes 6 and Deliver(5) returns at once.
    ++m_asked;
    m_pending = false;
}

void LiveFit::Deliver(std::uint64_t number, const DocumentFitResult& result) {
    if (number != m_asked) {
        return;
    }
    m_pending = false;
    if (m_done) {
        m_done(result);
    }
}
