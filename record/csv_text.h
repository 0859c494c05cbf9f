#pragma once
// Lines of comma-separated values as spreadsheets and scripts read them: a
// field that holds a comma, a quote or a line break in quotes, its quotes
// doubled.

#include <string>
#include <vector>

std::string CsvField(const std::string& text);
// The fields, each as CsvField writes it, joined by commas and ended by a line feed.
std::string CsvLine(const std::vector<std::string>& fields);
