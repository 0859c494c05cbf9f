#pragma once
// Dialog units: templates place controls in units of a quarter of the dialog
// font's average character width and an eighth of its height, so a layout
// keeps its proportions with any font.

#include <QFont>
#include <QRect>
#include <QSize>

struct DialogTemplate;

// The template's font: "MS Shell Dlg" (and any face this platform lacks) is
// the platform's sans-serif face, at the template's point size.
QFont DialogFont(const DialogTemplate& dialogTemplate);

// Pixels per 4 horizontal and per 8 vertical dialog units.
struct DialogBaseUnits {
    int cx;
    int cy;
};

// From the font's metrics: cx is the average width of the 52 Latin letters,
// rounded; cy the font's height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy);
QSize DialogUnitsToPixels(const DialogBaseUnits& units, int cx, int cy);
