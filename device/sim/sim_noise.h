#pragma once
// Reproducible noise for the simulated instrument: the same seed gives the
// same numbers with every compiler and standard library.

#include <cstdint>
#include <random>

class CSimNoise {
public:
    explicit CSimNoise(std::uint64_t seed) : m_engine(seed) {}

    // Uniform in [0, 1).
    double Uniform();
    // Normal with mean 0 and standard deviation 1.
    double Gaussian();

private:
    std::mt19937_64 m_engine;
};
