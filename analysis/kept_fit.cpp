/*
 * Turns a fit and its request into JSON and back, and ties them to the data by a digest. On
 * reading, small checkers take one field each and throw Damaged at the first thing amiss;
 * KeptFitFromJson catches it and makes the message. The request is read before the result, because
 * the number of terms, the need for a beta and the weighting of the fit are all taken from it.
 */
#include "analysis/kept_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "analysis/fit_report.h"
#include "record/wqddoc.h"

namespace {

// Written with each kept fit and compared for equality on reading, so a new number makes the fits
// already kept unreadable.
constexpr int kFormat = 1;
// In bytes, not characters. The fingerprint passes the same check and is exactly 16 digits long,
// so a smaller limit would refuse every kept fit.
constexpr std::size_t kLongestName = 16;
// Also bounds the covariance, to 16 x 16 values.
constexpr std::size_t kMostParameters = 16;
constexpr std::size_t kMostConstraints = 8;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using json = nlohmann::json;

// A damaged kept fit: what is wrong, for the reader's message.
struct Damaged {
    std::string what;
};

// The reference points into object and is good for as long as object is.
const json& Field(const json& object, const char* name) {
    if (!object.is_object() || !object.contains(name)) {
        throw Damaged{std::string("no ") + name};
    }
    return object.at(name);
}

// The kind is tested before the value is taken, so that a text in place of a number gets a message
// with the field's name instead of the general one for a wrong kind.
double Finite(const json& value, const char* what) {
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
        throw Damaged{std::string(what) + " is not a finite number"};
    }
    return value.get<double>();
}

std::optional<double> FiniteOrNull(const json& value, const char* what) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return Finite(value, what);
}

// A parameter counts as held only if "fixed" is there and true. Its standard error is then 0
// whatever was stored, while a null error of a free parameter becomes infinity. The error field
// must be present in both cases, and a negative one is refused in both.
FitValue ValueFrom(const json& object, const char* what) {
    FitValue value;
    value.value = Finite(Field(object, "value"), what);
    value.fixed = object.contains("fixed") && object.at("fixed") == true;
    const std::optional<double> error = FiniteOrNull(Field(object, "standard_error"), what);
    if (error && *error < 0) {
        throw Damaged{std::string(what) + " has a negative standard error"};
    }
    value.standardError = value.fixed ? 0.0 : error.value_or(kInfinity);
    return value;
}

std::string ShortName(const json& value) {
    if (!value.is_string() || value.get<std::string>().size() > kLongestName) {
        throw Damaged{"a parameter name is not a short text"};
    }
    return value.get<std::string>();
}

// The steps build on each other: the component count is checked against the model, and the
// constraints against both.
FitRequest RequestFrom(const json& object) {
    FitRequest request;
    const std::optional<FitModel> model = ParseFitModel(
        Field(object, "model").is_string() ? object.at("model").get<std::string>() : "");
    const json& components = Field(object, "components");
    if (!model || !components.is_number_integer()) {
        throw Damaged{"the model or the component count is unknown"};
    }
    request.model = *model;
    request.components = components.get<int>();
    if (const std::string error = CheckComponentCount(request.model, request.components);
        !error.empty()) {
        throw Damaged{error};
    }
    const json& window = Field(object, "window_us");
    request.window.fromUs = FiniteOrNull(Field(window, "from"), "the window");
    request.window.toUs = FiniteOrNull(Field(window, "to"), "the window");
    // An open end leaves nothing to compare; a window whose ends are equal passes.
    if (request.window.fromUs && request.window.toUs &&
        *request.window.fromUs > *request.window.toUs) {
        throw Damaged{"the window ends before it starts"};
    }
    const json& fixed = Field(object, "fixed");
    const json& bounds = Field(object, "bounds");
    // The sizes are tested before the loops, so an overlong list is refused before any of it is
    // copied.
    if (!fixed.is_object() || !bounds.is_object() || fixed.size() > kMostConstraints ||
        bounds.size() > kMostConstraints) {
        throw Damaged{"the held parameters are not a short list"};
    }
    // The key arrives as a plain string and is turned into a JSON text for ShortName by the call.
    for (const auto& [name, value] : fixed.items()) {
        request.constraints.fixed[ShortName(name)] = Finite(value, "a held value");
    }
    for (const auto& [name, pair] : bounds.items()) {
        if (!pair.is_array() || pair.size() != 2) {
            throw Damaged{"bounds are not a pair"};
        }
        request.constraints.bounds[ShortName(name)] = {Finite(pair[0], "a bound"),
                                                       Finite(pair[1], "a bound")};
    }
    // Up to here names are known to be short and numbers to be finite, no more; CheckConstraints
    // judges them against the model and the component count.
    if (const std::string error =
            CheckConstraints(request.model, request.components, request.constraints);
        !error.empty()) {
        throw Damaged{error};
    }
    const json& weights = Field(object, "weights");
    if (weights == "standard_error_of_mean") {
        request.weighting = FitWeighting::StandardError;
    } else if (weights == "none") {
        request.weighting = FitWeighting::None;
    } else {
        throw Damaged{"the weights are unknown"};
    }
    return request;
}

