#pragma once
// The models the fit knows, the names of their parameters and the decay of
// one component.
//
//     exponentials:  y(t) = c + A1·d1(t) + … + Ak·dk(t),  di(t) = exp(−(t − t0)/τi),  k = 1 … 3
//     stretched:     y(t) = c + A1·d1(t),                 d1(t) = exp(−((t/τ1)^β − (t0/τ1)^β))
//
// t0 is the first time fitted: each amplitude is the height of its component
// at that time, above the offset c. The stretched exponential is
// c + A·exp(−(t/τ)^β) written with its amplitude at t0 instead of at t = 0.
//
// Parameters are named "c", "A1" … "A3", "tau1" … "tau3" and, in the
// stretched model, "beta".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FitModel { Exponentials, Stretched };

constexpr int kMinFitComponents = 1;
constexpr int kMaxFitComponents = 3;

// "exponentials" and "stretched", and back; nothing for another word.
std::string FitModelName(FitModel model);
std::optional<FitModel> ParseFitModel(std::string_view word);

// Empty when the model takes that many components, else the reason.
std::string CheckComponentCount(FitModel model, int components);

// The parameters in their order: c, A1 … Ak, tau1 … tauk, then beta.
std::vector<std::string> FitParameterNames(FitModel model, int components);
std::string AmplitudeName(int component);  // "A1" for component 0
std::string TauName(int component);        // "tau1" for component 0
inline constexpr std::string_view kOffsetName = "c";
inline constexpr std::string_view kBetaName = "beta";

// The decay of one component at time t, 1 at the reference time t0; beta is
// 1 for a plain exponential, which is then computed as exp(−(t − t0)/τ).
double ComponentDecay(double t, double t0, double tau, double beta);
