/*
 * Carries CDC drawing calls over to a QPainter that the caller owns. The constructor reads the
 * painter's scale and pushes each piece of drawing state once; after that OnStateChanged converts
 * whichever piece changed, and the drawing methods rely on what the painter already holds. Text
 * colour is the exception: it is read when text is drawn. The font and its metrics are replaced
 * together, so measuring and placing text agree.
 */
#include "framework/qt/painter_dc.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

QColor ToQColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

Qt::PenStyle ToQtPenStyle(int style) {
    switch (style) {
        case PS_DASH:
            return Qt::DashLine;
        case PS_DOT:
            return Qt::DotLine;
        case PS_DASHDOT:
            return Qt::DashDotLine;
        case PS_DASHDOTDOT:
            return Qt::DashDotDotLine;
        case PS_NULL:
            return Qt::NoPen;
        default:
            return Qt::SolidLine;
    }
}

// The mask 0xF0 keeps the family bits and drops the pitch bits below them, so pitch has no
// influence on the choice.
QString FamilyOf(const LOGFONT& font) {
    if (!font.lfFaceName.empty() && font.lfFaceName != "Swiss") {
        return QString::fromStdString(font.lfFaceName);
    }
    switch (font.lfPitchAndFamily & 0xF0) {
        case FF_ROMAN:
            return QStringLiteral("serif");
        case FF_MODERN:
            return QStringLiteral("monospace");
        default:
            return QStringLiteral("sans-serif");
    }
}

QFont ToQFont(const LOGFONT& font) {
    QFont qfont;
    const QString family = FamilyOf(font);
    qfont.setFamilies({family});
    // A face given by name gets the sans-serif hint, unless its name is exactly "serif" or
    // "monospace"; the hint guides Qt's substitution when the face is absent.
    qfont.setStyleHint(family == QStringLiteral("serif")       ? QFont::Serif
                       : family == QStringLiteral("monospace") ? QFont::Monospace
                                                               : QFont::SansSerif);
    if (font.lfHeight < 0) {
        qfont.setPixelSize(std::max(-font.lfHeight, 1));  // the character (em) height
    } else {
        // The cell height: the em size that makes ascent plus descent fit it.
        const int cell = font.lfHeight == 0 ? CPainterDC::kDefaultCellHeight : font.lfHeight;
        // The size is first set to the full cell so that the face can be measured at it. With a
        // cell of 16 and a measured height of 20, the size becomes 16 * 16 / 20 = 12.8, cut to 12;
        // rounding up could exceed the cell again.
        qfont.setPixelSize(cell);
        const double natural = QFontMetricsF(qfont).height();
        if (natural > cell) {
            qfont.setPixelSize(std::max(static_cast<int>(cell * cell / natural), 1));
        }
    }
    // Weight 0 leaves Qt's default weight; others are limited, so 1000 becomes 900.
    if (font.lfWeight > 0) {
        qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.lfWeight, 100, 900)));
    }
    qfont.setItalic(font.lfItalic != 0);
    qfont.setUnderline(font.lfUnderline != 0);
    qfont.setStrikeOut(font.lfStrikeOut != 0);
    return qfont;
}

// The count must not be negative, and points must hold at least that many entries.
std::vector<QPoint> ToQPoints(const CPoint* points, int count) {
    std::vector<QPoint> qpoints(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        qpoints[static_cast<size_t>(i)] = QPoint(points[i].x, points[i].y);
    }
    return qpoints;
}

// The box of a shape with its corners in order; right and bottom excluded.
QRect NormalisedBox(const CRect& rect) {
    // Corners (10, 10) and (4, 2) give left 4, top 2, width 6 and height 8. Passing sizes to QRect
    // avoids its corner form, which would count the right and bottom edges in.
    const int left = std::min(rect.left, rect.right);
    const int top = std::min(rect.top, rect.bottom);
    return QRect(left, top, std::abs(rect.right - rect.left), std::abs(rect.bottom - rect.top));
}

// Scales closer than this count as the same.
constexpr double kSameScale = 1e-9;

// Device pixels per unit of the painter's coordinates: the device's pixel
// ratio times the scale of the painter's transform.
double ScaleOf(const QPainter& painter) {
    // The length of the mapped horizontal unit vector is used, so a rotation does not change the
    // result. A pixel ratio of 2 under a transform of 1.5 gives 3.
    const QTransform& transform = painter.worldTransform();
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double scale = ratio * std::hypot(transform.m11(), transform.m12());
    return scale > 0 ? scale : 1.0;  // a transform that flattens everything draws nothing
}

}  // namespace

// The scale is read once here, so the caller must set the painter's transform beforehand; a later
// change would leave pen widths computed for the old scale. m_metrics is built from m_font, which
// therefore has to stay declared before it.
CPainterDC::CPainterDC(QPainter& painter, CSize size)
    : CDC(CRect{0, 0, size.cx, size.cy}),
      m_painter(painter),
      m_scale(ScaleOf(painter)),
      m_metrics(m_font) {
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The painter may arrive with other settings, so every state is pushed now instead of waiting
    // for its first change.
    for (State state : {State::Pen, State::Brush, State::Font, State::BkMode, State::BkColor,
                        State::TextColor, State::Clip}) {
        OnStateChanged(state);
    }
}

