#pragma once
// Drawing objects: pens, brushes, fonts and rectangular regions. They only
// describe what to draw with; a drawing surface (CDC) copies the description
// when one is selected, so an object may be released while the surface still
// draws with what it described.

#include <string>

#include "framework/types.h"

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;

// Font weights, character set, precisions, quality and families.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE OUT_STROKE_PRECIS = 3;
constexpr BYTE CLIP_STROKE_PRECIS = 2;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE DEFAULT_PITCH = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;

// Region types returned by the clip and region queries.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// Describes a font. lfHeight > 0 is the cell height in device units, < 0 the
// character height (both are drawn as that many units here), 0 the surface's
// default height. lfEscapement is the angle of the text line in tenths of a
// degree counter-clockwise (900: reading upwards).
struct LOGFONT {
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    std::string lfFaceName;
};

// Base of the drawing objects: an object is either created (it describes
// something) or empty. Selecting an empty object into a surface fails.
class CGdiObject {
public:
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    bool IsCreated() const { return m_bCreated; }
    // Makes the object empty again; false when it was empty.
    bool DeleteObject();

protected:
    CGdiObject() = default;
    // Marks the object created; false (and nothing changes) when it already is.
    bool Create();

private:
    bool m_bCreated = false;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    bool CreatePen(int style, int width, COLORREF color);

    int GetStyle() const { return m_nStyle; }
    int GetWidth() const { return m_nWidth; }
    COLORREF GetColor() const { return m_crColor; }

private:
    int m_nStyle = PS_SOLID;
    int m_nWidth = 1;
    COLORREF m_crColor = 0;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    bool CreateSolidBrush(COLORREF color);

    COLORREF GetColor() const { return m_crColor; }

private:
    COLORREF m_crColor = 0;
};

class CFont : public CGdiObject {
public:
    // False for a null description or an object already created.
    bool CreateFontIndirect(const LOGFONT* font);

    const LOGFONT& GetLogFont() const { return m_logFont; }

private:
    LOGFONT m_logFont;
};

class CRgn : public CGdiObject {
public:
    bool CreateRectRgn(int left, int top, int right, int bottom);
    // The region's bounding rectangle; NULLREGION when it is empty, RGN_ERROR
    // when the object was not created.
    int GetRgnBox(CRect* rect) const;

private:
    CRect m_rect;
};
