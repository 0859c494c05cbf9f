#pragma once
// The measured data as tab-separated text: the file of Export data and the
// clipboard text of Copy.
//
// One line per valid point, no header: the time, then (only when more than
// one average was requested) each of the m_nAverages curve values, then the
// average; tab-separated, each line ended by carriage return and line feed.
//
// Numbers are written as printf's "%lg" would in the "C" locale (six
// significant digits, trailing zeros removed) with the exponent in at least
// three digits: 1.5e+006, 1.23e-005. Infinities are written "inf" and "-inf",
// every not-a-number value "nan", so that a spreadsheet reads them as text
// and not as numbers. The text never depends on the process's locale.

#include <string>

class CWQDDoc;

std::string FormatExportNumber(double value);

// The text of Export data: the decimal separator is always ".".
std::string BuildExportText(const CWQDDoc& doc);

// The text of Copy: the export text and one space, with every "." replaced by
// the first character of decimalSeparator when that is not ".".
std::string BuildClipboardText(const CWQDDoc& doc, const std::string& decimalSeparator);

// text with every "." replaced by the first character of decimalSeparator
// when that is not "." (the clipboard's texts hold no other points).
std::string WithDecimalSeparator(const std::string& text, const std::string& decimalSeparator);
