#pragma once
// The documents a comparison window overlays: the open documents, which join
// as they open and leave as they close, and documents read from files for
// the comparison alone, which the set keeps. Each can be checked or not; the
// checked ones give the curves of the overlay (their running averages). Each
// keeps the colour it got when it joined while it stays in the set, whatever
// the others do.

#include <memory>
#include <string>
#include <vector>

#include "view/comparison_chart.h"

class CWQDDoc;

class ComparisonSet {
public:
    struct Entry {
        std::string name;
        bool checked = true;
        int colour = 0;  // the overlay's colour of the document
    };
    struct CheckedDocument {
        std::string name;
        const CWQDDoc* doc;
        int colour;
    };

    ComparisonSet();
    ~ComparisonSet();

    // Takes the documents open now, oldest first: new ones join, checked,
    // before the files; closed ones leave; names follow the documents'
    // titles. True when the list changed.
    bool SyncOpenDocuments(const std::vector<const CWQDDoc*>& open);
    // Adds a document read from a file, checked, named name (by its title
    // when name is empty).
    void AddFile(std::unique_ptr<CWQDDoc> doc, const std::string& name = {});

    const std::vector<Entry>& Entries() const { return m_entries; }
    void SetChecked(std::size_t index, bool checked);

    // The checked documents, in the list's order: valid until the set or the
    // documents change.
    std::vector<CheckedDocument> CheckedDocuments() const;
    // The running averages of the checked documents, in the list's order,
    // each in its document's colour, read in place: valid until the set or
    // the documents change.
    std::vector<ComparisonCurve> Curves() const;

    Normalization m_normalization = Normalization::None;

private:
    struct Source {
        const CWQDDoc* doc;
        std::unique_ptr<CWQDDoc> owned;  // set for a document read from a file
    };
    std::size_t OpenCount() const;
    // The first colour no listed document has; when all are taken, they
    // are shared in turn.
    int FreeColour() const;

    std::vector<Entry> m_entries;
    std::vector<Source> m_sources;  // in step with m_entries
};
