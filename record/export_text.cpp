/*
 * Writes the measured data as tab-separated lines and, for the clipboard, exchanges the decimal
 * points afterwards. BuildExportText joins numbers from FormatExportNumber; BuildClipboardText
 * hands that finished text to WithDecimalSeparator, which replaces points throughout the text and
 * not number by number.
 */
#include "record/export_text.h"

#include "record/number_text.h"
#include "record/wqddoc.h"

namespace {

// The first character of a UTF-8 text, with all its bytes.
std::string FirstCharacter(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte tells the length: 0xC2 starts a two-byte character, 0x2C (a comma) stands
    // alone. substr stops at the end of a text that is cut short.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return text.substr(0, length);
}

}  // namespace

std::string FormatExportNumber(double value) {
    std::string text = FormatSignificant(value, 6);
    auto e = text.find('e');
    if (e != std::string::npos) {
        // For "1.5e+06" the size is 7 and e is 3, which leaves 2 digits, so one zero goes in after
        // the sign: "1.5e+006".
        std::size_t digits = text.size() - (e + 2);  // after "e+" or "e-"
        if (digits < 3) {
            text.insert(e + 2, 3 - digits, '0');
        }
    }
    return text;
}

std::string BuildExportText(const CWQDDoc& doc) {
    std::string text;
    for (int i = 0; i < doc.m_nPoints; ++i) {
        text += FormatExportNumber(doc.m_dTime[i]);
        if (doc.m_nAverages > 1) {
            for (int row = 0; row < doc.m_nAverages; ++row) {
                text += '\t';
                text += FormatExportNumber(doc.m_dCurve[row][i]);
            }
        }
        text += '\t';
        text += FormatExportNumber(doc.m_dAverage[i]);
        text += "\r\n";
    }
    return text;
}

std::string BuildClipboardText(const CWQDDoc& doc, const std::string& decimalSeparator) {
    return WithDecimalSeparator(BuildExportText(doc) + " ", decimalSeparator);
}

std::string WithDecimalSeparator(const std::string& text, const std::string& decimalSeparator) {
    std::string separator = FirstCharacter(decimalSeparator);
    if (separator.empty() || separator == ".") {
        return text;
    }
    std::string localized;
    localized.reserve(text.size());
    for (char c : text) {
        if (c == '.') {
            localized += separator;
        } else {
            localized += c;
        }
    }
    return localized;
}
