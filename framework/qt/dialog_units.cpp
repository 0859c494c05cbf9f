/*
 * Converts template measures to pixels in two steps: the font's metrics give the base units, by
 * which positions and sizes are then scaled.
 */
#include "framework/qt/dialog_units.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include "framework/dialog_template.h"

namespace {

// a * b / c rounded to the nearest integer.
int MulDiv(int a, int b, int c) {
    // The product is formed in 64 bits so that it cannot overflow. Half of c, with the product's
    // sign, rounds halves away from zero: 7 * 6 / 4 gives 11, and -7 * 6 / 4 gives -11.
    long long product = static_cast<long long>(a) * b;
    return static_cast<int>((product + (product >= 0 ? c / 2 : -c / 2)) / c);
}

}  // namespace

QFont DialogFont(const DialogTemplate& dialogTemplate) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QFont requested(QString::fromStdString(dialogTemplate.fontName));
    if (QFontInfo(requested).exactMatch()) {
        font = requested;
    }
    font.setPointSize(dialogTemplate.fontPointSize > 0 ? dialogTemplate.fontPointSize : 8);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width, and the rest rounds the half: 338 pixels give
    // 13, then 7 for an average of 6.5.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
    return {MulDiv(x, units.cx, 4), MulDiv(y, units.cy, 8), MulDiv(cx, units.cx, 4),
            MulDiv(cy, units.cy, 8)};
}

QSize DialogUnitsToPixels(const DialogBaseUnits& units, int cx, int cy) {
    return {MulDiv(cx, units.cx, 4), MulDiv(cy, units.cy, 8)};
}