// Reads n names and n rows of n values, appended row by row, so values ends with n * n entries in
// the order of names. A null entry becomes not-a-number.
FitCovariance CovarianceFrom(const json& object) {
    FitCovariance covariance;
    const json& names = Field(object, "parameters");
    const json& matrix = Field(object, "matrix");
    if (!names.is_array() || names.size() > kMostParameters || !matrix.is_array() ||
        matrix.size() != names.size()) {
        throw Damaged{"the covariance is not a square of the parameters"};
    }
    for (const json& name : names) {
        covariance.names.push_back(ShortName(name));
    }
    for (const json& row : matrix) {
        if (!row.is_array() || row.size() != names.size()) {
            throw Damaged{"the covariance is not a square of the parameters"};
        }
        for (const json& value : row) {
            covariance.values.push_back(FiniteOrNull(value, "a covariance")
                                            .value_or(std::numeric_limits<double>::quiet_NaN()));
        }
    }
    for (std::size_t j = 0; j < covariance.names.size(); ++j) {
        // Comparing not-a-number with 0 is false, so a variance stored as null passes.
        if (covariance.At(j, j) < 0) {
            throw Damaged{"a variance is below zero"};
        }
    }
    return covariance;
}

// Expects a request that RequestFrom has accepted: the model and the weighting are copied from it
// rather than read from result.
ExpFit FitFrom(const json& result, const FitRequest& request) {
    ExpFit fit;
    fit.model = request.model;
    fit.offset = ValueFrom(Field(result, "offset"), "c");
    const json& terms = Field(result, "terms");
    // A request for 2 components needs exactly 2 terms.
    if (!terms.is_array() || terms.size() != static_cast<std::size_t>(request.components)) {
        throw Damaged{"the terms do not match the component count"};
    }
    for (const json& term : terms) {
        const ExpComponent component{ValueFrom(Field(term, "amplitude"), "an amplitude"),
                                     ValueFrom(Field(term, "tau_us"), "a tau")};
        if (!(component.tau.value > 0)) {
            throw Damaged{"a tau is not above zero"};
        }
        fit.components.push_back(component);
    }
    // With another model a stored beta is not looked at and fit.beta keeps its default.
    if (fit.model == FitModel::Stretched) {
        fit.beta = ValueFrom(Field(result, "beta"), "beta");
        if (!(fit.beta.value > 0)) {
            throw Damaged{"beta is not above zero"};
        }
    }
    const json& points = Field(result, "points");
    if (!points.is_number_integer() || points.get<int>() < 1 || points.get<int>() > kMaxPoints) {
        throw Damaged{"the point count is out of range"};
    }
    fit.points = points.get<int>();
    const json& window = Field(result, "window_us");
    fit.fromTime = Finite(Field(window, "from"), "the fitted window");
    fit.toTime = Finite(Field(window, "to"), "the fitted window");
    if (fit.fromTime > fit.toTime) {
        throw Damaged{"the fitted window ends before it starts"};
    }
    fit.amplitudeTime = Finite(Field(result, "amplitude_time_us"), "the amplitude time");
    fit.residualRms = Finite(Field(result, "residual_rms"), "the residual RMS");
    if (fit.residualRms < 0) {
        throw Damaged{"the residual RMS is below zero"};
    }
    fit.rSquared = Finite(Field(result, "r_squared"), "R squared");
    // There is no lower limit: R squared falls below zero when a fit does worse than a constant at
    // the mean.
    if (fit.rSquared > 1) {
        throw Damaged{"R squared is above 1"};
    }
    // Smaller is better for the AIC, so infinity for a null ranks behind every finite value.
    fit.aic = FiniteOrNull(Field(result, "aic"), "the AIC").value_or(kInfinity);
    fit.weighted = request.weighting == FitWeighting::StandardError;
    fit.chiSquaredPerDof = FiniteOrNull(Field(result, "chi_squared_per_dof"), "chi squared")
                               .value_or(std::numeric_limits<double>::quiet_NaN());
    // The not-a-number that stands for a null passes this test.
    if (fit.chiSquaredPerDof < 0) {
        throw Damaged{"chi squared is below zero"};
    }
    fit.covariance = CovarianceFrom(Field(result, "covariance"));
    return fit;
}

