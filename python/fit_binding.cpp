// wqd.fit: the exponential fit of a document's running average, of each of
// its averages, or of several documents together, as `wqdtool fit` makes
// them; the results as Python values and as the JSON report wqdtool prints.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include "python/json_value.h"

#include <cmath>
#include <optional>

#include "analysis/fit_choice.h"
#include "analysis/fit_document.h"
#include "analysis/fit_report.h"
#include "python/bindings.h"
#include "python/document_object.h"

namespace py = pybind11;

namespace wqdpython {

namespace {

// A number the data determine, or None.
py::object Finite(double value) {
    // NaN and both infinities become None, so a caller in Python tests for None instead of for
    // special numbers.
    return std::isfinite(value) ? py::object(py::float_(value)) : py::none();
}

// Gives the pair (value, standard error). A held parameter was not estimated and so has no error,
// whatever the field contains; the value itself is passed on as it is.
py::tuple Param(const FitValue& value) {
    return py::make_tuple(value.value, value.fixed ? py::none() : Finite(value.standardError));
}

// The parameters of one curve's fit in their order, each name followed by
// suffix; shared ones (named in shared) are left to the caller.
void AddParams(py::dict& params, const ExpFit& fit, const std::string& suffix,
               const std::vector<std::string>& shared = {}) {
    // Compares names without their suffix: the shared list holds "tau1", not "tau1[2]".
    const auto isShared = [&shared](const std::string& name) {
        return std::find(shared.begin(), shared.end(), name) != shared.end();
    };
    // A Python dict keeps the order of insertion, so the order of the statements here is the order
    // the user sees.
    params[py::str(std::string(kOffsetName) + suffix)] = Param(fit.offset);
    for (std::size_t i = 0; i < fit.components.size(); ++i) {
        params[py::str(AmplitudeName(static_cast<int>(i)) + suffix)] =
            Param(fit.components[i].amplitude);
    }
    // A second loop, so that all amplitudes come before the time constants: two components give c,
    // A1, A2, tau1, tau2. One loop for both would give A1, tau1, A2, tau2.
    for (std::size_t i = 0; i < fit.components.size(); ++i) {
        const std::string tau = TauName(static_cast<int>(i));
        if (!isShared(tau)) {
            params[py::str(tau + suffix)] = Param(fit.components[i].tau);
        }
    }
    // Beta is listed for the stretched model only; for plain exponentials the key is absent rather
    // than None.
    if (fit.model == FitModel::Stretched && !isShared(std::string(kBetaName))) {
        params[py::str(std::string(kBetaName) + suffix)] = Param(fit.beta);
    }
}

// A fit's covariance (of one curve or of several) as a matrix.
template <class Covariance>
py::array CovarianceMatrix(const Covariance& covariance) {
    // The names set the size, one row and one column for each. Without names the result is an
    // empty 0 × 0 matrix.
    const std::size_t n = covariance.names.size();
    py::array_t<double> matrix({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(n)});
    double* values = matrix.mutable_data();
    for (std::size_t row = 0; row < n; ++row) {
        for (std::size_t column = 0; column < n; ++column) {
            // The new array is contiguous and row by row: with n = 3, row 1 and column 2 land at
            // index 5.
            values[row * n + column] = covariance.At(row, column);
        }
    }
    return matrix;
}

// What Python holds as wqd.FitResult. It owns its numbers and refers to no document, so it stays
// valid after the document is gone.
struct FitResult {
    ExpFit fit;
    // When the data chose the number of components: the candidates.
    std::optional<ComponentChoice> choice;
};

// The names are the paths of the documents, in the order of the fit's curves; the report needs
// them, the parameters are numbered instead.
struct GlobalFitResult {
    GlobalFit fit;
    std::vector<std::string> names;
};

// One curve needs no suffix, and with no shared names given none is left out.
py::dict Params(const FitResult& result) {
    py::dict params;
    AddParams(params, result.fit, "");
    return params;
}

// The shared parameters once, then each document's own, named as the
// covariance names them: "tau1", "c[1]", "A1[1]", ..., "c[2]", ...
py::dict GlobalParams(const GlobalFitResult& result) {
    py::dict params;
    // Without curves there is no first one to read the shared parameters from, and front() on an
    // empty vector is undefined.
    if (result.fit.curves.empty()) {
        return params;
    }
    // A shared parameter has one value for all documents, so the first curve's is read for all of
    // them.
    const ExpFit& first = result.fit.curves.front();
    for (std::size_t i = 0; i < first.components.size(); ++i) {
        const std::string tau = TauName(static_cast<int>(i));
        // A time constant that is not shared is passed over here and listed by AddParams for each
        // document. Both places test the same list, so each parameter appears once, either as
        // "tau1" or as "tau1[1]", "tau1[2]" and so on.
        if (std::find(result.fit.shared.begin(), result.fit.shared.end(), tau) !=
            result.fit.shared.end()) {
            params[py::str(tau)] = Param(first.components[i].tau);
        }
    }
    const std::string beta(kBetaName);
    if (std::find(result.fit.shared.begin(), result.fit.shared.end(), beta) !=
        result.fit.shared.end()) {
        params[py::str(beta)] = Param(first.beta);
    }
    for (std::size_t d = 0; d < result.fit.curves.size(); ++d) {
        // Documents are numbered from 1 in the names: the curve at index 0 gets "[1]".
        AddParams(params, result.fit.curves[d], "[" + std::to_string(d + 1) + "]",
                  result.fit.shared);
    }
    return params;
}

// A statistic of each document's curve.
std::vector<double> EachCurve(const GlobalFitResult& result, double ExpFit::*statistic) {
    // The statistic is chosen by a pointer to a member of ExpFit, so one function serves several
    // properties. The values keep the order of the documents.
    std::vector<double> values;
    for (const ExpFit& fit : result.fit.curves) {
        values.push_back(fit.*statistic);
    }
    return values;
}

// The array flags make pybind11 convert what it is given, such as a list or integers, to doubles
// laid out contiguously. That is what allows the plain walk by index below for any number of
// dimensions.
py::array Curve(const FitResult& result,
                const py::array_t<double, py::array::c_style | py::array::forcecast>& t) {
    // The result takes the shape of t: a 2 × 3 array of times gives a 2 × 3 array of values, and a
    // single number gives an array without dimensions that holds one value.
    py::array_t<double> values(t.request().shape);
    const double* in = t.data();
    double* out = values.mutable_data();
    for (py::ssize_t i = 0; i < t.size(); ++i) {
        out[i] = result.fit.Evaluate(in[i]);
    }
    return values;
}

std::string Repr(const FitResult& result) {
    return "<wqd.FitResult " + FitModelName(result.fit.model) + ", " +
           std::to_string(result.fit.components.size()) + " component(s), " +
           std::to_string(result.fit.points) + " points>";
}

// Turns the keyword into the core's weighting. An unknown word is refused before each is looked
// at, so a misspelt word is reported as such even with each=True.
FitWeighting WeightingOf(const std::string& word, bool each) {
    if (word == "auto") {
        return FitWeighting::Automatic;
    }
    if (word == "none") {
        return FitWeighting::None;
    }
    if (word != "sem") {
        throw py::value_error("weights takes 'auto', 'none' or 'sem': '" + word + "'");
    }
    // Only "sem" conflicts with each=True; "auto" and "none" have returned by now and are accepted
    // with it.
    if (each) {
        throw py::value_error(
            "each average is fitted unweighted: weights='sem' does not go with each=True");
    }
    return FitWeighting::StandardError;
}

// A time that was not given passes through empty and leaves that end of the window open. NaN and
// the infinities are refused here, before they reach the core's choice of points.
std::optional<double> TimeOf(const char* name, const std::optional<double>& time) {
    if (time && !std::isfinite(*time)) {
        throw py::value_error(std::string(name) + " takes a time in microseconds");
    }
    return time;
}

// The components asked for: a number, or "auto" for the data to choose.
constexpr int kChosenComponents = 0;
int ComponentsOf(const py::object& components) {
    // Strings are told apart first, because converting "auto" to an int would fail with a
    // conversion error instead of the message below. Anything that is not a string must convert to
    // an int.
    if (py::isinstance<py::str>(components)) {
        const std::string word = components.cast<std::string>();
        if (word != "auto") {
            throw py::value_error("components takes 1, 2, 3 or 'auto': '" + word + "'");
        }
        return kChosenComponents;
    }
    return components.cast<int>();
}

// Gathers the keywords into the core's request and checks them in turn: model, number of
// components, constraints, weights, times. The first that fails is raised as a ValueError, so no
// fit is started with a request refused here.
FitRequest RequestOf(int components, const std::string& model,
                     const std::map<std::string, double>& fix,
                     const std::map<std::string, std::pair<double, double>>& bounds,
                     const std::string& weights, bool each, const std::optional<double>& from,
                     const std::optional<double>& to) {
    FitRequest request;
    request.components = components;
    const std::optional<FitModel> parsed = ParseFitModel(model);
    if (!parsed) {
        throw py::value_error("model takes 'exponentials' or 'stretched': '" + model + "'");
    }
    request.model = *parsed;
    // With "auto" there is no number to check yet; the check of the choice further down takes the
    // place of this one.
    if (components != kChosenComponents) {
        if (const std::string error = CheckComponentCount(request.model, components);
            !error.empty()) {
            throw py::value_error(error);
        }
    }
    request.constraints.fixed = fix;
    // Each pair from Python becomes the core's range for that name: {"tau2": (100, 10000)} gives
    // tau2 the range {100, 10000}. The order within the pair is kept, and the check below sees it
    // as it was given.
    for (const auto& [name, range] : bounds) {
        request.constraints.bounds[name] = {range.first, range.second};
    }
    // The constraints must be in the request before this check. The two cases differ because a
    // check against a fixed number of components needs that number, which "auto" does not have.
    const std::string error =
        components == kChosenComponents
            ? CheckComponentChoice(request)
            : CheckConstraints(request.model, components, request.constraints);
    if (!error.empty()) {
        throw py::value_error(error);
    }
    request.weighting = WeightingOf(weights, each);
    request.window = {TimeOf("t_from", from), TimeOf("t_to", to)};
    return request;
}

// Three ways through: each average on its own gives a list, "auto" gives a result that carries the
// candidates, and a fixed number gives a plain result. The fits run without the GIL in all three,
// and Python objects are made only after it is back.
py::object FitOne(const DocumentObject& document, const FitRequest& request, bool each) {
    if (each) {
        EachAverageFits fits;
        {
            py::gil_scoped_release released;
            fits = FitEachAverage(*document.doc, request);
        }
        // An error here concerns the whole request and is raised. The refusal of a single average
        // is found in its own outcome and goes into the list below.
        if (!fits.Ok()) {
            throw FitRefused(fits.error);
        }
        // The exception class as Python knows it, so that the list can hold instances of it and a
        // caller can test them with isinstance.
        const py::object refused = py::module_::import("wqd._core").attr("FitRefused");
        py::list results;
        for (ExpFitOutcome& outcome : fits.averages) {
            // Keeps one entry for each average, in order, so that an index in the list is the
            // index of the average: with the second of three refused, the list holds a FitResult,
            // a FitRefused and a FitResult.
            results.append(outcome.Ok() ? py::cast(FitResult{std::move(outcome.fit), std::nullopt})
                                        : refused(outcome.error));
        }
        return results;
    }
    if (request.components == kChosenComponents) {
        ComponentChoice choice;
        {
            py::gil_scoped_release released;
            choice = ChooseComponents(*document.doc, request);
        }
        if (!choice.Ok()) {
            throw FitRefused(choice.reason);
        }
        // Taken out before choice is moved into the result, since it is choice that supplies the
        // fit.
        ExpFit chosen = choice.Fit();
        return py::cast(FitResult{std::move(chosen), std::move(choice)});
    }
    ExpFitOutcome outcome;
    {
        py::gil_scoped_release released;
        outcome = FitDocument(*document.doc, request);
    }
    if (!outcome.Ok()) {
        throw FitRefused(outcome.error);
    }
    // The choice stays empty because the caller gave the number; the properties report and choice
    // tell the two cases apart by it.
    return py::cast(FitResult{std::move(outcome.fit), std::nullopt});
}

// Builds two lists that match by index: the record of each document for the fit and its path as
// its name.
py::object FitTogether(const std::vector<const DocumentObject*>& documents,
                       const FitRequest& request, const std::vector<std::string>& shared) {
    std::vector<const CWQDDoc*> docs;
    std::vector<std::string> names;
    for (const DocumentObject* document : documents) {
        docs.push_back(document->doc.get());
        names.push_back(document->path);
    }
    GlobalFitOutcome outcome;
    {
        py::gil_scoped_release released;
        outcome = FitDocuments(docs, names, request, shared);
    }
    if (!outcome.Ok()) {
        throw FitRefused(outcome.error);
    }
    // The names are moved only here, after FitDocuments has used them, and stay with the result
    // for its report.
    return py::cast(GlobalFitResult{std::move(outcome.fit), std::move(names)});
}

// Behind wqd.fit: checks the keywords, then which of them go together, and hands over to FitOne or
// FitTogether. Requests that make no sense are refused here with a ValueError; data that allow no
// fit are refused later with FitRefused.
py::object Fit(const py::object& documents, const py::object& components, const std::string& model,
               const std::map<std::string, double>& fix,
               const std::map<std::string, std::pair<double, double>>& bounds,
               const std::string& weights, bool each, const std::optional<double>& from,
               const std::optional<double>& to,
               const std::optional<std::vector<std::string>>& share) {
    const FitRequest request =
        RequestOf(ComponentsOf(components), model, fix, bounds, weights, each, from, to);
    // Anything that is not a Document counts as several, so a list with one document goes to
    // FitTogether and not to FitOne.
    const bool several = !py::isinstance<DocumentObject>(documents);
    // Tested for both reasons at once and ahead of the branches below, so FitTogether never sees a
    // request without a number of components.
    if (request.components == kChosenComponents && (each || several)) {
        throw py::value_error(
            "components='auto' chooses for the running average of one document: give a number "
            "with each=True and for several documents");
    }
    if (!several) {
        // Tests whether share was given at all, so even an empty list is refused for a single
        // document.
        if (share) {
            throw py::value_error("share= is for several documents fitted together");
        }
        return FitOne(documents.cast<const DocumentObject&>(), request, each);
    }
    // Reached only with several documents; a single one has returned above.
    if (each) {
        throw py::value_error("each=True fits the averages of one document");
    }
    std::vector<const DocumentObject*> together;
    for (const py::handle item : documents) {
        together.push_back(&item.cast<const DocumentObject&>());
    }
    // Leaving share out shares both kinds of parameter. An empty list is not the same: it is
    // passed on as it is, with no name in it.
    return FitTogether(together, request, share.value_or(std::vector<std::string>{"tau", "beta"}));
}

}  // namespace

// Binds the two result classes and the function. The properties read or convert the stored fit at
// each access, and none has a setter, so a result does not change once it is made.
void BindFit(py::module_& module) {
    py::class_<FitResult>(module, "FitResult",
                          R"(The fit of one curve. A number that is not defined (not a finite
number) is None, as `wqdtool fit --json` has it null.

Times are in µs, amplitudes and the offset c in the units of the data. The
amplitudes are the heights of the components at amplitude_time_us, the first
time fitted.)")
        .def_property_readonly("params", &Params,
                               "name -> (value, standard error), in the order c, A1 ... Ak, "
                               "tau1 ... tauk, beta; the standard error is None for a held "
                               "parameter or one the data cannot determine.")
        .def_property_readonly(
            "covariance",
            [](const FitResult& result) { return CovarianceMatrix(result.fit.covariance); },
            "The covariance of the free parameters (numpy), in the order of covariance_names; "
            "NaN where a parameter cannot be determined.")
        .def_property_readonly("covariance_names",
                               [](const FitResult& result) { return result.fit.covariance.names; })
        .def_property_readonly(
            "rms", [](const FitResult& result) { return Finite(result.fit.residualRms); },
            "The residual RMS, unweighted.")
        .def_property_readonly(
            "r2", [](const FitResult& result) { return Finite(result.fit.rSquared); }, "R squared.")
        .def_property_readonly(
            "chi2_dof", [](const FitResult& result) { return Finite(result.fit.chiSquaredPerDof); },
            "χ² per degree of freedom of a weighted fit; None unweighted.")
        .def_property_readonly(
            "aic", [](const FitResult& result) { return Finite(result.fit.aic); },
            "The Akaike information criterion: the lower, the better, for fits of the same data; "
            "None for a document's curve of a fit of several (the whole has it).")
        .def_property_readonly("points", [](const FitResult& result) { return result.fit.points; })
        .def_property_readonly(
            "model", [](const FitResult& result) { return FitModelName(result.fit.model); })
        .def_property_readonly("weighted",
                               [](const FitResult& result) { return result.fit.weighted; })
        .def_property_readonly(
            "window_us",
            [](const FitResult& result) {
                return py::make_tuple(result.fit.fromTime, result.fit.toTime);
            },
            "The first and the last time fitted, µs.")
        .def_property_readonly("amplitude_time_us",
                               [](const FitResult& result) { return result.fit.amplitudeTime; })
        .def_property_readonly(
            "report",
            [](const FitResult& result) {
                // With "auto" the report is that of the whole choice, candidates included;
                // otherwise it is that of the single fit.
                return PythonValue(result.choice ? ComponentChoiceToJson(*result.choice)
                                                 : FitToJson(result.fit));
            },
            "The results as `wqdtool fit --json` prints them.")
        .def_property_readonly(
            "choice",
            [](const FitResult& result) {
                // Picks one member out of the same JSON that report converts, so the two
                // properties cannot disagree.
                return result.choice ? PythonValue(ComponentChoiceToJson(*result.choice)["choice"])
                                     : py::none();
            },
            "With components='auto': how the number was chosen, {'components', 'reason', "
            "'candidates': [{'components', 'aicc', 'bic', 'f_test_p', 'error'}]}; else None.")
        .def("curve", &Curve, py::arg("t"), "The fitted curve at the times t (µs), as numpy.")
        .def("__repr__", &Repr);

