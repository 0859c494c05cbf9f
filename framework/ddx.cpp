#include "framework/ddx.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "framework/host.h"
#include "framework/wnd.h"

const char* const kMsgEnterInteger = "Please enter an integer.";
const char* const kMsgEnterIntegerBetween = "Please enter an integer between %1 and %2.";
const char* const kMsgEnterNumber = "Please enter a number.";

namespace {

std::string ControlText(CDataExchange* pDX, int id, size_t maxChars) {
    std::string text = pDX->m_pDlgWnd->GetDlgItemText(id);
    if (text.size() > maxChars) {
        text.resize(maxChars);
    }
    return text;
}

// Reads a signed decimal integer from the start of text as "%d" does: white
// space skipped, optional sign, digits, the rest ignored. A number beyond the
// range of int is held at the nearest end, so that the range test reports it.
bool ReadInteger(const std::string& text, int& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(begin, &end, 10);
    if (end == begin) {
        return false;
    }
    if (parsed > INT_MAX) {
        parsed = INT_MAX;
    } else if (parsed < INT_MIN) {
        parsed = INT_MIN;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the run of digits at the start of text.
std::size_t DigitsAt(std::string_view text) {
    std::size_t count = 0;
    while (count < text.size() && IsDigit(text[count])) {
        ++count;
    }
    return count;
}

// The text after the white space at its start.
std::string_view SkipSpace(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    return text.substr(start);
}

// Takes an optional sign off the start of text; true for a minus.
bool TakeSign(std::string_view& text) {
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        text.remove_prefix(1);
    }
    return negative;
}

// The digits before and after an optional point at the start of text.
struct Mantissa {
    std::size_t whole = 0;
    std::size_t fraction = 0;
    std::size_t length = 0;  // the digits and the point
};
Mantissa MantissaAt(std::string_view text) {
    Mantissa m;
    m.whole = DigitsAt(text);
    m.length = m.whole;
    if (m.length < text.size() && text[m.length] == '.') {
        m.fraction = DigitsAt(text.substr(m.length + 1));
        m.length += 1 + m.fraction;
    }
    return m;
}

// "0x..." is a hexadecimal number, not a zero followed by other text.
bool IsHexadecimal(std::string_view text, const Mantissa& m) {
    return m.whole == 1 && m.fraction == 0 && text[0] == '0' && m.length < text.size() &&
           (text[m.length] == 'x' || text[m.length] == 'X');
}

// The length of the number that ends in an exponent ("e", an optional sign,
// digits) at index at, or at itself when none follows.
std::size_t WithExponent(std::string_view text, std::size_t at, bool& negativeExponent) {
    negativeExponent = false;
    if (at >= text.size() || (text[at] != 'e' && text[at] != 'E')) {
        return at;
    }
    std::size_t digitsAt = at + 1;
    negativeExponent = digitsAt < text.size() && text[digitsAt] == '-';
    if (digitsAt < text.size() && (text[digitsAt] == '-' || text[digitsAt] == '+')) {
        ++digitsAt;
    }
    const std::size_t digits = DigitsAt(text.substr(digitsAt));
    return digits > 0 ? digitsAt + digits : at;
}

// Reads a number from the start of text as "%lf" does, in decimal notation
// only: white space skipped, an optional sign, digits with an optional point
// and fraction, an optional exponent; the rest is ignored. Hexadecimal
// numbers, infinities, not-a-number and numbers too large for a double are
// refused; a number too small for one reads as zero. The point is a point
// whatever the locale says.
bool ReadDecimalNumber(std::string_view text, double& value) {
    text = SkipSpace(text);
    const bool negative = TakeSign(text);
    const Mantissa mantissa = MantissaAt(text);
    if (mantissa.whole + mantissa.fraction == 0 || IsHexadecimal(text, mantissa)) {
        return false;
    }
    bool negativeExponent = false;
    const std::size_t length = WithExponent(text, mantissa.length, negativeExponent);
    double parsed = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + length, parsed);
    if (error == std::errc::result_out_of_range && negativeExponent) {
        parsed = 0.0;
    } else if (error != std::errc() || !std::isfinite(parsed)) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

}  // namespace

void CDataExchange::Fail() {
    if (m_pDlgWnd && m_idLastControl != 0) {
        m_pDlgWnd->FocusDlgItemSelectAll(m_idLastControl);
    }
    throw DataExchangeFailure{};
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    pDX->PrepareEditCtrl(id);
    if (!pDX->m_bSaveAndValidate) {
        pDX->m_pDlgWnd->SetDlgItemText(id, std::to_string(value));
        return;
    }
    if (!ReadInteger(ControlText(pDX, id, 63), value)) {
        AfxMessageBox(kMsgEnterInteger, MB_OK);
        pDX->Fail();
    }
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
    pDX->PrepareEditCtrl(id);
    if (!pDX->m_bSaveAndValidate) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*g", 15, value);
        pDX->m_pDlgWnd->SetDlgItemText(id, buffer);
        return;
    }
    std::string text = ControlText(pDX, id, 399);
    double parsed = 0.0;
    if (!ReadDecimalNumber(text, parsed)) {
        AfxMessageBox(kMsgEnterNumber, MB_OK);
        pDX->Fail();
    }
    value = parsed;
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) {
        return;
    }
    AfxMessageBox(
        AfxFormatString2(kMsgEnterIntegerBetween, std::to_string(minVal), std::to_string(maxVal)),
        MB_OK | MB_ICONWARNING);
    pDX->Fail();
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        index = pDX->m_pDlgWnd->GetDlgItemCurSel(id);
    } else {
        pDX->m_pDlgWnd->SetDlgItemCurSel(id, index);
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        value = pDX->m_pDlgWnd->IsDlgButtonChecked(id) ? 1 : 0;
    } else {
        pDX->m_pDlgWnd->CheckDlgButton(id, value != 0 ? 1 : 0);
    }
}
