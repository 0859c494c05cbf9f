#include "record/short_document.h"

#include "record/settings_block.h"
#include "record/wqddoc.h"

bool IsShortDocument(const CWQDDoc& doc) {
    return doc.m_nShortFileBytes != 0;
}

std::string ShortFileProblem(std::uintmax_t fileBytes) {
    if (fileBytes < kSettingsFileLength || fileBytes >= kDocumentFileLength) {
        return {};
    }
    return "the file ends inside the data: " + std::to_string(fileBytes) + " of " +
           std::to_string(kDocumentFileLength) + " bytes";
}

std::string ShortFileProblem(const CWQDDoc& doc) {
    return IsShortDocument(doc) ? ShortFileProblem(doc.m_nShortFileBytes) : std::string();
}
