#include "record/settings_block.h"

#include "framework/archive.h"
#include "framework/memfile.h"
#include "record/wqddoc.h"

static_assert(kDocumentFileLength == 24653);

SettingsBlock SettingsBlock::Of(const CWQDDoc& doc) {
    SettingsBlock block;
    ForEachSettingsField([](const char*, auto& to, const auto& from) { to = from; }, block, doc);
    return block;
}

void SettingsBlock::ApplyTo(CWQDDoc& doc) const {
    ForEachSettingsField([](const char*, auto& to, const auto& from) { to = from; }, doc, *this);
}

void SettingsBlock::Store(CArchive& ar) const {
    ForEachSettingsField([&ar](const char*, const auto& field) { ar << field; }, *this);
}

void SettingsBlock::Load(CArchive& ar) {
    ForEachSettingsField([&ar](const char*, auto& field) { ar >> field; }, *this);
}

bool ReadDocumentHead(CArchive& ar, SettingsBlock& block) {
    std::uint32_t signature = 0;
    ar >> signature;
    if (!ar.IsOk()) {
        return false;
    }
    if (signature != kDocumentSignature) {
        ar.ReportError(CArchive::generic);
        return false;
    }
    block.Load(ar);
    if (!ar.IsOk()) {
        return false;
    }
    if (!block.FitsArrays()) {
        ar.ReportError(CArchive::badSchema);
        return false;
    }
    return true;
}

bool SettingsBlock::FitsArrays() const {
    return m_nPoints >= 0 && m_nPoints <= kMaxPoints && m_nAverages >= 0 &&
           m_nAverages <= kMaxCurves && m_nAveragesDone >= 0 && m_nAveragesDone <= kMaxCurves;
}

std::string SettingsBlock::DocumentHead() const {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << kDocumentSignature;
        Store(ar);
    }
    return std::string(file.Data());
}
