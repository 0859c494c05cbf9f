/*
 * Implements drawing objects as plain values behind one created flag. Each creator claims the flag
 * through Create before storing its values, so a refused call leaves the existing description
 * unchanged.
 */
#include "framework/gdi.h"

bool CGdiObject::DeleteObject() {
    // Only the flag is cleared; the description keeps its old values until the next creation.
    const bool wasCreated = m_bCreated;
    m_bCreated = false;
    return wasCreated;
}

bool CGdiObject::Create() {
    if (m_bCreated) {
        return false;
    }
    m_bCreated = true;
    return true;
}

bool CPen::CreatePen(int style, int width, COLORREF color) {
    if (!Create()) {
        return false;
    }
    m_nStyle = style;
    m_nWidth = width;
    m_crColor = color;
    return true;
}

bool CBrush::CreateSolidBrush(COLORREF color) {
    if (!Create()) {
        return false;
    }
    m_crColor = color;
    return true;
}

bool CFont::CreateFontIndirect(const LOGFONT* font) {
    // Null is tested first, so a null description does not mark the font created.
    if (font == nullptr || !Create()) {
        return false;
    }
    m_logFont = *font;
    return true;
}

bool CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    if (!Create()) {
        return false;
    }
    m_rect = {left, top, right, bottom};
    return true;
}

int CRgn::GetRgnBox(CRect* rect) const {
    if (!IsCreated()) {
        return RGN_ERROR;
    }
    if (rect != nullptr) {
        *rect = m_rect;
    }
    // A rectangle from 5 to 5 has no width and gives NULLREGION.
    return m_rect.left < m_rect.right && m_rect.top < m_rect.bottom ? SIMPLEREGION : NULLREGION;
}
