/*
 * Turns the file length kept in a document into wording for the user. The length overload decides
 * whether a file is short, and the other two build on its empty result.
 */
#include "record/short_document.h"

#include <cctype>

#include "record/settings_block.h"
#include "record/wqddoc.h"

bool IsShortDocument(const CWQDDoc& doc) {
    return doc.m_nShortFileBytes != 0;
}

std::string ShortFileProblem(std::uintmax_t fileBytes) {
    // A file of exactly 77 bytes, settings and no data, still counts as short.
    if (fileBytes < kSettingsFileLength || fileBytes >= kDocumentFileLength) {
        return {};
    }
    return "the file ends inside the data: " + std::to_string(fileBytes) + " of " +
           std::to_string(kDocumentFileLength) + " bytes";
}

std::string ShortFileProblem(const CWQDDoc& doc) {
    return IsShortDocument(doc) ? ShortFileProblem(doc.m_nShortFileBytes) : std::string();
}

std::string ShortFileSentence(const CWQDDoc& doc) {
    std::string sentence = ShortFileProblem(doc);
    if (!sentence.empty()) {
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        sentence += '.';
    }
    return sentence;
}
