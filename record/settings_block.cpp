/*
 * Moves the settings block between a document, an archive and a string of bytes. Copying, storing
 * and loading all walk the fields through ForEachSettingsField, so a field added there takes part
 * in each of them. ReadDocumentHead tests the signature before it loads the block and the counts
 * after; the gain and the coefficients are tested apart from that, by
 * ResetUnusableInstrumentValues.
 */
#include "record/settings_block.h"

#include <cmath>

#include "dialogs/timing_dlg.h"
#include "framework/archive.h"
#include "framework/memfile.h"
#include "record/number_text.h"
#include "record/wqddoc.h"

// A change that alters the computed length of a document file stops the build here.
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
    // The archive already holds the error of a failed read, so none is reported; the signature and
    // the counts report their own.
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
    // By now the block is filled, so a caller that gets false must not use its values.
    if (!block.FitsArrays()) {
        ar.ReportError(CArchive::badSchema);
        return false;
    }
    return true;
}

bool SettingsBlock::FitsArrays() const {
    // Zero and the maximum itself both pass.
    return m_nPoints >= 0 && m_nPoints <= kMaxPoints && m_nAverages >= 0 &&
           m_nAverages <= kMaxCurves && m_nAveragesDone >= 0 && m_nAveragesDone <= kMaxCurves;
}

std::string SettingsBlock::DocumentHead() const {
    CMemFile file;
    {
        // The inner scope ends the archive before the file's data is taken.
        CArchive ar(&file, CArchive::store);
        ar << kDocumentSignature;
        Store(ar);
    }
    return std::string(file.Data());
}

bool SettingsBlock::HasUsableInstrumentValues() const {
    // Works on a copy, so that asking leaves this block as it is.
    SettingsBlock checked = *this;
    return checked.ResetUnusableInstrumentValues().empty();
}

std::vector<std::string> SettingsBlock::ResetUnusableInstrumentValues() {
    const CWQDDoc defaults;
    std::vector<std::string> reset;
    if (!IsGainIndex(m_nIntegrationGain)) {
        reset.push_back("integration gain " + std::to_string(m_nIntegrationGain) +
                        " is none the program offers");
        m_nIntegrationGain = defaults.m_nIntegrationGain;
    }
    struct Coefficient {
        const char* name;
        double SettingsBlock::*field;
        double CWQDDoc::*docField;
    };
    const Coefficient coefficients[] = {
        {"scale", &SettingsBlock::m_dScale, &CWQDDoc::m_dScale},
        {"offset", &SettingsBlock::m_dOffset, &CWQDDoc::m_dOffset},
        {"A/D time", &SettingsBlock::m_dAdcTime, &CWQDDoc::m_dAdcTime},
    };
    for (const Coefficient& coefficient : coefficients) {
        double& value = this->*coefficient.field;
        // Refuses only infinities and NaN; a scale of 0 or below is kept.
        if (!std::isfinite(value)) {
            // The message is made before the default overwrites the value it quotes.
            reset.push_back(std::string(coefficient.name) + " " + FormatSignificant(value, 15) +
                            " is no finite number");
            value = defaults.*coefficient.docField;
        }
    }
    return reset;
}
