// The chart of a measurement window under the user's hands: the readout in
// the status bar, zoom by a dragged rectangle or the wheel, reset, the time
// labels, the fit over it, and the chart drawn as a picture.

#include <algorithm>
#include <cmath>

#include "framework/cmdtarget.h"
#include "framework/host.h"
#include "view/chart_overlay.h"
#include "view/chart_readout.h"
#include "view/form_ids.h"
#include "view/wqdview.h"

namespace {

// The profile entry that keeps the time-labels choice (0 off, 1 on).
constexpr const char* kChartSection = "Chart";
constexpr const char* kTimeLabelsEntry = "TimeLabels";

// One wheel notch away from the user shows this share of the range about the pointer.
constexpr double kWheelZoomPerNotch = 0.8;

// The gap between the form's controls and the chart in the form's own layout:
// its group boxes end 99 pixels from the left, the chart starts at 110.
constexpr int kFormChartGap = 11;

}  // namespace

bool CWQDView::TimeLabelsFromProfile() {
    return AfxHost().Profile().GetProfileInt(kChartSection, kTimeLabelsEntry, 0) == 1;
}

ResultChartOptions CWQDView::ChartOptions() const {
    ResultChartOptions options;
    // Right of the form as laid out here, never left of where it was designed.
    options.plotLeft = std::max(kResultPlotLeft, GetControlsRect().right + kFormChartGap);
    options.zoom = m_zoom;
    options.timeLabels = m_bTimeLabels;
    options.fit = m_fit.ShownFor(*GetDocument());
    options.fitStale = m_fit.Stale();
    options.residuals = m_fit.m_bShowResiduals;
    return options;
}

void CWQDView::OnDraw(CDC* pDC) {
    const CWQDDoc& doc = *GetDocument();
    m_fit.ForgetIfDataChanged(doc);
    const std::optional<PlotMapping> mapping =
        DrawResults(pDC, GetClientRect(), doc, ChartOptions());
    m_chart.reset();
    if (mapping) {
        m_chart.emplace(*mapping);
    }
    // The readout follows the chart as drawn now (a zoom, new data) without
    // waiting for the pointer to move.
    if (m_ptPointer) {
        m_nHighlight = ShowReadoutText(*m_ptPointer);
    }
    if (!m_chart) {
        m_nHighlight = -1;
        return;
    }
    if (m_nHighlight >= ChartPointCount(doc)) {
        m_nHighlight = -1;
    }
    if (m_nHighlight >= 0) {
        DrawPointHighlight(
            pDC, m_chart->DevicePoint(ChartX(doc, m_nHighlight), doc.m_dAverage[m_nHighlight]));
    }
    if (m_bDragging) {
        DrawRubberBand(pDC, CRect{m_ptDragStart.x, m_ptDragStart.y, m_ptDragEnd.x, m_ptDragEnd.y});
    }
}

int CWQDView::ShowReadoutText(std::optional<CPoint> point) {
    std::optional<ChartReadout> readout;
    if (point && m_chart) {
        readout = ReadChart(*m_chart, *GetDocument(), *point);
    }
    AfxHost().SetStatusPaneText(ID_INDICATOR_READOUT, ReadoutText(readout, *GetDocument()));
    return readout ? readout->point : -1;
}

void CWQDView::ShowReadout(std::optional<CPoint> point) {
    m_ptPointer = point;
    const int highlight = ShowReadoutText(point);
    if (highlight != m_nHighlight) {
        m_nHighlight = highlight;
        Invalidate(false);
    }
}

void CWQDView::OnMouseMove(UINT, CPoint point) {
    if (m_bDragging && m_chart) {
        m_ptDragEnd = m_chart->ClampToFrame(point);
        Invalidate(false);
    }
    ShowReadout(point);
}

void CWQDView::OnMouseLeave() {
    ShowReadout(std::nullopt);
}

void CWQDView::OnLButtonDown(UINT, CPoint point) {
    if (m_chart && m_chart->InFrame(point)) {
        m_bDragging = true;
        m_ptDragStart = m_ptDragEnd = point;
    }
}

void CWQDView::OnLButtonUp(UINT, CPoint point) {
    if (!m_bDragging) {
        return;
    }
    m_bDragging = false;
    Invalidate(false);
    if (!m_chart) {
        return;
    }
    m_ptDragEnd = m_chart->ClampToFrame(point);
    const CRect band{m_ptDragStart.x, m_ptDragStart.y, m_ptDragEnd.x, m_ptDragEnd.y};
    if (std::abs(band.Width()) < kClickLimit || std::abs(band.Height()) < kClickLimit) {
        return;  // a click
    }
    if (const auto zoom = m_chart->ZoomOfRect(band)) {
        m_zoom = *zoom;
    }
}

void CWQDView::OnLButtonDblClk(UINT, CPoint point) {
    if (m_chart && m_chart->InFrame(point)) {
        OnResetZoom();
    }
}

bool CWQDView::OnMouseWheel(UINT nFlags, int zDelta, CPoint point) {
    if (!m_chart || !m_chart->InFrame(point) || zDelta == 0) {
        return false;
    }
    const double factor = std::pow(kWheelZoomPerNotch, static_cast<double>(zDelta) / WHEEL_DELTA);
    if (nFlags & MK_SHIFT) {
        m_zoom.y = m_chart->YZoomedAbout(point, factor);
    } else {
        m_zoom.x = m_chart->XZoomedAbout(point, factor);
    }
    Invalidate(false);
    return true;
}

void CWQDView::OnResetZoom() {
    m_zoom = {};
    Invalidate(false);
}

void CWQDView::OnUpdateResetZoom(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_zoom.Any());
}

void CWQDView::OnTimeLabels() {
    m_bTimeLabels = !m_bTimeLabels;
    AfxHost().Profile().WriteProfileInt(kChartSection, kTimeLabelsEntry, m_bTimeLabels ? 1 : 0);
    Invalidate(false);
}

void CWQDView::OnUpdateTimeLabels(CCmdUI* pCmdUI) {
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(m_bTimeLabels ? 1 : 0);
}

bool CWQDView::HasChart() const {
    return ChartPointCount(*GetDocument()) > 0;
}

CSize CWQDView::ChartPictureSize() const {
    const CRect client = GetClientRect();
    const int left = ChartOptions().plotLeft;
    return {std::max(client.right - left + kResultMargin, 1), std::max(client.Height(), 1)};
}

void CWQDView::DrawChartPicture(CDC* pDC, const CRect& rect) const {
    ResultChartOptions options = ChartOptions();
    options.plotLeft = rect.left + kResultMargin;
    DrawResults(pDC, rect, *GetDocument(), options);
}
