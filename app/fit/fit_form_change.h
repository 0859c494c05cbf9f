#pragma once
// How the fit panel's form differs from the form a fit was made with, in
// the panel's words: the panel marks a fit stale with them ("Fit again for
// 2 components.") until Fit is pressed again.

#include <QString>
#include <QStringList>

#include "analysis/fit_document.h"

// What a form asks for: the request, and whether each average is fitted on
// its own instead of the running average.
struct FitFormState {
    FitRequest request;
    bool each = false;
};

// What the form `now` asks for that the fit made as `made` asked is not:
// "2 components", "the times from 20 µs", "no weights", "the held values";
// empty when it asks for the same.
QStringList FitFormChanges(const FitFormState& made, const FitFormState& now);

// The stale mark of those changes: "Fit again for 2 components and no
// weights."
QString StaleFitText(const QStringList& changes);
