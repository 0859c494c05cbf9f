/*
 * Naming, parsing and formula functions for the two fit models, without any state; component
 * indices count from 0 in the arguments and from 1 in the names.
 */
#include "analysis/fit_model.h"

#include <cmath>

std::string FitModelName(FitModel model) {
    return model == FitModel::Stretched ? "stretched" : "exponentials";
}

std::optional<FitModel> ParseFitModel(std::string_view word) {
    if (word == "exponentials") {
        return FitModel::Exponentials;
    }
    if (word == "stretched") {
        return FitModel::Stretched;
    }
    return std::nullopt;
}

std::string CheckComponentCount(FitModel model, int components) {
    // The stretched model is checked first, so that 2 components, which suit exponentials, are
    // refused with its own reason.
    if (model == FitModel::Stretched && components != 1) {
        return "The stretched exponential has one component, not " + std::to_string(components) +
               ".";
    }
    if (components < kMinFitComponents || components > kMaxFitComponents) {
        return "A fit takes 1, 2 or 3 components, not " + std::to_string(components) + ".";
    }
    return {};
}

std::string AmplitudeName(int component) {
    return "A" + std::to_string(component + 1);
}

std::string TauName(int component) {
    return "tau" + std::to_string(component + 1);
}

std::vector<std::string> FitParameterNames(FitModel model, int components) {
    std::vector<std::string> names{std::string(kOffsetName)};
    for (int i = 0; i < components; ++i) {
        names.push_back(AmplitudeName(i));
    }
    for (int i = 0; i < components; ++i) {
        names.push_back(TauName(i));
    }
    if (model == FitModel::Stretched) {
        names.emplace_back(kBetaName);
    }
    return names;
}

double ComponentDecay(double t, double t0, double tau, double beta) {
    if (beta == 1.0) {
        return std::exp(-(t - t0) / tau);
    }
    // Subtracting the power at t0 makes the result 1 there. With t0 = 1, t = 2, tau = 1 and beta =
    // 2 it is exp(−(4 − 1)), about 0.05.
    return std::exp(-(std::pow(t / tau, beta) - std::pow(t0 / tau, beta)));
}
