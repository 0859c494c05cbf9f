/*
 * Keeps the drawing state (current point, selected objects, colours, clip) and hands the drawing
 * itself to the Do methods. A setter stores the new value before it calls OnStateChanged, so the
 * surface finds the state already updated, and most return the previous value so that a caller can
 * restore it. Arguments that fail a check reach neither kind of method and leave the state as it
 * was.
 */
#include "framework/dc.h"

#include <algorithm>

int TextCharCount(std::string_view text) {
    // Every byte that does not continue a multi-byte sequence starts a character.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        // In UTF-8 a continuing byte has the top bits 10: for the bytes C3 A9, C3 masks to C0 and
        // counts, A9 masks to 80 and does not, which gives one character.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

CDC::CDC(const CRect& bounds) : m_bounds(bounds) {
    const LOGFONT defaultFont;
    m_stockFont.CreateFontIndirect(&defaultFont);
}

void CDC::OnMoveTo(CPoint /*point*/) {}

CPoint CDC::MoveTo(int x, int y) {
    const CPoint previous = m_ptCurrent;
    m_ptCurrent = {x, y};
    OnMoveTo(m_ptCurrent);
    return previous;
}

bool CDC::LineTo(int x, int y) {
    // The start is saved first because the current point has already moved to the end when DoLine
    // runs.
    const CPoint from = m_ptCurrent;
    m_ptCurrent = {x, y};
    DoLine(from, m_ptCurrent);
    return true;
}

bool CDC::Polyline(const CPoint* points, int count) {
    if (points == nullptr || count < 2) {
        return false;
    }
    DoPolyline(points, count);
    return true;
}

bool CDC::Polygon(const CPoint* points, int count) {
    if (points == nullptr || count < 2) {
        return false;
    }
    DoPolygon(points, count);
    return true;
}

bool CDC::Rectangle(int left, int top, int right, int bottom) {
    DoRectangle({left, top, right, bottom});
    return true;
}

bool CDC::Ellipse(int left, int top, int right, int bottom) {
    DoEllipse({left, top, right, bottom});
    return true;
}

bool CDC::TextOut(int x, int y, const std::string& text) {
    DoTextOut(x, y, text);
    return true;
}

int CDC::DrawText(const std::string& text, const CRect& rect, UINT format) {
    const CSize extent = MeasureText(text);
    CPoint origin{rect.left, rect.top};
    if (format & DT_CENTER) {
        // With rect from 10 to 110 and text 40 wide, x is 10 + (100 - 40) / 2 = 40. Text 140 wide
        // gives 10 - 20 = -10 and so starts left of the rectangle.
        origin.x = rect.left + (rect.Width() - extent.cx) / 2;
    }
    // Vertical centring needs DT_SINGLELINE as well; without it the text starts at the top.
    if ((format & DT_VCENTER) && (format & DT_SINGLELINE)) {
        origin.y = rect.top + (rect.Height() - extent.cy) / 2;
    }
    DoDrawText(text, rect, format, origin);
    return extent.cy;
}

namespace {

// Puts object in force in current when it was created, then lets take copy
// its settings into the surface and tell the surface. Returns the object that
// was in force before; nullptr, and nothing changes, for an object that was
// never created.
template <typename Object, typename Take>
Object* SelectInto(Object*& current, Object* object, Take take) {
    if (object == nullptr || !object->IsCreated()) {
        return nullptr;
    }
    Object* previous = current;
    current = object;
    take(*object);
    return previous;
}

}  // namespace

CPen* CDC::SelectObject(CPen* pen) {
    return SelectInto(m_pPen, pen, [this](const CPen& selected) {
        // The settings are copied, so a later change to the pen object does not reach m_pen until
        // the pen is selected again.
        m_pen = {selected.GetStyle(), selected.GetWidth(), selected.GetColor()};
        OnStateChanged(State::Pen);
    });
}

CBrush* CDC::SelectObject(CBrush* brush) {
    return SelectInto(m_pBrush, brush, [this](const CBrush& selected) {
        m_crBrush = selected.GetColor();
        OnStateChanged(State::Brush);
    });
}

CFont* CDC::SelectObject(CFont* font) {
    return SelectInto(m_pFont, font, [this](const CFont& selected) {
        m_font = selected.GetLogFont();
        OnStateChanged(State::Font);
    });
}

int CDC::SetBkMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) {
        // 0 marks a refused mode; the mode in force stays and the surface is not told.
        return 0;
    }
    const int previous = m_nBkMode;
    m_nBkMode = mode;
    OnStateChanged(State::BkMode);
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF color) {
    const COLORREF previous = m_crBk;
    m_crBk = color;
    OnStateChanged(State::BkColor);
    return previous;
}

COLORREF CDC::SetTextColor(COLORREF color) {
    const COLORREF previous = m_crText;
    m_crText = color;
    OnStateChanged(State::TextColor);
    return previous;
}

int CDC::GetClipBox(CRect* rect) const {
    CRect box = m_bounds;
    if (m_clip) {
        // The clip is cut to the bounds: bounds 0 to 100 and a clip 50 to 200 leave 50 to 100. A
        // clip 120 to 200 leaves left 120 and right 100, which counts as empty below.
        box = {std::max(box.left, m_clip->left), std::max(box.top, m_clip->top),
               std::min(box.right, m_clip->right), std::min(box.bottom, m_clip->bottom)};
    }
    const bool empty = box.left >= box.right || box.top >= box.bottom;
    if (empty) {
        box = {};
    }
    if (rect != nullptr) {
        *rect = box;
    }
    return empty ? NULLREGION : SIMPLEREGION;
}

int CDC::SelectClipRgn(CRgn* region) {
    if (region == nullptr) {
        m_clip.reset();
    } else {
        CRect box;
        if (region->GetRgnBox(&box) == RGN_ERROR) {
            // Returning before m_clip is assigned keeps the earlier clip in force when the region
            // has no box to give.
            return RGN_ERROR;
        }
        m_clip = box;
    }
    OnStateChanged(State::Clip);
    // The result describes the clip after it is cut to the bounds, so a region wholly outside them
    // gives NULLREGION although it was selected.
    return GetClipBox(nullptr);
}