    py::class_<GlobalFitResult>(module, "GlobalFitResult",
                                R"(The fit of several documents together: shared time constants
(and β), each document with its own amplitudes and offset.)")
        .def_property_readonly("params", &GlobalParams,
                               "name -> (value, standard error): the shared parameters ('tau1'), "
                               "then each document's own with its number from 1 ('c[1]', "
                               "'A1[1]', ...), as covariance_names names them.")
        .def_property_readonly(
            "documents",
            [](const GlobalFitResult& result) {
                py::list fits;
                for (const ExpFit& fit : result.fit.curves) {
                    // Each curve is copied into a result of its own, which stays usable after the
                    // global one is gone. The number of components was given, so there is no
                    // choice to attach.
                    fits.append(FitResult{fit, std::nullopt});
                }
                return fits;
            },
            "Each document's curve of the fit, a wqd.FitResult each, in the order given.")
        .def_property_readonly(
            "covariance",
            [](const GlobalFitResult& result) { return CovarianceMatrix(result.fit.covariance); })
        .def_property_readonly(
            "covariance_names",
            [](const GlobalFitResult& result) { return result.fit.covariance.names; })
        .def_property_readonly(
            "rms",
            [](const GlobalFitResult& result) { return EachCurve(result, &ExpFit::residualRms); },
            "Each document's residual RMS.")
        .def_property_readonly(
            "r2",
            [](const GlobalFitResult& result) { return EachCurve(result, &ExpFit::rSquared); },
            "Each document's R squared.")
        .def_property_readonly(
            "chi2_dof",
            [](const GlobalFitResult& result) { return Finite(result.fit.chiSquaredPerDof); })
        .def_property_readonly("aic", [](const GlobalFitResult& result) { return result.fit.aic; })
        .def_property_readonly("points",
                               [](const GlobalFitResult& result) { return result.fit.points; })
        .def_property_readonly("shared",
                               [](const GlobalFitResult& result) { return result.fit.shared; })
        .def_property_readonly(
            "report",
            [](const GlobalFitResult& result) {
                // The curves themselves carry no path, so the names kept from the call are passed
                // along with the fit.
                return PythonValue(GlobalFitToJson(result.fit, result.names));
            },
            "The results as `wqdtool fit --global --json` prints them.");

