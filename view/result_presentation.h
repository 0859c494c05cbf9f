#pragma once
// The drawing of a document's results in its measurement window: a summary
// of the signal range across the top and, right of the form's controls, a
// chart with one blue line per completed average and the running average as
// black squares over them. The time axis is log10 of the time in the normal
// and background modes and the time itself in the scope modes.
//
// Beyond the plain drawing rules: a point whose x or y is not a finite number
// (a time of 0 or below on the log axis, as when a scope document is shown in
// a normal mode, or a ratio to a background that was zero) is left out of
// its curve, whose other points are drawn as usual; a curve left with no
// point is not drawn. Point and curve counts beyond the record's arrays are
// held to the arrays.

class CDC;
class CWQDDoc;
struct CRect;

void DrawResults(CDC* pDC, const CRect& clientRect, const CWQDDoc& doc);