// 64-bit FNV-1a over bytes.
std::uint64_t Digest(std::uint64_t hash, const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        // The exclusive or comes before the product, as the 1a variant has it. The product wraps
        // modulo 2 to the 64th, which is well defined for unsigned numbers.
        hash = (hash ^ p[i]) * 0x100000001B3ull;
    }
    return hash;
}

}  // namespace

// Call it while doc still holds the data that were fitted, since the fingerprint is taken here.
KeptFit KeepFit(const CWQDDoc& doc, const FitRequest& request, const ExpFit& fit) {
    KeptFit kept{request, fit, DataFingerprint(doc)};
    // The request may have left the weighting open; what the fit really used replaces it, because
    // reading back derives fit.weighted from the request.
    kept.request.weighting = fit.weighted ? FitWeighting::StandardError : FitWeighting::None;
    return kept;
}

nlohmann::json KeptFitToJson(const KeptFit& kept) {
    const FitRequest& request = kept.request;
    // Made an object at once: with no held parameters a plain json would be written as null, which
    // RequestFrom refuses. The same goes for bounds.
    json fixed = json::object();
    for (const auto& [name, value] : request.constraints.fixed) {
        fixed[name] = value;
    }
    json bounds = json::object();
    for (const auto& [name, range] : request.constraints.bounds) {
        bounds[name] = {range.lower, range.upper};
    }
    const auto end = [](const std::optional<double>& t) { return t ? json(*t) : json(nullptr); };
    return {{"format", kFormat},
            {"model", FitModelName(request.model)},
            {"components", request.components},
            {"window_us", {{"from", end(request.window.fromUs)}, {"to", end(request.window.toUs)}}},
            {"fixed", fixed},
            {"bounds", bounds},
            {"weights", kept.fit.weighted ? "standard_error_of_mean" : "none"},
            {"result", FitToJson(kept.fit)},
            {"data", kept.data}};
}

std::optional<KeptFit> KeptFitFromJson(const nlohmann::json& object, std::string& error) {
    try {
        // Tested first, so that an unknown format is reported as such and not as some missing
        // field.
        if (Field(object, "format") != kFormat) {
            throw Damaged{"its format is not one this program knows"};
        }
        KeptFit kept;
        kept.request = RequestFrom(object);
        kept.fit = FitFrom(Field(object, "result"), kept.request);
        kept.data = ShortName(Field(object, "data"));
        return kept;
    } catch (const Damaged& damaged) {
        std::string what = damaged.what;
        // Some reasons come from checks that may end them with a full stop; it is taken off here
        // because the message adds its own.
        if (what.ends_with('.')) {
            what.pop_back();
        }
        error = "The kept fit cannot be read: " + what + ".";
    } catch (const json::exception&) {
        error = "The kept fit cannot be read: a field has the wrong kind of value.";
    }
    return std::nullopt;
}

// Hashes the raw bytes, so even 0.0 and -0.0 differ. Just the first n entries of each array count;
// what lies beyond the record's points has no effect.
std::string DataFingerprint(const CWQDDoc& doc) {
    const int n = std::clamp(doc.m_nPoints, 0, kMaxPoints);
    std::uint64_t hash = 0xCBF29CE484222325ull;
    hash = Digest(hash, &doc.m_nMode, sizeof doc.m_nMode);
    hash = Digest(hash, &n, sizeof n);
    hash = Digest(hash, doc.m_dTime, sizeof(double) * static_cast<std::size_t>(n));
    hash = Digest(hash, doc.m_dAverage, sizeof(double) * static_cast<std::size_t>(n));
    // 16 hexadecimal digits, padded with zeros, and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Computes the digest anew on each call, reading all the points.
bool KeptFitMatches(const KeptFit& kept, const CWQDDoc& doc) {
    return kept.data == DataFingerprint(doc);
}

std::optional<KeptFit> ReadDocumentKeptFit(const CWQDDoc& doc, std::string& error) {
    if (!doc.m_details.fit) {
        return std::nullopt;
    }
    return KeptFitFromJson(json(doc.m_details.fit->Get()), error);
}

std::string KeptFitProblem(const CWQDDoc& doc) {
    std::string error;
    // Read for its message alone; error stays empty if there is no fit or it reads well.
    ReadDocumentKeptFit(doc, error);
    return error;
}

void StoreDocumentKeptFit(CWQDDoc& doc, const nlohmann::json& kept) {
    doc.m_details.fit = HeldJson(nlohmann::ordered_json(kept));
}