void CPainterDC::OnStateChanged(State state) {
    switch (state) {
        case State::Pen:
            m_pen = QPen(ToQColor(Pen().color));
            m_pen.setStyle(ToQtPenStyle(Pen().style));
            if (std::fabs(m_scale - 1.0) <= kSameScale) {
                // One device pixel is one unit: lines of exactly their width in pixels.
                m_pen.setWidth(std::max(Pen().width, 1));
                m_pen.setCosmetic(true);
            } else {
                // The width is rounded in device pixels and then converted back to units. Width 3
                // at scale 1.5 is 4.5 pixels, rounded to 5, hence 3.33 units. The lower limit of
                // one pixel keeps thin lines visible: width 1 at scale 0.25 would otherwise round
                // to 0.
                m_pen.setWidthF(std::max(std::round(std::max(Pen().width, 1) * m_scale), 1.0) /
                                m_scale);
                m_pen.setCosmetic(false);
            }
            m_pen.setCapStyle(Qt::FlatCap);
            m_pen.setJoinStyle(Qt::MiterJoin);
            m_painter.setPen(m_pen);
            break;
        case State::Brush:
            m_painter.setBrush(QBrush(ToQColor(BrushColor())));
            break;
        case State::Font:
            m_font = ToQFont(Font());
            // The metrics do not follow m_font by themselves, so they are rebuilt after each
            // change; MeasureText and DrawTextAt both depend on them.
            m_metrics = QFontMetrics(m_font);
            m_painter.setFont(m_font);
            break;
        case State::BkMode:
            m_painter.setBackgroundMode(GetBkMode() == OPAQUE ? Qt::OpaqueMode
                                                              : Qt::TransparentMode);
            break;
        case State::BkColor:
            m_painter.setBackground(QBrush(ToQColor(GetBkColor())));
            break;
        case State::TextColor:
            break;  // taken up when text is drawn
        case State::Clip:
            if (ClipRect()) {
                const CRect& clip = *ClipRect();
                // This replaces the previous clip rather than narrowing it, so a new clip can also
                // be larger.
                m_painter.setClipRect(QRect(clip.left, clip.top, clip.Width(), clip.Height()));
            } else {
                m_painter.setClipping(false);
            }
            break;
    }
}

void CPainterDC::DoLine(CPoint from, CPoint to) {
    // With the end point left out, a line whose ends coincide has no pixel to draw.
    if (from != to) {
        m_painter.drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
    }
}

void CPainterDC::DoPolyline(const CPoint* points, int count) {
    const std::vector<QPoint> qpoints = ToQPoints(points, count);
    m_painter.drawPolyline(qpoints.data(), count);
}

void CPainterDC::DoPolygon(const CPoint* points, int count) {
    const std::vector<QPoint> qpoints = ToQPoints(points, count);
    // Areas that the outline encloses an even number of times stay unfilled, such as the centre of
    // a five-pointed star drawn in one stroke.
    m_painter.drawPolygon(qpoints.data(), count, Qt::OddEvenFill);
}

void CPainterDC::DoRectangle(const CRect& rect) {
    const QRect box = NormalisedBox(rect);
    if (box.width() <= 2 || box.height() <= 2) {
        // No room inside the outline: the pen covers the whole box.
        if (m_pen.style() != Qt::NoPen && !box.isEmpty()) {
            // A box of 2 by 10 is all outline, so the pen's colour fills it and the brush never
            // shows.
            m_painter.fillRect(box, m_pen.color());
        }
        return;
    }
    // An aliased one-unit outline of a w-1 by h-1 rectangle covers w by h pixels.
    m_painter.drawRect(QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1));
}

void CPainterDC::DoEllipse(const CRect& rect) {
    const QRect box = NormalisedBox(rect);
    // One is taken off each side below, so a box one unit wide would have no width left.
    if (box.width() < 2 || box.height() < 2) {
        return;
    }
    m_painter.drawEllipse(QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1));
}

void CPainterDC::DrawTextAt(int x, int y, const std::string& text) {
    // Pen, translation and rotation are changed for this text only; without the restore, later
    // shapes would be outlined in the text colour and drawn displaced.
    m_painter.save();
    m_painter.setPen(ToQColor(GetTextColor()));
    // Moving the origin before rotating makes (x, y) the point around which the text turns.
    m_painter.translate(x, y);
    if (Font().lfEscapement != 0) {
        // Escapement is counter-clockwise on screen; Qt turns clockwise with y downwards.
        m_painter.rotate(-Font().lfEscapement / 10.0);
    }
    // Qt places text by its baseline, so the ascent is added to bring the top of the line to the
    // origin.
    m_painter.drawText(QPoint(0, m_metrics.ascent()), QString::fromStdString(text));
    m_painter.restore();
}

void CPainterDC::DoTextOut(int x, int y, const std::string& text) {
    DrawTextAt(x, y, text);
}

void CPainterDC::DoDrawText(const std::string& text, const CRect& rect, UINT /*format*/,
                            CPoint origin) {
    m_painter.save();
    // Intersecting keeps the clip already in force, so text cannot escape it through a larger
    // rectangle. The restore below brings the former clip back.
    m_painter.setClipRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()),
                          Qt::IntersectClip);
    DrawTextAt(origin.x, origin.y, text);
    m_painter.restore();
}

CSize CPainterDC::MeasureText(const std::string& text) const {
    // The height is that of one line whatever the text, so an empty string measures zero wide but
    // still a full line high.
    return {m_metrics.horizontalAdvance(QString::fromStdString(text)), m_metrics.height()};
}
