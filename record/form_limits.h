#pragma once
// The limits within which the measurement form holds the nine settings of a
// run. The form tests them when a run starts; a new document takes from the
// profile only values within them.

#include <array>

#include "record/wqddoc.h"

struct FormLimits {
    int CWQDDoc::*field;
    int minimum;
    int maximum;
};

// In the order of the form's data exchange.
inline constexpr std::array<FormLimits, 9> kFormLimits{{
    {&CWQDDoc::m_nActinicAmplitude, 0, 1250},
    {&CWQDDoc::m_nActinicDuration, 1, 1000},
    {&CWQDDoc::m_nProbeAmplitude, 0, 1000},
    {&CWQDDoc::m_nProbeDuration, 1, 100},
    {&CWQDDoc::m_nPulses, 2, 250},
    {&CWQDDoc::m_nSeparationMin, 3, 1000000},
    {&CWQDDoc::m_nSeparationMax, 3, 10000000},
    {&CWQDDoc::m_nAverages, 1, 10},
    {&CWQDDoc::m_nRepetition, 1, 1000},
}};

// The limits of field, or nullptr for a field the form does not hold.
constexpr const FormLimits* FormLimitsOf(int CWQDDoc::*field) {
    for (const FormLimits& limits : kFormLimits) {
        if (limits.field == field) {
            return &limits;
        }
    }
    return nullptr;
}
