// How often the data's choice of components (--components auto, "Auto")
// finds the true number: documents of one, two and three true components
// at several noise levels, fifty draws of the noise each, and how many of
// them got 1, 2 or 3 components, or no fit.

#include <array>
#include <cstdio>

#include "analysis/fit_choice.h"
#include "tests/analysis/synthetic_decay.h"

int main() {
    using analysistest::Decay;
    struct Truth {
        const char* name;
        Decay decay;
    };
    const Truth truths[] = {
        {"1: tau 300 us", {0.05, {1.0}, {300.0}}},
        {"2: tau 100 us, 10 ms", {0.05, {0.6, 0.4}, {100.0, 10000.0}}},
        {"3: tau 30 us, 1 ms, 30 ms", {0.05, {0.4, 0.3, 0.3}, {30.0, 1000.0, 30000.0}}},
    };
    const double noises[] = {0.001, 0.003, 0.01, 0.03};
    constexpr unsigned kDraws = 50;
    std::printf("true components                noise   chosen: 1    2    3  none\n");
    for (const Truth& truth : truths) {
        for (double noise : noises) {
            std::array<int, 4> counts{};
            for (unsigned seed = 0; seed < kDraws; ++seed) {
                const auto doc = analysistest::DecayDocument(truth.decay, noise, 1000 + seed);
                const ComponentChoice choice = ChooseComponents(*doc, {0, {}});
                ++counts[choice.Ok() ? choice.Fit().components.size() - 1 : 3];
            }
            std::printf("%-30s %6.3f   %9d %4d %4d %5d\n", truth.name, noise, counts[0], counts[1],
                        counts[2], counts[3]);
        }
    }
    return 0;
}
