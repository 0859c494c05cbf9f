#include "framework/ddx.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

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
    if (std::sscanf(text.c_str(), "%lf", &parsed) != 1) {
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
