/*
 * Paints the widget white on each paint event and lets the stored draw function fill the area
 * inside the margin, showing the centred text when that function returns false.
 */
#include "app/pictures/chart_canvas.h"

#include <QPainter>

#include "framework/qt/painter_dc.h"

namespace {

constexpr int kChartMargin = 8;
constexpr int kMinimumWidth = 300;
constexpr int kMinimumHeight = 200;

}  // namespace

ChartCanvas::ChartCanvas(Draw draw, std::string emptyText, QWidget* parent)
    : QWidget(parent), m_draw(std::move(draw)), m_emptyText(std::move(emptyText)) {
    // Qt skips erasing the background with this set, so paintEvent must cover the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
}

void ChartCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    CPainterDC dc(painter, CSize{width(), height()});
    const CRect area{kChartMargin, kChartMargin, width() - kChartMargin, height() - kChartMargin};
    if (!m_draw(&dc, area)) {
        dc.DrawText(m_emptyText, area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}
