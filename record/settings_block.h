#pragma once
// The settings block: bytes 4 to 76 of a document file and of a settings
// file, the same in both. Sixteen fields, little-endian, no gaps.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CArchive;
class CWQDDoc;

constexpr std::uint32_t kDocumentSignature = 0x41AD7871;  // bytes 71 78 AD 41
constexpr std::uint32_t kSettingsSignature = 0x61AD7871;  // bytes 71 78 AD 61
constexpr std::size_t kSettingsBlockSize = 73;
constexpr std::size_t kSettingsFileLength = 4 + kSettingsBlockSize;  // 77
constexpr std::size_t kDocumentFileLength = kSettingsFileLength + (256 + 10 * 256 + 256) * 8;

// Calls visit(name, field...) for each field of the block in file order, with
// the field of that name from every record given (a CWQDDoc or a
// SettingsBlock: both name the fields alike).
template <class Visit, class... Records>
void ForEachSettingsField(Visit&& visit, Records&... records) {
    visit("m_nActinicAmplitude", records.m_nActinicAmplitude...);
    visit("m_nActinicDuration", records.m_nActinicDuration...);
    visit("m_nProbeAmplitude", records.m_nProbeAmplitude...);
    visit("m_nProbeDuration", records.m_nProbeDuration...);
    visit("m_nPulses", records.m_nPulses...);
    visit("m_nSeparationMin", records.m_nSeparationMin...);
    visit("m_nSeparationMax", records.m_nSeparationMax...);
    visit("m_nAverages", records.m_nAverages...);
    visit("m_nAveragesDone", records.m_nAveragesDone...);
    visit("m_nRepetition", records.m_nRepetition...);
    visit("m_dScale", records.m_dScale...);
    visit("m_dOffset", records.m_dOffset...);
    visit("m_nPoints", records.m_nPoints...);
    visit("m_nIntegrationGain", records.m_nIntegrationGain...);
    visit("m_dAdcTime", records.m_dAdcTime...);
    visit("m_bAdcSampleLock", records.m_bAdcSampleLock...);
}

// The block's values apart from a document, so that a load can be checked
// before anything of the document changes.
struct SettingsBlock {
    std::int32_t m_nActinicAmplitude = 0;
    std::int32_t m_nActinicDuration = 0;
    std::int32_t m_nProbeAmplitude = 0;
    std::int32_t m_nProbeDuration = 0;
    std::int32_t m_nPulses = 0;
    std::int32_t m_nSeparationMin = 0;
    std::int32_t m_nSeparationMax = 0;
    std::int32_t m_nAverages = 0;
    std::int32_t m_nAveragesDone = 0;
    std::int32_t m_nRepetition = 0;
    double m_dScale = 0.0;
    double m_dOffset = 0.0;
    std::int32_t m_nPoints = 0;
    std::int32_t m_nIntegrationGain = 0;
    double m_dAdcTime = 0.0;
    bool m_bAdcSampleLock = false;

    static SettingsBlock Of(const CWQDDoc& doc);
    void ApplyTo(CWQDDoc& doc) const;

    void Store(CArchive& ar) const;
    // Reads the fields in file order over the current values. A field that the
    // end of the file cuts short is not taken, nor any after it (the archive's
    // status then says endOfFile).
    void Load(CArchive& ar);
    // Whether the counts stay within the record's arrays: m_nPoints 0 to 256,
    // m_nAverages and m_nAveragesDone 0 to 10.
    bool FitsArrays() const;
    // The first kSettingsFileLength bytes of a document file with this block.
    std::string DocumentHead() const;
    // Whether the values for the instrument can be used: the integration
    // gain is one the timing dialog offers (IsGainIndex), the scale, the
    // offset and the A/D time are finite numbers.
    bool HasUsableInstrumentValues() const;
    // Gives each value for the instrument that cannot be used its
    // constructor value (CWQDDoc); a line for each, saying which and why.
    std::vector<std::string> ResetUnusableInstrumentValues();
};

// Reads a document file's signature and settings block as opening the
// document does. False when the archive or this abandoned the load: a wrong
// signature (the status CArchive::generic), a block cut short (endOfFile),
// counts outside the arrays' bounds (badSchema).
bool ReadDocumentHead(CArchive& ar, SettingsBlock& block);
