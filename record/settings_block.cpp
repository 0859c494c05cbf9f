/*
 * Copies, writes and reads the settings through ForEachSettingsField, so that one list fixes the
 * fields and their order for each of these. Load does not check the counts; FitsArrays does, and
 * belongs between Load and ApplyTo.
 */
#include "record/settings_block.h"

#include "framework/archive.h"
#include "record/wqddoc.h"

// 77 + 3072 * 8 = 24653.
static_assert(kDocumentFileLength == 24653);

SettingsBlock SettingsBlock::Of(const CWQDDoc& doc) {
    SettingsBlock block;
    // The record given first is the one written to; ApplyTo passes the two the other way round.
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

bool SettingsBlock::FitsArrays() const {
    return m_nPoints >= 0 && m_nPoints <= kMaxPoints && m_nAverages >= 0 &&
           m_nAverages <= kMaxCurves && m_nAveragesDone >= 0 && m_nAveragesDone <= kMaxCurves;
}
