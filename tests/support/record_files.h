/*
 * Loads and stores whole files as byte vectors and reads or overwrites numbers at byte offsets
 * inside them, lowest byte first, so that a test can check or alter a saved document without its
 * loader. The wider accessors are built on the 32-bit ones, and those go through at(), so an
 * offset past the end throws std::out_of_range. The rest fills a document with known settings,
 * checks a save dialog request and records what a document asks of its view.
 */
#pragma once
// Helpers of the tests of documents and their files: whole-file bytes and
// little-endian fields inside a file image.

#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/host.h"
#include "framework/view.h"
#include "record/settings_form.h"
#include "record/wqddoc.h"

namespace recordtest {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Works from the highest byte down, so the bytes 04 03 02 01 give 0x01020304 whatever the
// machine's own byte order.
inline std::uint32_t U32At(const Bytes& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | bytes.at(offset + static_cast<std::size_t>(i));
    }
    return value;
}

// The same bits taken as two's complement: FF FF FF FF gives -1.
inline std::int32_t I32At(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::int32_t>(U32At(bytes, offset));
}

inline std::uint64_t U64At(const Bytes& bytes, std::size_t offset) {
    return (static_cast<std::uint64_t>(U32At(bytes, offset + 4)) << 32) | U32At(bytes, offset);
}

inline double DoubleAt(const Bytes& bytes, std::size_t offset) {
    return std::bit_cast<double>(U64At(bytes, offset));
}

// Overwrites four bytes in place; the vector does not grow.
inline void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(offset + static_cast<std::size_t>(i)) =
            static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline void PutDouble(Bytes& bytes, std::size_t offset, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    PutU32(bytes, offset, static_cast<std::uint32_t>(bits));
    PutU32(bytes, offset + 4, static_cast<std::uint32_t>(bits >> 32));
}

// Comparing bit patterns tells 0.0 from -0.0 and lets a NaN equal itself, which == on doubles does
// not.
inline std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

inline double FromBits(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

// Byte offsets of the document file.
constexpr std::size_t kOffsetAverages = 32;
constexpr std::size_t kOffsetAveragesDone = 36;
constexpr std::size_t kOffsetScale = 44;
constexpr std::size_t kOffsetOffset = 52;
constexpr std::size_t kOffsetPoints = 60;
constexpr std::size_t kOffsetIntegrationGain = 64;
constexpr std::size_t kOffsetAdcTime = 68;
constexpr std::size_t kOffsetFlag = 76;
// The flag takes one byte at 76, so this and the two blocks after it start at odd offsets: put
// values together from their bytes, not through a cast pointer.
constexpr std::size_t kOffsetTime = 77;
constexpr std::size_t kOffsetCurve = 2125;
constexpr std::size_t kOffsetAverage = 22605;

// Gives every settings field a value of its own (none of them a default).
inline void FillSettings(CWQDDoc& doc) {
    doc.m_nActinicAmplitude = 1251;
    doc.m_nActinicDuration = 2000;
    doc.m_nProbeAmplitude = 333;
    doc.m_nProbeDuration = 12;
    doc.m_nPulses = 44;
    doc.m_nSeparationMin = -7;
    doc.m_nSeparationMax = 123456;
    doc.m_nAverages = 4;
    doc.m_nAveragesDone = 3;
    doc.m_nRepetition = 9;
    // The doubles set here are sums of powers of two, held exactly, so a test can compare them
    // with ==.
    doc.m_dScale = 2.5;
    doc.m_dOffset = -0.125;
    doc.m_nPoints = 100;
    doc.m_nIntegrationGain = 1;
    doc.m_dAdcTime = 7.75;
    doc.m_bAdcSampleLock = false;
}

// The save dialog of the document's own file commands: no initial name, the
// read-only box hidden, a question before overwriting.
inline void ExpectSaveDialog(const FileDialogRequest& request, const char* defaultExt,
                             const char* filter) {
    EXPECT_FALSE(request.bOpenFileDialog);
    EXPECT_EQ(request.defaultExt, defaultExt);
    EXPECT_EQ(request.fileName, "");
    EXPECT_EQ(request.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    EXPECT_EQ(request.filter, filter);
}

// A view with a settings form, recording what the document asks of it.
class FormViewProbe : public CView, public ISettingsForm {
public:
    void OnDraw(CDC*) override {}
    void OnUpdate(CView*, long) override { ++updates; }
    void LoadFormFromDocument() override {
        ++formLoads;
        auto* doc = static_cast<CWQDDoc*>(GetDocument());
        shownAmplitude = doc->m_nActinicAmplitude;
        shownRepetition = doc->m_nRepetition;
        // Counts the updates before the latest load. It stays -1 until a load, so 0 means the form
        // was loaded before the first update.
        updatesBeforeFormLoad = updates;
    }

    int updates = 0;
    int formLoads = 0;
    int updatesBeforeFormLoad = -1;
    int shownAmplitude = 0;
    int shownRepetition = 0;
};

}  // namespace recordtest
