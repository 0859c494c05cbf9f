#pragma once
// Documents whose running average is a known sum of exponentials, on the
// instrument's kind of time axis (geometrically growing separations), with
// seeded Gaussian noise.

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "record/wqddoc.h"

namespace analysistest {

struct Decay {
    double offset;
    std::vector<double> amplitudes;
    std::vector<double> taus;  // µs, increasing

    double At(double t) const {
        double value = offset;
        for (std::size_t i = 0; i < taus.size(); ++i) {
            value += amplitudes[i] * std::exp(-t / taus[i]);
        }
        return value;
    }
};

// points times from firstUs to lastUs, spaced geometrically, as a run fills them.
inline void FillTimes(CWQDDoc& doc, int points, double firstUs, double lastUs) {
    doc.m_nPoints = points;
    doc.m_nAverages = doc.m_nAveragesDone = 1;
    for (int i = 0; i < points; ++i) {
        doc.m_dTime[i] = firstUs * std::pow(lastUs / firstUs, i / (points - 1.0));
    }
}

// The decay plus noise of standard deviation sigma at every time of doc.
inline void FillDecay(CWQDDoc& doc, const Decay& decay, double sigma, std::mt19937& random) {
    std::normal_distribution<double> noise(0.0, sigma);
    for (int i = 0; i < doc.m_nPoints; ++i) {
        doc.m_dAverage[i] = doc.m_dCurve[0][i] = decay.At(doc.m_dTime[i]) + noise(random);
    }
}

// A document of 250 points from 10 µs to 1 s holding the decay with noise
// drawn from seed.
inline std::unique_ptr<CWQDDoc> DecayDocument(const Decay& decay, double sigma, unsigned seed) {
    auto doc = std::make_unique<CWQDDoc>();
    FillTimes(*doc, 250, 10.0, 1e6);
    std::mt19937 random(seed);
    FillDecay(*doc, decay, sigma, random);
    return doc;
}

}  // namespace analysistest
