/*
 * Packs colours into one integer with red in the low byte and unpacks them again, and gives
 * geometry structs that start at zero and compare member by member.
 */
#pragma once
// Plain value types shared by every layer: rectangle, point, size, colour.

#include <cstdint>

using BYTE = std::uint8_t;
using UINT = unsigned int;
using COLORREF = std::uint32_t;  // 0x00BBGGRR

// Masking makes components wrap instead of clamp: 256 becomes 0. RGB(255, 128, 0) gives
// 0x000080FF.
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

struct CPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const CSize&, const CSize&) = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // Right is exclusive; reversed edges give a negative width.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const CRect&, const CRect&) = default;
};
