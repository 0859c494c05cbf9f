#pragma once
// The record's settings by the plain names that files for other programs
// and scripts use (NeXus files, the Python module), each with its unit. The
// document file, the settings file and wqdtool's JSON keep the record's own
// names (m_nPulses); these are for readers who do not know them.

#include <span>
#include <variant>

class CWQDDoc;

struct PlainSetting {
    const char* name;  // "actinic_amplitude"
    const char* unit;  // "mA", "us", "s"; "" for a count, an index, a factor or a flag
    // The record's field of the setting.
    std::variant<int CWQDDoc::*, double CWQDDoc::*, bool CWQDDoc::*> field;
};

// The fifteen settings in the order of the measurement form and the timing
// dialog: actinic_amplitude, actinic_duration, probe_amplitude,
// probe_duration, samples, separation_min, separation_max, averages, period,
// scale, offset, integration_gain, preamp_gain, adc_time, adc_sample_lock.
std::span<const PlainSetting> PlainSettings();
