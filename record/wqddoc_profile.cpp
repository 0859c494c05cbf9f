// The document's settings in the profile section "Settings": read by every
// new document, written by every document when it is destroyed.

#include <cmath>
#include <vector>

#include "framework/archive.h"
#include "framework/host.h"
#include "record/run_fields.h"
#include "record/wqddoc.h"

namespace {

const char* const kSection = "Settings";

struct IntValue {
    const char* name;
    int CWQDDoc::*field;
    int defaultValue;
};

// In the order in which they are written.
constexpr IntValue kIntValues[] = {
    {"Actinic pulse amplitude", &CWQDDoc::m_nActinicAmplitude, 500},
    {"Actinic pulse duration", &CWQDDoc::m_nActinicDuration, 100},
    {"Probing pulse amplitude", &CWQDDoc::m_nProbeAmplitude, 100},
    {"Probing pulse duration", &CWQDDoc::m_nProbeDuration, 10},
    {"Number of pulses", &CWQDDoc::m_nPulses, 10},
    {"Pulse separation minimum", &CWQDDoc::m_nSeparationMin, 10},
    {"Pulse separation maximum", &CWQDDoc::m_nSeparationMax, 1000},
    {"Number of averages", &CWQDDoc::m_nAverages, 1},
    {"Repetition time", &CWQDDoc::m_nRepetition, 1},
    {"Integration gain", &CWQDDoc::m_nIntegrationGain, 0},
    {"Preamplifier gain", &CWQDDoc::m_nPreampGain, 0},
};

struct DoubleValue {
    const char* name;
    double CWQDDoc::*field;
};

constexpr DoubleValue kDoubleValues[] = {
    {"Scale", &CWQDDoc::m_dScale},
    {"Offset", &CWQDDoc::m_dOffset},
    {"ADC time", &CWQDDoc::m_dAdcTime},
};

const char* const kAdcSampleLock = "ADC sample lock";

bool Fits(int CWQDDoc::*field, int value) {
    return RunFieldOf(field)->Check(value).empty();
}

std::vector<BYTE> DoubleBytes(double value) {
    std::vector<BYTE> bytes(8);
    EncodeDoubleLE(value, bytes.data());
    return bytes;
}

}  // namespace

void CWQDDoc::ReadProfile() {
    IProfileStore& profile = AfxHost().Profile();
    // A setting of the form outside the form's limits would make a document
    // that no run accepts and that its own file refuses, and a gain the
    // timing dialog does not offer would reach the instrument: either gives
    // the default.
    for (const auto& value : kIntValues) {
        int read = profile.GetProfileInt(kSection, value.name, value.defaultValue);
        this->*value.field = Fits(value.field, read) ? read : value.defaultValue;
    }
    m_bAdcSampleLock = profile.GetProfileInt(kSection, kAdcSampleLock, 1) != 0;
    // A double is taken only from exactly its 8 bytes, and only when it is a
    // finite number; anything else leaves the constructor value.
    for (const auto& value : kDoubleValues) {
        auto bytes = profile.GetProfileBinary(kSection, value.name);
        if (bytes && bytes->size() == 8 && std::isfinite(DecodeDoubleLE(bytes->data()))) {
            this->*value.field = DecodeDoubleLE(bytes->data());
        }
    }
}

void CWQDDoc::WriteProfile() {
    // A value that cannot be written is skipped; the others are still
    // written. All of them go into the profile's file at once.
    IProfileStore& profile = AfxHost().Profile();
    ProfileWriteGroup group(profile);
    for (const auto& value : kIntValues) {
        profile.WriteProfileInt(kSection, value.name, this->*value.field);
    }
    for (const auto& value : kDoubleValues) {
        profile.WriteProfileBinary(kSection, value.name, DoubleBytes(this->*value.field));
    }
    profile.WriteProfileInt(kSection, kAdcSampleLock, m_bAdcSampleLock ? 1 : 0);
}
