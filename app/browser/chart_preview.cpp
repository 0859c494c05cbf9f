#include "app/browser/chart_preview.h"

#include <QPainter>

#include "framework/qt/painter_dc.h"
#include "record/document_io.h"
#include "record/wqddoc.h"
#include "view/result_presentation.h"

ChartPreview::ChartPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("browserPreview"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
}

ChartPreview::~ChartPreview() = default;

void ChartPreview::Show(const std::string& path) {
    m_path = path;
    m_doc.reset();
    m_error.clear();
    if (!path.empty()) {
        m_doc = ReadDocumentQuietly(path, m_error);
    }
    update();
}

void ChartPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    CPainterDC dc(painter, CSize{width(), height()});
    const CRect area{0, 0, width(), height()};
    if (m_doc && m_doc->m_nPoints > 0) {
        DrawResults(&dc, area, *m_doc);
    } else if (!m_path.empty()) {
        dc.DrawText(m_doc ? "No data." : m_error, area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}
