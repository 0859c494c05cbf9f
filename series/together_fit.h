#pragma once
// The fit of a series' measured steps together ("τ shared by the steps") on
// a thread of its own, so that the window's thread never waits for it: each
// fit takes the steps' documents as the series holds them in memory, and
// its rows come back, with each step's curve of the fit, through done. A fit
// asked for while another still waits replaces it: only the steps measured
// so far matter.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "series/series_summary.h"

class CWQDDoc;

class TogetherFit {
public:
    // The documents of rows, one for each (null where a row has none).
    using Documents = std::vector<std::shared_ptr<const CWQDDoc>>;
    // done runs on the fit's thread with the number the fit was asked for
    // under and the rows with their fits.
    using Done = std::function<void(std::uint64_t number, std::vector<SummaryRow> rows)>;

    explicit TogetherFit(Done done);
    // Waits for a fit under way; one still waiting is dropped.
    ~TogetherFit();
    TogetherFit(const TogetherFit&) = delete;
    TogetherFit& operator=(const TogetherFit&) = delete;

    // Fits rows together with docs (FitRowsTogether) once the fit before is
    // done; its number, counted from 1.
    std::uint64_t Fit(std::shared_ptr<const ResolvedSeries> series, Documents docs,
                      std::vector<SummaryRow> rows);

private:
    struct Request {
        std::uint64_t number;
        std::shared_ptr<const ResolvedSeries> series;
        Documents docs;
        std::vector<SummaryRow> rows;
    };

    void Run(std::stop_token stop);

    Done m_done;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::optional<Request> m_waiting;
    std::uint64_t m_asked = 0;
    std::jthread m_thread;  // last: it starts once the rest is made
};