    // The default None for share stands for "not given", which Fit must tell apart from an empty
    // list. The other defaults are ordinary values that go through the same checks as a caller's
    // own.
    module.def("fit", &Fit, py::arg("documents"), py::arg("components") = 2,
               py::arg("model") = "exponentials", py::arg("fix") = std::map<std::string, double>{},
               py::arg("bounds") = std::map<std::string, std::pair<double, double>>{},
               py::arg("weights") = "auto", py::arg("each") = false, py::arg("t_from") = py::none(),
               py::arg("t_to") = py::none(), py::arg("share") = py::none(),
               R"(Fits exponentials to documents as `wqdtool fit` does.

documents: a wqd.Document (its running average), or a list of them, fitted
together with the τ (and β) named in share shared (default: every one) and
each document's own amplitudes and offset.
components: 1 to 3 exponentials, or "auto": 1, 2 and 3 fitted and the one
with the lowest AICc among those not refused taken (.choice tells why; one
document's running average only); model: "exponentials" or "stretched" (one
component, c + A·exp(-(t/τ)^β)).
fix: {"c": 0, "tau1": 150, ...} holds parameters at values (τ in µs);
bounds: {"tau2": (100, 10000)} keeps a τ or β between two values.
weights: "auto" (by the standard error of the mean of the averages when a
document holds at least 3), "none", or "sem" (always, at least 2).
each=True fits each average of one document on its own, unweighted, and
returns a list with a wqd.FitResult for each average, or the wqd.FitRefused
(not raised) of one that has no fit.
t_from, t_to: the times fitted, µs, both included (default: all points).

Returns a wqd.FitResult, or a wqd.GlobalFitResult for several documents.
Raises wqd.FitRefused with the program's reason when the data allow no fit,
and ValueError for a request that makes no sense.)");
}

}  // namespace wqdpython
