#pragma once
// Number to text as printf's "%g" and "%.*f" write it in the "C" locale,
// whatever locale the process runs in (a GUI application may have switched
// LC_NUMERIC to one with a decimal comma).

#include <string>

// As "%g".
std::string FormatG(double value);
// As "%.*f"; a negative number of decimals means six, as in printf.
std::string FormatFixed(double value, int decimals);
