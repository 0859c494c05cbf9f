#pragma once
// Parameters the user holds: fixed at a value ("c=0", "tau1=150") or kept
// between bounds ("tau2=100:10000"). Values are in the units the fit reports
// (τ in µs). Every parameter may be fixed; only τ and β take bounds.

#include <map>
#include <string>
#include <string_view>

#include "analysis/fit_model.h"

struct FitBounds {
    double lower = 0.0;
    double upper = 0.0;

    bool operator==(const FitBounds&) const = default;
};

struct FitConstraints {
    std::map<std::string, double> fixed;      // by parameter name
    std::map<std::string, FitBounds> bounds;  // by parameter name

    bool Empty() const { return fixed.empty() && bounds.empty(); }
    // Whether a constraint names one component (its A or τ): the components
    // then keep their numbers instead of being sorted by τ.
    bool NamesAComponent() const;
};

// Adds "NAME=VALUE" to fixed or "NAME=LOWER:UPPER" to bounds. Empty when
// taken, else the reason. The names are checked later, against the model.
std::string AddFixedText(std::string_view text, FitConstraints& constraints);
std::string AddBoundsText(std::string_view text, FitConstraints& constraints);

// Empty when every constraint names a parameter of the model and its values
// make sense: finite, a τ or β above zero, bounds in increasing order, no
// parameter both fixed and bounded.
std::string CheckConstraints(FitModel model, int components, const FitConstraints& constraints);
