#pragma once
// Numbers as text, as printf's "%.*g" writes them in the "C" locale (the
// decimal separator is always a point, whatever the process's locale), with
// infinities written "inf" and "-inf" and every not-a-number value "nan".

#include <string>

std::string FormatSignificant(double value, int significantDigits);
