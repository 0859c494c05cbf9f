#pragma once
// A fit of a document made again after each average of a run, on a thread
// of its own, so that neither the run nor the window waits for it. Each fit
// takes a copy of the document's data as they are when it is asked for; its
// outcome comes back on the user-interface thread. A fit asked for while
// another is under way waits for it and replaces any that still waits, and
// the outcome of a fit that a later one superseded is dropped: only the data
// as they are now matter, and fits never queue up behind a run.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/fit_choice.h"
#include "analysis/fit_document.h"
#include "analysis/fit_thread.h"

class CWQDDoc;

// A fit of a document as the fit panel asks for it: of the running average
// (with request.components 0 the data choose among 1, 2 and 3), or of each
// average.
struct DocumentFitJob {
    FitRequest request;
    bool eachAverage = false;
};

// Its outcome, as a window keeps it.
struct DocumentFitResult {
    // The running average's fit, or why there is none (the chosen one's when
    // the data chose); none for the fits of each average.
    std::optional<ExpFitOutcome> outcome;
    std::optional<ComponentChoice> choice;
    std::optional<EachAverageFits> each;
    // The request, with the components chosen when the data chose them.
    FitRequest request;
    // The data fitted: a copy of the document's when the fit was asked for.
    std::shared_ptr<const CWQDDoc> data;
};

// Fits doc as job asks, now, on this thread.
DocumentFitResult FitDocumentAsAsked(const CWQDDoc& doc, const DocumentFitJob& job);

// A document with doc's data and settings, and nothing else of it: no
// details, no path, no views.
std::shared_ptr<CWQDDoc> CopyDocumentData(const CWQDDoc& doc);

// What a live fit fits with: FitDocumentAsAsked, unless a test put another
// in force (ScopedLiveFitter) to hold a fit at a moment of its choosing.
using LiveFitter = std::function<DocumentFitResult(const CWQDDoc&, const DocumentFitJob&)>;
class ScopedLiveFitter {
public:
    explicit ScopedLiveFitter(LiveFitter fitter);
    ~ScopedLiveFitter();
    ScopedLiveFitter(const ScopedLiveFitter&) = delete;
    ScopedLiveFitter& operator=(const ScopedLiveFitter&) = delete;

private:
    LiveFitter m_previous;
};

class LiveFit {
public:
    // Runs on the user-interface thread with the outcome of the last fit asked for.
    using Done = std::function<void(const DocumentFitResult&)>;

    LiveFit();
    // Waits for a fit under way; its outcome, and one still waiting, are dropped.
    ~LiveFit();
    LiveFit(const LiveFit&) = delete;
    LiveFit& operator=(const LiveFit&) = delete;

    // Fits a copy of doc's data as job asks, off this thread, and hands the
    // outcome to done unless a later Fit or Cancel came first.
    void Fit(const CWQDDoc& doc, const DocumentFitJob& job, Done done);
    // Drops the fit still waiting and the outcome of the one under way.
    void Cancel();
    // Whether a fit was asked for whose outcome has not been handed over
    // (nor dropped).
    bool Pending() const { return m_pending; }

private:
    // On this thread: the outcome of fit number, unless it was superseded.
    void Deliver(std::uint64_t number, const DocumentFitResult& result);

    Done m_done;
    std::uint64_t m_asked = 0;  // on the user-interface thread
    bool m_pending = false;
    // The posted outcomes hold it weakly: one that comes after the fit went does nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>();
    // The fit's thread's view of m_alive; never changed, so that it may read
    // it while this thread lets m_alive go.
    const std::weak_ptr<int> m_aliveForTasks{m_alive};
    FitThread m_thread;  // last, so that it goes first
};
