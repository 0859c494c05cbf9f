#pragma once
// What the loader fuzzers share: the opening of bytes as a document file,
// the bounds every loaded record must keep, and what a loaded document goes
// on to drive: its exports, a fit of its running average and the window's
// drawing of it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/exp_fit.h"
#include "analysis/fit_document.h"
#include "framework/headless/headless_host.h"
#include "framework/memfile.h"
#include "framework/recording_dc.h"
#include "record/document_io.h"
#include "record/export_formats.h"
#include "record/export_text.h"
#include "record/wqddoc.h"
#include "view/result_presentation.h"

// Stops the run when a loaded record would make its users index past the arrays.
inline void TrapUnlessWithinArrays(const CWQDDoc& doc) {
    if (doc.m_nPoints < 0 || doc.m_nPoints > kMaxPoints || doc.m_nAverages < 0 ||
        doc.m_nAverages > kMaxCurves || doc.m_nAveragesDone < 0 ||
        doc.m_nAveragesDone > kMaxCurves) {
        __builtin_trap();
    }
}

// Opens the bytes as a document file through the framework's open flow, from
// memory, with host answering: the loaded document, or null when the file
// was refused. Stops the run when a refused file does not show exactly one
// message, or a loaded record would make its users index past the arrays.
inline std::unique_ptr<CWQDDoc> OpenFuzzedDocument(const HeadlessHost& host,
                                                   const std::uint8_t* data, std::size_t size) {
    CMemFile file(std::string_view(reinterpret_cast<const char*>(data), size), "input.wqd");
    auto doc = OpenDocumentFrom(file);
    if (!doc) {
        if (host.Messages().size() != 1) {
            __builtin_trap();  // a refused file shows exactly one message
        }
        return nullptr;
    }
    TrapUnlessWithinArrays(*doc);
    return doc;
}

// The number of times c occurs in text.
inline std::size_t CountOf(const std::string& text, char c) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// Exports the document in every format, fits its running average (with 1 to
// 3 components, chosen by the record so that each input always takes the
// same path) and draws it on the recording surface as the window does, with
// the fit and its residuals, and time labels for some inputs. Stops the run
// when an export holds another number of points than the record, or a fit
// that reports success has a residual that is not a finite number.
inline void UseLoadedDocument(const CWQDDoc& doc) {
    const auto points = static_cast<std::size_t>(doc.m_nPoints);
    const nlohmann::ordered_json json = BuildJsonExport(doc);
    if (CountOf(BuildExportText(doc), '\n') != points ||
        CountOf(BuildCsvExport(doc), '\n') != points + 1 || json.at("time_us").size() != points ||
        json.dump().empty()) {
        __builtin_trap();
    }
    const int components = 1 + static_cast<unsigned>(doc.m_nPoints) % 3;
    const ExpFitOutcome outcome = FitDocument(doc, FitRequest(components, FitWindow{}));
    if (outcome.Ok() && !std::isfinite(outcome.fit.residualRms)) {
        __builtin_trap();
    }
    const CRect client{0, 0, 640, 480};
    CRecordingDC dc(CSize{client.right, client.bottom});
    DrawResults(&dc, client, doc,
                {.timeLabels = doc.m_nAveragesDone % 2 == 1,
                 .fit = outcome.Ok() ? &outcome.fit : nullptr,
                 .residuals = true});
}
