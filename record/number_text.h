#pragma once
// Numbers as text, as printf's "%.*g" writes them in the "C" locale (the
// decimal separator is always a point, whatever the process's locale), with
// infinities written "inf" and "-inf" and every not-a-number value "nan".

#include <string>

std::string FormatSignificant(double value, int significantDigits);

// A value with its standard error, both rounded to the error's precision:
// two significant digits of the error when its first three lie from 100 to
// 354, else one (an error of 950 to 999 rounds up to 1000 and keeps two):
// "512 ± 9", "512.3 ± 1.2", "340000 ± 16000". An error that is not a
// finite number above zero leaves the value at six significant digits and
// is written as it is ("512.3 ± inf").
std::string FormatValueWithError(double value, double error);
