#pragma once
// A document file that ends inside the data, its three arrays: opening it
// takes the values it holds, without a message, and leaves zeros for the
// rest. Such a document is whole to look at but not in what it holds, so
// whoever lists it, describes it or counts on its data asks here.

#include <cstdint>
#include <string>

class CWQDDoc;

// Whether doc was read from a file that ended inside the data.
bool IsShortDocument(const CWQDDoc& doc);

// "the file ends inside the data: 10000 of 24653 bytes" for a file of that
// length that holds the settings but not all of the arrays; "" for a file of
// any other length.
std::string ShortFileProblem(std::uintmax_t fileBytes);
// The same for the file doc was read from.
std::string ShortFileProblem(const CWQDDoc& doc);
// The same as a sentence of its own: "The file ends inside the data: 10000
// of 24653 bytes."; "" for a whole file.
std::string ShortFileSentence(const CWQDDoc& doc);
