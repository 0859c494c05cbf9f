#pragma once
// Where a series runs without windows (wqdtool, tests, benchmarks): each
// step's document is kept here for the step's duration only, named after its
// file; progress and the end go to the functions given.

#include <functional>
#include <memory>
#include <optional>

#include "series/series_run.h"

class HeadlessSeriesSite : public ISeriesSite {
public:
    CWQDDoc* OpenStepDocument(const SeriesStep& step, const std::string& path) override;
    void StepDocumentChanged(CWQDDoc&) override {}
    void StepDocumentDone(CWQDDoc&) override;
    void SeriesProgress(const std::string& text, int stepsDone, int steps) override;
    void SummaryChanged(const std::vector<SummaryRow>&) override {}
    void SeriesEnded(const SeriesOutcome& outcome) override;
    void InstrumentLost(std::size_t index, const LinkLoss& loss) override;
    void InstrumentBack(std::size_t index, const LinkLoss& loss) override;

    // How the series ended; nothing while it runs.
    const std::optional<SeriesOutcome>& Outcome() const { return m_outcome; }

    std::function<void(const std::string& text, int stepsDone, int steps)> onProgress;
    // Called before a step's document is made, with the step and its file.
    std::function<void(const SeriesStep& step, const std::string& path)> onOpen;
    // The instrument lost in step index, and back.
    std::function<void(std::size_t index, const LinkLoss& loss)> onLost;
    std::function<void(std::size_t index, const LinkLoss& loss)> onBack;

private:
    std::unique_ptr<CWQDDoc> m_doc;
    std::optional<SeriesOutcome> m_outcome;
};
