#pragma once
// Texts in their natural order, as people sort file names and samples:
// a run of digits counts by its value ("leaf 9" before "leaf 10", "run-2"
// before "run-10"), letters without regard to case. The same in every
// locale, the "C" locale of a bare system included.

#include <QString>

// Below 0, 0 or above 0 as a comes before, with or after b.
int NaturalCompare(const QString& a, const QString& b);
