#include "view/kept_fit_connection.h"

#include "analysis/kept_fit.h"
#include "framework/log.h"
#include "record/wqddoc.h"
#include "view/window_fit.h"

namespace {

// Drops doc's kept fit when doc's data are no longer those it was made from;
// a kept fit that cannot be read is left as it is.
void DropStaleKeptFit(CWQDDoc& doc) {
    std::string error;
    const std::optional<KeptFit> kept = ReadDocumentKeptFit(doc, error);
    if (kept && !KeptFitMatches(*kept, doc)) {
        doc.m_details.fit.reset();
    }
}

}  // namespace

void KeptFitConnection::Connect(WindowFit& fit, CWQDDoc& doc) {
    fit.SetKeeper([&doc](const nlohmann::json& kept) {
        StoreDocumentKeptFit(doc, kept);
        doc.SetModifiedFlag(true);
    });
    m_listening = doc.Listen([&doc](DocumentEvent event) {
        if (event == DocumentEvent::Changed) {
            DropStaleKeptFit(doc);
        }
    });
    std::string error;
    if (const std::optional<KeptFit> kept = ReadDocumentKeptFit(doc, error)) {
        if (!fit.Restore(doc, *kept)) {
            doc.m_details.fit.reset();
        }
    } else if (!error.empty()) {
        LogNote(doc.GetPathName() + ": " + error);
    }
}
