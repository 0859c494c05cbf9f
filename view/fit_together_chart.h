#pragma once
// The chart of a fit of several documents together: each document's running
// average as squares in a colour of its own (the compare window's), its part
// of the fit as a line in the same colour, a legend naming them, and below
// the chart the residuals of all of them in one strip (view/fit_overlay.h).
// The chart draws copies of the documents' data made when they were fitted,
// so that it shows what was fitted after the documents change or close.
// Documents beyond the chart's colours are not drawn. Draws only through the
// surface and leaves its settings as it found them.

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "analysis/exp_fit.h"
#include "framework/types.h"
#include "plot/plot.h"

class CDC;
class CWQDDoc;

struct FittedDocument {
    std::string name;  // the legend's text
    int colour = 0;    // which of the chart's colours
    std::shared_ptr<const CWQDDoc> data;
    ExpFit fit;  // the document's part of the fit together
};

// What the chart draws of doc, copied: its mode, points, times and running average.
std::shared_ptr<const CWQDDoc> CopyChartData(const CWQDDoc& doc);

// Draws the documents into rect and returns the mapping of the chart above
// the strip; nothing when no chart was drawn (no point, too little room).
std::optional<PlotMapping> DrawFitTogether(CDC* pDC, const CRect& rect,
                                           std::span<const FittedDocument> documents);
