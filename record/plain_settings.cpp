/*
 * Pairs each plain name and unit with a pointer to the document's member, so that a reader can
 * loop over the settings and fetch each value through the pointer without naming the member.
 */
#include "record/plain_settings.h"

#include "record/wqddoc.h"

std::span<const PlainSetting> PlainSettings() {
    // Static, because the returned span does not own the rows and must stay valid after the call.
    static const PlainSetting kSettings[] = {
        {"actinic_amplitude", "mA", &CWQDDoc::m_nActinicAmplitude},
        {"actinic_duration", "us", &CWQDDoc::m_nActinicDuration},
        {"probe_amplitude", "mA", &CWQDDoc::m_nProbeAmplitude},
        {"probe_duration", "us", &CWQDDoc::m_nProbeDuration},
        {"samples", "", &CWQDDoc::m_nPulses},
        {"separation_min", "us", &CWQDDoc::m_nSeparationMin},
        {"separation_max", "us", &CWQDDoc::m_nSeparationMax},
        {"averages", "", &CWQDDoc::m_nAverages},
        {"period", "s", &CWQDDoc::m_nRepetition},
        {"scale", "", &CWQDDoc::m_dScale},
        {"offset", "", &CWQDDoc::m_dOffset},
        {"integration_gain", "", &CWQDDoc::m_nIntegrationGain},
        {"preamp_gain", "", &CWQDDoc::m_nPreampGain},
        {"adc_time", "us", &CWQDDoc::m_dAdcTime},
        {"adc_sample_lock", "", &CWQDDoc::m_bAdcSampleLock},
    };
    return kSettings;
}
