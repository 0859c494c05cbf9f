/*
 * Keeps two vectors in step, so that index i means the same document in both; each insertion or
 * removal must touch both at the same place. Open documents come first and are only pointed to,
 * files follow and are owned, and OpenCount gives the border between them. SyncOpenDocuments has
 * to run after a document closes and before the set is used again, since titles and curves are
 * read through the stored pointers.
 */
#include "view/comparison_set.h"

#include <algorithm>

#include "record/wqddoc.h"
#include "view/result_presentation.h"

// Constructor and destructor are defined here because destroying the owned documents needs the
// complete CWQDDoc, which the header only declares.
ComparisonSet::ComparisonSet() = default;
ComparisonSet::~ComparisonSet() = default;

std::size_t ComparisonSet::OpenCount() const {
    return static_cast<std::size_t>(std::count_if(m_sources.begin(), m_sources.end(),
                                                  [](const Source& s) { return !s.owned; }));
}

// Returns the lowest colour not in use, so one freed by a leaving document is given out again.
// With all ten taken, 10 entries give 0 and 12 give 2.
int ComparisonSet::FreeColour() const {
    for (int colour = 0; colour < kMaxComparisonCurves; ++colour) {
        const bool taken = std::any_of(m_entries.begin(), m_entries.end(),
                                       [colour](const Entry& e) { return e.colour == colour; });
        if (!taken) {
            return colour;
        }
    }
    return static_cast<int>(m_entries.size() % kMaxComparisonCurves);
}

bool ComparisonSet::SyncOpenDocuments(const std::vector<const CWQDDoc*>& open) {
    bool changed = false;
    // Closed documents leave.
    for (std::size_t i = m_sources.size(); i-- > 0;) {
        const Source& source = m_sources[i];
        // Only the address is compared; a document that has closed must not be read.
        if (!source.owned && std::find(open.begin(), open.end(), source.doc) == open.end()) {
            // The loop runs from the end, so erasing does not shift the indices still to be
            // visited.
            m_sources.erase(m_sources.begin() + static_cast<std::ptrdiff_t>(i));
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    // New ones join after the open ones already listed, before the files.
    for (const CWQDDoc* doc : open) {
        const auto listed = std::find_if(m_sources.begin(), m_sources.end(),
                                         [doc](const Source& s) { return s.doc == doc; });
        if (listed == m_sources.end()) {
            const auto at = static_cast<std::ptrdiff_t>(OpenCount());
            m_sources.insert(m_sources.begin() + at, Source{doc, nullptr});
            // FreeColour runs before the new entry is in the list, so its default colour is not
            // mistaken for a taken one.
            m_entries.insert(m_entries.begin() + at, Entry{doc->GetTitle(), true, FreeColour()});
            changed = true;
        }
    }
    // Titles follow the documents (Save As renames one).
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        if (m_entries[i].name != m_sources[i].doc->GetTitle()) {
            m_entries[i].name = m_sources[i].doc->GetTitle();
            changed = true;
        }
    }
    return changed;
}

void ComparisonSet::AddFile(std::unique_ptr<CWQDDoc> doc, const std::string& name) {
    m_entries.push_back({name.empty() ? doc->GetTitle() : name, true, FreeColour()});
    // The pointer is taken before ownership moves; the document itself stays at the same address.
    const CWQDDoc* read = doc.get();
    m_sources.push_back(Source{read, std::move(doc)});
}

void ComparisonSet::SetChecked(std::size_t index, bool checked) {
    if (index < m_entries.size()) {
        m_entries[index].checked = checked;
    }
}

std::vector<ComparisonSet::CheckedDocument> ComparisonSet::CheckedDocuments() const {
    std::vector<CheckedDocument> checked;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        if (m_entries[i].checked) {
            checked.push_back({m_entries[i].name, m_sources[i].doc, m_entries[i].colour});
        }
    }
    return checked;
}

std::vector<ComparisonCurve> ComparisonSet::Curves() const {
    std::vector<ComparisonCurve> curves;
    for (const CheckedDocument& checked : CheckedDocuments()) {
        const CWQDDoc& doc = *checked.doc;
        // A negative count would turn into a huge size in the conversion, hence the lower limit of
        // 0.
        const auto n = static_cast<std::size_t>(std::max(ChartPointCount(doc), 0));
        curves.push_back({checked.name, {doc.m_dTime, n}, {doc.m_dAverage, n}, checked.colour});
    }
    return curves;
}
