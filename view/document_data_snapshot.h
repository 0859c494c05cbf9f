#pragma once
// A copy of what a document's chart and fit are made of (the mode, the point
// count, the times and the running average), for telling later whether those
// data changed: a run writes new averages, a loaded document brings others.
// The values are compared bit for bit, so that a point that is not a number
// still matches itself.

#include <array>

#include "record/wqddoc.h"

class DocumentDataSnapshot {
public:
    explicit DocumentDataSnapshot(const CWQDDoc& doc);

    bool Matches(const CWQDDoc& doc) const;

private:
    int m_nMode;
    int m_nPoints;
    std::array<double, kMaxPoints> m_time;
    std::array<double, kMaxPoints> m_average;
};
