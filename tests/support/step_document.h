#pragma once
// A series step's document read back from its folder for a test's checks,
// without a message: null when the file is missing or cannot be read.

#include <memory>
#include <optional>
#include <string>

#include "record/document_io.h"
#include "record/wqddoc.h"
#include "series/series_folder.h"

inline std::unique_ptr<CWQDDoc> ReadStepDocument(const std::string& path) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
        return nullptr;
    }
    auto doc = std::make_unique<CWQDDoc>();
    doc->KeepSettingsOutOfProfile();
    if (!LoadDocumentBytes(*bytes, path, *doc)) {
        return nullptr;
    }
    return doc;
}
