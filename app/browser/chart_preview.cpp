/*
 * Reads the chosen documents from their files in Show and keeps them with their errors, so that
 * painting works from memory. One document is drawn as its own chart, or as a line saying why
 * there is none; several are overlaid, below a note when more were asked for than are shown.
 */
#include "app/browser/chart_preview.h"

#include <QPainter>
#include <algorithm>

#include "framework/qt/painter_dc.h"
#include "record/document_io.h"
#include "record/wqddoc.h"
#include "view/comparison_chart.h"
#include "view/result_presentation.h"

namespace {

// Room above an overlay for the line that says not all are shown.
constexpr int kNoteHeight = 20;

}  // namespace

ChartPreview::ChartPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("browserPreview"));
    // Qt does not clear the background first, so paintEvent must fill the whole widget before it
    // draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
}

// Defined here because the header only declares CWQDDoc, and the unique_ptr needs the whole type
// to delete it.
ChartPreview::~ChartPreview() = default;

void ChartPreview::Show(const std::vector<File>& files) {
    m_shown.clear();
    m_nAsked = files.size();
    // Files beyond the limit are not read; m_nAsked keeps the full count for the note.
    const std::size_t shown = std::min<std::size_t>(files.size(), kMaxComparisonCurves);
    for (std::size_t i = 0; i < shown; ++i) {
        Shown& one = m_shown.emplace_back();
        one.file = files[i];
        one.doc = ReadDocumentQuietly(one.file.path, one.error);
    }
    update();
}

const std::string& ChartPreview::Path() const {
    // Returned by reference, so the empty path has to outlive the call.
    static const std::string none;
    return m_shown.size() == 1 ? m_shown.front().file.path : none;
}

const CWQDDoc* ChartPreview::Document() const {
    return m_shown.size() == 1 ? m_shown.front().doc.get() : nullptr;
}

void ChartPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    CPainterDC dc(painter, CSize{width(), height()});
    CRect area{0, 0, width(), height()};
    if (m_shown.size() == 1) {
        const Shown& one = m_shown.front();
        if (one.doc && one.doc->m_nPoints > 0) {
            DrawResults(&dc, area, *one.doc);
        } else {
            dc.DrawText(one.doc ? "No data." : one.error, area,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        return;
    }
    if (m_shown.empty()) {
        return;
    }
    if (m_nAsked > m_shown.size()) {
        const std::string note = "The first " + std::to_string(m_shown.size()) + " of " +
                                 std::to_string(m_nAsked) + " selected documents.";
        dc.DrawText(note, CRect{0, 0, width(), kNoteHeight},
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        area.top = kNoteHeight;
    }
    std::vector<ComparisonCurve> curves;
    for (const Shown& one : m_shown) {
        // A document that could not be read stays in the list with no points, so that it keeps its
        // legend entry; a negative count becomes 0 before the cast to an unsigned type.
        const auto n = one.doc ? static_cast<std::size_t>(std::max(ChartPointCount(*one.doc), 0))
                               : std::size_t{0};
        curves.push_back({one.file.name,
                          {one.doc ? one.doc->m_dTime : nullptr, n},
                          {one.doc ? one.doc->m_dAverage : nullptr, n}});
    }
    DrawComparison(&dc, area, curves, Normalization::None);
}
