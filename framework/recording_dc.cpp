/*
 * Turns drawing calls into lines of text: each drawing hook appends one line to m_log, built with
 * the small formatters in the unnamed namespace. Changes of settings arrive as a State naming what
 * changed, and the new value is then read from the surface's own getters, so a line shows what is
 * selected at that moment. Text measuring uses only the font's height and the character count, and
 * it leaves the log alone.
 */
#include "framework/recording_dc.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

// The mask drops the top byte, so the text has six digits and needs 9 of the 16 characters with
// its end mark. For example, 255 gives 0x0000FF.
std::string Colour(COLORREF color) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(color & 0xFFFFFFu));
    return text;
}

// Escaping keeps a text on one log line and its closing quote unmistakable: a"b is logged as
// "a\"b". Other bytes, UTF-8 sequences among them, pass unchanged.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string PenStyle(int style) {
    // Indexed by the style itself, so the order must follow the PS_* values from PS_SOLID to
    // PS_NULL.
    static const char* const kNames[] = {"solid", "dash", "dot", "dashdot", "dashdotdot", "null"};
    if (style >= PS_SOLID && style <= PS_NULL) {
        return kNames[style];
    }
    return "style " + std::to_string(style);
}

// Names come out in table order, whatever the order in which the caller combined the flags. Bits
// without a table entry leave no trace in the log.
std::string Format(UINT format) {
    static const struct {
        UINT flag;
        const char* name;
    } kFlags[] = {
        {DT_CENTER, "DT_CENTER"}, {DT_VCENTER, "DT_VCENTER"}, {DT_SINGLELINE, "DT_SINGLELINE"}};
    std::string names;
    for (const auto& flag : kFlags) {
        if (format & flag.flag) {
            if (!names.empty()) {
                names += '|';
            }
            names += flag.name;
        }
    }
    return names.empty() ? "DT_TOP" : names;
}

// Puts a space before each number, so the result can follow a word directly: Numbers({3, 4}) gives
// " 3 4".
std::string Numbers(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) {
        text += ' ' + std::to_string(value);
    }
    return text;
}

}  // namespace

CRecordingDC::CRecordingDC(CSize size) : CDC(CRect{0, 0, size.cx, size.cy}) {}

// The sign of lfHeight does not matter here: -13 and 13 both give 13.
int CRecordingDC::FontHeight(const LOGFONT& font) {
    return font.lfHeight == 0 ? kDefaultFontHeight : std::abs(font.lfHeight);
}

std::string CRecordingDC::LogText() const {
    std::string text;
    for (const auto& line : m_log) {
        text += line + '\n';
    }
    return text;
}

void CRecordingDC::OnStateChanged(State state) {
    switch (state) {
        case State::Pen:
            m_log.push_back("SelectObject pen " + PenStyle(Pen().style) + Numbers({Pen().width}) +
                            ' ' + Colour(Pen().color));
            break;
        case State::Brush:
            m_log.push_back("SelectObject brush " + Colour(BrushColor()));
            break;
        case State::Font:
            // The height is logged as it was selected, sign included, and not as FontHeight
            // converts it: the default font shows 0, not 16.
            m_log.push_back("SelectObject font height" + Numbers({Font().lfHeight}) +
                            " escapement" + Numbers({Font().lfEscapement}) + " weight" +
                            Numbers({Font().lfWeight}) + " face " + Quoted(Font().lfFaceName));
            break;
        case State::BkMode:
            m_log.push_back(GetBkMode() == TRANSPARENT ? "SetBkMode TRANSPARENT"
                                                       : "SetBkMode OPAQUE");
            break;
        case State::BkColor:
            m_log.push_back("SetBkColor " + Colour(GetBkColor()));
            break;
        case State::TextColor:
            m_log.push_back("SetTextColor " + Colour(GetTextColor()));
            break;
        case State::Clip:
            // The clip rectangle is optional and must be tested before it is dereferenced.
            if (ClipRect()) {
                const CRect& clip = *ClipRect();
                m_log.push_back("SelectClipRgn" +
                                Numbers({clip.left, clip.top, clip.right, clip.bottom}));
            } else {
                m_log.push_back("SelectClipRgn none");
            }
            break;
    }
}

void CRecordingDC::OnMoveTo(CPoint point) {
    m_log.push_back("MoveTo" + Numbers({point.x, point.y}));
}

void CRecordingDC::DoLine(CPoint /*from*/, CPoint to) {
    // Only the end is logged; the start of the line is left out.
    m_log.push_back("LineTo" + Numbers({to.x, to.y}));
}

// The count comes before the points, so two points give "Polyline 2 0,0 5,7". A count of zero
// reads no point and logs just the name and 0.
void CRecordingDC::LogPoints(const char* name, const CPoint* points, int count) {
    std::string line = name + Numbers({count});
    for (int i = 0; i < count; ++i) {
        line += ' ' + std::to_string(points[i].x) + ',' + std::to_string(points[i].y);
    }
    m_log.push_back(std::move(line));
}

void CRecordingDC::DoPolyline(const CPoint* points, int count) {
    LogPoints("Polyline", points, count);
}

void CRecordingDC::DoPolygon(const CPoint* points, int count) {
    LogPoints("Polygon", points, count);
}

void CRecordingDC::DoRectangle(const CRect& rect) {
    m_log.push_back("Rectangle" + Numbers({rect.left, rect.top, rect.right, rect.bottom}));
}

void CRecordingDC::DoEllipse(const CRect& rect) {
    m_log.push_back("Ellipse" + Numbers({rect.left, rect.top, rect.right, rect.bottom}));
}

void CRecordingDC::DoTextOut(int x, int y, const std::string& text) {
    m_log.push_back("TextOut" + Numbers({x, y}) + ' ' + Quoted(text));
}

void CRecordingDC::DoDrawText(const std::string& text, const CRect& rect, UINT format,
                              CPoint origin) {
    // Both the requested rectangle and the resulting origin are logged, so a change in alignment
    // shows even when the caller's rectangle stays the same.
    m_log.push_back("DrawText" + Numbers({rect.left, rect.top, rect.right, rect.bottom}) + ' ' +
                    Format(format) + ' ' + Quoted(text) + " at" + Numbers({origin.x, origin.y}));
}

// With lfHeight -13 the height is 13 and each character (13 + 1) / 2 = 7 wide, so five characters
// measure 35 by 13.
CSize CRecordingDC::MeasureText(const std::string& text) const {
    const int height = FontHeight(Font());
    return {TextCharCount(text) * CharWidth(height), height};
}
