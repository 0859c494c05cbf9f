#pragma once
// What the loader fuzzers share: the bounds every loaded record must keep.

#include "record/wqddoc.h"

// Stops the run when a loaded record would make its users index past the arrays.
inline void TrapUnlessWithinArrays(const CWQDDoc& doc) {
    if (doc.m_nPoints < 0 || doc.m_nPoints > kMaxPoints || doc.m_nAverages < 0 ||
        doc.m_nAverages > kMaxCurves || doc.m_nAveragesDone < 0 ||
        doc.m_nAveragesDone > kMaxCurves) {
        __builtin_trap();
    }
}
