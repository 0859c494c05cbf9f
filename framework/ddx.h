#pragma once
// Dialog data exchange between a window's controls and its fields, with the
// framework's validation messages. Each DDX_/DDV_ call handles one control;
// a failed step shows its message, gives that control the focus with its text
// selected and ends the exchange (UpdateData then returns false).

#include <string>

#include "framework/types.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* pWnd, bool bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pWnd) {}

    // Notes the control that the following validation concerns.
    void PrepareEditCtrl(int id) { m_idLastControl = id; }
    void PrepareCtrl(int id) { m_idLastControl = id; }
    // Focuses the last prepared control and ends the exchange.
    [[noreturn]] void Fail();

    bool m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
};

// Thrown by CDataExchange::Fail and caught by CWnd::UpdateData only.
struct DataExchangeFailure {};

// Integer edit: "%d" reading of at most 63 characters; "Please enter an integer." when
// no integer can be read. Written back as "%d".
void DDX_Text(CDataExchange* pDX, int id, int& value);
// Number edit: reads at most 399 characters as "%lf" does, but only a decimal
// number (sign, digits, point, exponent; the rest ignored) that is finite;
// "Please enter a number." for anything else (no number, "nan", "inf",
// hexadecimal). Written back as "%.*g" with 15 significant digits.
void DDX_Text(CDataExchange* pDX, int id, double& value);
// Range test after DDX_Text: "Please enter an integer between %1 and %2."
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
// Drop-down list: position of the selected item, -1 for none.
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
// Check box: 1 checked, 0 clear.
void DDX_Check(CDataExchange* pDX, int id, int& value);

// The framework's own message texts.
extern const char* const kMsgEnterInteger;
extern const char* const kMsgEnterIntegerBetween;
extern const char* const kMsgEnterNumber;
