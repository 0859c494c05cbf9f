#pragma once
// A widget that shows a chart drawn through the drawing surface on white,
// within a small margin, or a line of text in the middle when the chart has
// nothing to draw. The compare and series windows show their charts in one.

#include <QWidget>
#include <functional>
#include <string>

#include "framework/types.h"

class CDC;

class ChartCanvas : public QWidget {
public:
    // draw draws into the rectangle and says whether it drew a chart.
    using Draw = std::function<bool(CDC* pDC, const CRect& rect)>;

    ChartCanvas(Draw draw, std::string emptyText, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Draw m_draw;
    std::string m_emptyText;
};
