#pragma once
// A document's measurement details in words for the user, one label and
// value a line (File › Properties): when and how the run went, on what, with
// which options, and the ranges of its data. Texts from the file are given
// as they are; whoever shows them shows them as plain text.

#include <string>
#include <utility>
#include <vector>

class CWQDDoc;

using DetailLine = std::pair<std::string, std::string>;

// Nothing for a document without measurement details.
std::vector<DetailLine> DescribeDetails(const CWQDDoc& doc);
