/*
 * Computes the raw words that a programmed sequence would measure. SimulateReadout() builds a
 * Model, whose constructor reduces the sequence to Settings and derives the probe's strength and
 * the rise after the flash; Run() then fills the words according to the scope selector. Pulse
 * samples, pulse heights and the integrator trace share Response(), while the preamplifier trace
 * is built from the light pulses themselves. All samples pass through Put(), which draws from the
 * caller's noise source, so a read-out also depends on how often that source was used before.
 */
#include "device/sim/signal_model.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kSwing = 0.9;             // base level to strongest signal
constexpr double kPreampIdle = 0.9;        // preamplifier output without light
constexpr double kPreampSwing = 0.85;      // its largest excursion
constexpr double kNoiseFloor = 0.0015;     // standard deviation without signal
constexpr double kNoiseShare = 0.004;      // standard deviation per unit signal
constexpr double kProbeResponse = 0.6;     // per (fraction of full amplitude x us)
constexpr double kActinicDose = 1.0 / 20;  // per (fraction x us)
constexpr double kActinicRise = 1.5;       // largest relative rise after the flash
constexpr double kPreampResponse = 3.0;
constexpr double kPhotodiodeRcUs = 0.4;
constexpr double kResetDelayUs = 2.0;
constexpr int kDefaultReload = 226;
constexpr int kPulseHeightPairs = 125;

struct Relaxation {
    double weight;
    double tauUs;
};
// The weights add up to 1, so right after the flash the sum in Response() is 1 and m_rise applies
// in full.
constexpr std::array<Relaxation, 3> kRelaxation{{{0.6, 150.0}, {0.3, 3000.0}, {0.1, 300000.0}}};

// Negative codes, which stand for unset words, count as 0. Code 32768 gives 0.5, and 65535 stays
// just below 1.
double Fraction(int code) {
    return code > 0 ? code / 65536.0 : 0.0;
}
double Ticks(int ticks) {
    return ticks > 0 ? ticks / static_cast<double>(kTicksPerUs) : 0.0;
}
// Any positive gain byte means ten times; 0 and unset both leave the signal as it is.
double GainFactor(int gain) {
    return gain > 0 ? 10.0 : 1.0;
}
// Maps 0 and up onto 0 to 1 with a soft limit: 1 gives 0.632, 6 gives 0.998. Negative input counts
// as 0, so the result can't drop below 0.
double Saturate(double x) {
    return 1.0 - std::exp(-std::max(x, 0.0));
}

// The programmed quantities the model needs, with defaults for what is unset.
struct Settings {
    double actinicFraction;
    double probeFraction;
    double actinicUs;
    double probeUs;
    double adcUs;
    double integrationGain;
    double preampGain;
    int selector;
    int reload;
    bool pulseHeight;
    // Counted from the end of the actinic flash, not from its start; see ProbeStartUs().
    std::vector<double> pulseTimesUs;
};

// Aggregate initialisation goes by position, so this list must keep the member order of Settings.
Settings ReadSettings(const SimSequence& s) {
    const auto& w = s.parameterWords;
    return Settings{Fraction(w[0]),
                    Fraction(w[1]),
                    Ticks(w[2]),
                    Ticks(w[3]),
                    Ticks(w[4]),
                    GainFactor(s.integrationGain),
                    GainFactor(s.preampGain),
                    std::max(s.scopeSelector, 0),
                    s.reload >= 0 ? s.reload : kDefaultReload,
                    s.start == 'S',
                    s.PulseTimesUs()};
}

class Model {
public:
    Model(const SimSequence& sequence, CSimNoise& noise)
        : m_s(ReadSettings(sequence)), m_noise(noise) {
        // Half amplitude for 2 us without gain gives 0.6 * 0.5 * 2 = 0.6, which Response() turns
        // into 0.9 * 0.451 = 0.406.
        m_probe =
            kProbeResponse * m_s.probeFraction * m_s.probeUs * m_s.integrationGain * m_s.preampGain;
        // Without flash amplitude or duration this is 0, and Response() no longer depends on time.
        m_rise = kActinicRise * Saturate(m_s.actinicFraction * m_s.actinicUs * kActinicDose);
    }

    SimReadout Run() {
        m_words.fill(SimLevelToWord(kSimBaseLevel));
        // Selectors above 2 are treated like 0. The pulse height start matters only in that
        // default branch; the two scope traces ignore it.
        switch (m_s.selector) {
            case 1:
                Preamplifier();
                break;
            case 2:
                Integrator();
                break;
            default:
                if (m_s.pulseHeight) {
                    PulseHeights();
                } else {
                    PulseSamples();
                }
        }
        return m_words;
    }

private:
    // The probe's integrated response at time t after the actinic flash, above
    // the base level.
    double Response(double tUs) const {
        double relaxing = 0.0;
        for (const Relaxation& r : kRelaxation) {
            relaxing += r.weight * std::exp(-tUs / r.tauUs);
        }
        // The rise acts inside the saturation, so a strong probe shows less of it. With m_probe
        // 0.6 and m_rise 1, the response is 0.9 * (1 - exp(-1.2)) = 0.629 at time 0 and relaxes
        // towards 0.406.
        return kSwing * Saturate(m_probe * (1.0 + m_rise * relaxing));
    }

    void Put(int j, double level, double signal) {
        // A signal of 0.5 gets a deviation of 0.0015 + 0.002 = 0.0035, about 229 raw counts.
        const double sigma = kNoiseFloor + kNoiseShare * std::abs(signal);
        m_words[static_cast<std::size_t>(j)] = SimLevelToWord(level + sigma * m_noise.Gaussian());
    }

