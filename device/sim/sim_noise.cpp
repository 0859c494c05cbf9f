#include "device/sim/sim_noise.h"

#include <cmath>
#include <numbers>

double CSimNoise::Uniform() {
    // The top 53 bits make a double in [0, 1) exactly.
    return static_cast<double>(m_engine() >> 11) * 0x1.0p-53;
}

double CSimNoise::Gaussian() {
    // Box-Muller; 1 - Uniform() lies in (0, 1], so the logarithm is finite.
    const double radius = std::sqrt(-2.0 * std::log(1.0 - Uniform()));
    return radius * std::cos(2.0 * std::numbers::pi * Uniform());
}
