#pragma once
// The weights of a fit of a document's running average: the standard error
// of the mean of its averages at each point.
//
// The spread of two or three values alone is a poor estimate: now and then
// it is near zero, and that point would take almost all the weight. So the
// variance at each point is pooled with its neighbours on the time axis
// (a window of points that together rest on at least kPooledDegrees degrees
// of freedom, fewer at the ends of the record), which holds as long as the
// noise changes slowly from point to point, as the instrument's does. The
// standard error is √(pooled variance / averages).

#include <vector>

class CWQDDoc;

constexpr int kPooledDegrees = 20;
// From this many averages on, a fit is weighted unless asked otherwise.
constexpr int kAutomaticWeightAverages = 3;

// The averages the weights rest on: the completed rows of the record.
int WeightAverages(const CWQDDoc& doc);

// One standard error per point of the record (m_nPoints of them); empty with
// fewer than two averages. A point whose neighbourhood holds a value that is
// not a finite number gets one that is not either.
std::vector<double> AverageStandardErrors(const CWQDDoc& doc);
