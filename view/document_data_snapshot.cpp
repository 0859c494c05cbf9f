/*
 * Copies a document's mode, point count, times and running average, and later compares them with
 * what the document holds by then.
 */
#include "view/document_data_snapshot.h"

#include <algorithm>
#include <cstring>

namespace {

bool SameBits(const std::array<double, kMaxPoints>& kept, const double* values) {
    return std::memcmp(kept.data(), values, sizeof(double) * kMaxPoints) == 0;
}

}  // namespace

DocumentDataSnapshot::DocumentDataSnapshot(const CWQDDoc& doc)
    : m_nMode(doc.m_nMode), m_nPoints(doc.m_nPoints) {
    // All kMaxPoints entries are copied, whatever m_nPoints says, because Matches compares the
    // whole arrays.
    std::copy_n(doc.m_dTime, kMaxPoints, m_time.begin());
    std::copy_n(doc.m_dAverage, kMaxPoints, m_average.begin());
}

bool DocumentDataSnapshot::Matches(const CWQDDoc& doc) const {
    return doc.m_nMode == m_nMode && doc.m_nPoints == m_nPoints && SameBits(m_time, doc.m_dTime) &&
           SameBits(m_average, doc.m_dAverage);
}
