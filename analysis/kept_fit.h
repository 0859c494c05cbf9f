#pragma once
// A fit kept with its document: what was asked (model, components, window,
// held parameters and bounds, weights), what came out (values, standard
// errors, RMS, R², AIC, χ², covariance) and a fingerprint of the data it was
// made from, so that it is drawn again when the document is reopened and
// known to be stale once the data changed.
//
// Its JSON form is an object that the document keeps without looking inside:
//   {"format": 1, "model", "components", "window_us": {"from", "to"} (null
//    for an open end), "fixed": {name: value}, "bounds": {name: [lower,
//    upper]}, "weights": "none" or "standard_error_of_mean",
//    "result": FitToJson of the fit (analysis/fit_report.h),
//    "data": fingerprint}.
// Read back, it is outside input: every field is checked, sizes are bounded,
// and anything amiss gives the reason instead of a fit, as do values that no
// fit can have (R² above 1, a residual RMS, χ² or variance below zero, a
// window that ends before it starts).

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "analysis/fit_document.h"

class CWQDDoc;

struct KeptFit {
    FitRequest request;  // its weighting says what the fit used
    ExpFit fit;
    std::string data;  // DataFingerprint of the document when it was fitted
};

// The kept form of a fit of doc's running average made as request asked.
KeptFit KeepFit(const CWQDDoc& doc, const FitRequest& request, const ExpFit& fit);

nlohmann::json KeptFitToJson(const KeptFit& kept);
// The kept fit, or nothing with the reason in error.
std::optional<KeptFit> KeptFitFromJson(const nlohmann::json& json, std::string& error);

// A digest of what the fit is made of: the mode, the point count, the times
// and the running average, bit for bit.
std::string DataFingerprint(const CWQDDoc& doc);
// Whether doc's data are those the kept fit was made from.
bool KeptFitMatches(const KeptFit& kept, const CWQDDoc& doc);

// The fit kept in doc's measurement details: nothing when there is none, or
// nothing with the reason in error when it cannot be read.
std::optional<KeptFit> ReadDocumentKeptFit(const CWQDDoc& doc, std::string& error);
// Why the fit kept in doc's details cannot be read, for the user; empty when
// there is none or it can be read.
std::string KeptFitProblem(const CWQDDoc& doc);
// Stores a kept fit's JSON form in doc's measurement details, replacing any.
void StoreDocumentKeptFit(CWQDDoc& doc, const nlohmann::json& kept);