    void PutBase(int j) { Put(j, kSimBaseLevel, 0.0); }

    void PulseSamples() {
        // Pulses beyond the last word are left out; with fewer pulses the remaining words hold the
        // noisy base level.
        const int n = std::min(static_cast<int>(m_s.pulseTimesUs.size()), kReadoutWords);
        for (int j = 0; j < kReadoutWords; ++j) {
            if (j < n) {
                const double signal = Response(m_s.pulseTimesUs[static_cast<std::size_t>(j)]);
                Put(j, kSimBaseLevel + signal, signal);
            } else {
                PutBase(j);
            }
        }
    }

    void PulseHeights() {
        // The limit of 125 keeps the last index, 2 * 124 + 2 = 250, on the final word.
        const int pairs = std::min(static_cast<int>(m_s.pulseTimesUs.size()), kPulseHeightPairs);
        for (int j = 0; j < kReadoutWords; ++j) {
            PutBase(j);
        }
        // These words overwrite base samples and so draw noise a second time. Merging the two
        // loops would change the words that a given seed produces.
        for (int j = 0; j < pairs; ++j) {
            const double signal = Response(m_s.pulseTimesUs[static_cast<std::size_t>(j)]);
            Put(2 * j + 2, kSimBaseLevel + signal, signal);
        }
    }

    // Time between scope samples: reload 226 gives 30 / 24 = 1.25 us. Lower reload values stretch
    // the window.
    double StepUs() const { return (256 - m_s.reload) / static_cast<double>(kTicksPerUs); }
    double ProbeStartUs(std::size_t i) const { return m_s.actinicUs + m_s.pulseTimesUs[i]; }

    // Photodiode current of a light pulse from a to b, through the RC of the
    // photodiode and preamplifier.
    static double PulseShape(double t, double a, double b) {
        if (t < a) {
            return 0.0;
        }
        if (t < b) {
            return 1.0 - std::exp(-(t - a) / kPhotodiodeRcUs);
        }
        // Decays from the value reached at b, so the curve has no jump there. A pulse of 0.4 us
        // reaches 0.632 and is down to 0.233 another 0.4 us later.
        return (1.0 - std::exp(-(b - a) / kPhotodiodeRcUs)) * std::exp(-(t - b) / kPhotodiodeRcUs);
    }

    void Preamplifier() {
        const double step = StepUs();
        const double windowEnd = step * kReadoutWords;
        for (int j = 0; j < kReadoutWords; ++j) {
            const double t = j * step;
            double light = m_s.actinicFraction * PulseShape(t, 0.0, m_s.actinicUs);
            for (std::size_t i = 0; i < m_s.pulseTimesUs.size(); ++i) {
                const double a = ProbeStartUs(i);
                // Leaving the loop here requires ascending pulse times: the later pulses then
                // start after the window too and add no light to any sample.
                if (a > windowEnd) {
                    break;
                }
                light += m_s.probeFraction * PulseShape(t, a, a + m_s.probeUs);
            }
            // Light is summed before it saturates, so overlapping flash and probe pulses can't
            // pull the level below 0.9 - 0.85 = 0.05.
            const double dip = kPreampSwing * Saturate(kPreampResponse * m_s.preampGain * light);
            Put(j, kPreampIdle - dip, dip);
        }
    }

    void Integrator() {
        const double step = StepUs();
        // Counted from the start of the probing pulse; taking the larger time keeps the reset from
        // cutting into the ramp. A 5 us pulse with an A/D time of 10 us ramps for 5 us, holds
        // until 12 us and then drops to the base level.
        const double hold = std::max(m_s.adcUs, m_s.probeUs) + kResetDelayUs;
        std::size_t pulse = 0;
        for (int j = 0; j < kReadoutWords; ++j) {
            const double t = j * step;
            // The latest pulse that has started by time t.
            while (pulse + 1 < m_s.pulseTimesUs.size() && ProbeStartUs(pulse + 1) <= t) {
                ++pulse;
            }
            double signal = 0.0;
            // Needed although the loop above has run: the index starts at 0 even when there are no
            // pulses or the first has yet to fire.
            if (pulse < m_s.pulseTimesUs.size() && ProbeStartUs(pulse) <= t) {
                const double since = t - ProbeStartUs(pulse);
                const double full = Response(m_s.pulseTimesUs[pulse]);
                // With a probe duration of 0 this is false, because since is at least 0, so the
                // division isn't reached.
                if (since < m_s.probeUs) {
                    signal = full * since / m_s.probeUs;
                } else if (since < hold) {
                    signal = full;
                }
            }
            Put(j, kSimBaseLevel + signal, signal);
        }
    }

    Settings m_s;
    // Owned by the caller and must outlive the model.
    CSimNoise& m_noise;
    double m_probe = 0.0;
    double m_rise = 0.0;
    SimReadout m_words{};
};

}  // namespace

std::uint16_t SimLevelToWord(double level) {
    // The scale is inverted, more light giving a smaller word: 0.05 becomes 62259. Level 0 would
    // give 65536, one too many for the word, so the clamp has to come before the cast.
    const double raw = std::round((1.0 - level) * 65536.0);
    return static_cast<std::uint16_t>(std::clamp(raw, 0.0, 65535.0));
}

SimReadout SimulateReadout(const SimSequence& sequence, CSimNoise& noise) {
    return Model(sequence, noise).Run();
}
