// wqdtool fit FILE...: the exponential fit of documents, as the table the
// window shows or as JSON for scripts: of one document's running average
// (with the number of components given, or chosen by the data), of each of
// its averages, or of several documents together with shared time
// constants; the fitted curve as CSV on request.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "analysis/fit_choice.h"
#include "analysis/fit_document.h"
#include "analysis/fit_report.h"
#include "framework/atomic_file.h"
#include "record/document_io.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

// Fits exponential or stretched models to documents and prints the result as a table or JSON. Run
// checks which options go together, ParseRequest turns the rest into one FitRequest, and once the
// documents are open one of FitOne, FitChoosingComponents, FitEach and FitTogether does the work.
// These four share a shape: fit, stop with the reason if that fails, write the --curve file, then
// print. A malformed request ends as a usage error before a document is opened, whereas a fit that
// fails gives kExitFailure.
int Run(const std::vector<std::string>& args);

const wqdtool::Command kFit{
    "fit",
    "fit FILE [--components 1|2|3|auto] [--model exponentials|stretched] [--from US] [--to US] "
    "[--fix NAME=VALUE]... [--bounds NAME=LOWER:UPPER]... [--weights auto|none|sem] [--each] "
    "[--curve OUT.csv] [--json] | fit FILE FILE... --global [--share tau|tauN|beta[,...]] [...]",
    "fit a sum of 1, 2 or 3 exponentials (default 1), or a stretched exponential, and a constant "
    "to the running average of a document, over the times from US to US in microseconds "
    "(default all points), and print each parameter with its standard error, the residual RMS, "
    "R squared and the AIC as a tab-separated table, or as JSON with --json; exits with 1 and "
    "the reason when the data allow no fit",
    Run,
    "--fix holds a parameter (c, A1..A3, tau1..tau3, beta) at a value, --bounds keeps a tau or "
    "beta between two values; each may come again or take a comma-separated list. --weights: "
    "auto (the default) weighs the points by the standard error of the mean of the document's "
    "averages when it holds at least 3, sem always (at least 2), none never. --each fits each "
    "average on its own, one row each, with the mean and standard deviation of each column "
    "(exit 1 when any has no fit). --global fits the running averages of all the FILEs "
    "together, sharing every tau (and beta) unless --share names what is shared; each "
    "document keeps its own amplitudes and offset. --curve writes time, data, fitted value and "
    "residual of each fitted point to OUT.csv. --components auto fits 1, 2 and 3 components and "
    "reports the one with the lowest AICc among those that have a fit, with each one's AICc, "
    "BIC and F-test against one component fewer, and why it was chosen (not with --each, "
    "--global, the stretched model, or anything but c held)."};
const wqdtool::CommandRegistration registration(kFit);

// A finite number written as from_chars reads it, and nothing else.
std::optional<double> ParseTime(const std::string& text) {
    double value = 0.0;
    // from_chars skips no leading blanks and ignores the locale. It stops at the first character
    // it cannot use, so "12us" reads 12 but leaves end short of the text and is refused. It also
    // accepts "inf" and "nan", which is why isfinite is tested.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Every value of a list option, commas splitting them further.
std::vector<std::string> ListValues(const wqdtool::Arguments& parsed, const std::string& name) {
    std::vector<std::string> values;
    const auto found = parsed.lists.find(name);
    if (found == parsed.lists.end()) {
        return values;
    }
    for (const std::string& value : found->second) {
        std::istringstream parts(value);
        // "tau1=5,tau2=50" gives two values. An empty piece between two commas is kept as an empty
        // string for the caller to judge, while a trailing comma adds nothing.
        for (std::string part; std::getline(parts, part, ',');) {
            values.push_back(part);
        }
    }
    return values;
}

// Returning false lets a parser print its message and fail in one expression: in error.empty() ||
// Refuse(error) the message is printed just when there is an error. The Fit functions call it for
// the message and choose their exit status themselves.
bool Refuse(const std::string& message) {
    wqdtool::PrintError("wqdtool fit: " + message);
    return false;
}

bool ParseWindow(const wqdtool::Arguments& parsed, FitWindow& window) {
    for (const auto& [name, end] :
         {std::pair{"--from", &window.fromUs}, std::pair{"--to", &window.toUs}}) {
        if (!parsed.Has(name)) {
            continue;
        }
        const std::string& text = parsed.options.at(name);
        *end = ParseTime(text);
        // This tests whether a number was read and not its value, so --from 0 is accepted.
        if (!*end) {
            return Refuse(std::string(name) + " takes a time in microseconds: '" + text + "'");
        }
    }
    return true;
}

// The components of a request whose number the data choose.
constexpr int kChosenComponents = 0;

bool ParseModel(const wqdtool::Arguments& parsed, FitRequest& request) {
    if (parsed.Has("--components")) {
        const std::string& text = parsed.options.at("--components");
        if (text != "1" && text != "2" && text != "3" && text != "auto") {
            return Refuse("--components takes 1, 2, 3 or auto: '" + text + "'");
        }
        // The test above leaves a single digit here, so '3' - '0' gives 3; auto is stored as 0,
        // which no accepted digit can produce.
        request.components = text == "auto" ? kChosenComponents : text[0] - '0';
    }
    if (parsed.Has("--model")) {
        const std::optional<FitModel> model = ParseFitModel(parsed.options.at("--model"));
        if (!model) {
            return Refuse("--model takes exponentials or stretched: '" +
                          parsed.options.at("--model") + "'");
        }
        request.model = *model;
    }
    // The marker 0 is not a real count, so this case returns before CheckComponentCount sees it.
    // Refusing --each and --global here also means Run can test for the marker without looking at
    // --each again.
    if (request.components == kChosenComponents) {
        if (parsed.Has("--each") || parsed.Has("--global")) {
            return Refuse(
                "--components auto chooses for the running average of one document: "
                "give a number with --each and --global");
        }
        return true;
    }
    if (const std::string error = CheckComponentCount(request.model, request.components);
        !error.empty()) {
        return Refuse(error);
    }
    return true;
}

bool ParseConstraints(const wqdtool::Arguments& parsed, FitRequest& request) {
    for (const std::string& text : ListValues(parsed, "--fix")) {
        if (const std::string error = AddFixedText(text, request.constraints); !error.empty()) {
            return Refuse(error);
        }
    }
    for (const std::string& text : ListValues(parsed, "--bounds")) {
        if (const std::string error = AddBoundsText(text, request.constraints); !error.empty()) {
            return Refuse(error);
        }
    }
    // Constraints are collected first and checked together afterwards. With auto there is no count
    // yet to check them against, so CheckComponentChoice gets the whole request instead.
    if (request.components == kChosenComponents) {
        const std::string error = CheckComponentChoice(request);
        return error.empty() || Refuse(error);
    }
    const std::string error =
        CheckConstraints(request.model, request.components, request.constraints);
    return error.empty() || Refuse(error);
}

bool ParseWeights(const wqdtool::Arguments& parsed, FitRequest& request) {
    if (!parsed.Has("--weights")) {
        return true;
    }
    const std::string& word = parsed.options.at("--weights");
    if (word == "auto") {
        request.weighting = FitWeighting::Automatic;
    } else if (word == "none") {
        request.weighting = FitWeighting::None;
    } else if (word == "sem") {
        request.weighting = FitWeighting::StandardError;
    } else {
        return Refuse("--weights takes auto, none or sem: '" + word + "'");
    }
    // Just an explicit sem is refused; auto, given or by default, passes with --each.
    if (parsed.Has("--each") && request.weighting == FitWeighting::StandardError) {
        return Refuse("each average is fitted unweighted: --weights sem does not go with --each");
    }
    return true;
}

// Nothing on a usage error (after saying what is wrong).
std::optional<FitRequest> ParseRequest(const wqdtool::Arguments& parsed) {
    FitRequest request;
    // The chain stops at the first parser that fails, so the user sees one message. ParseModel has
    // to stay ahead of ParseConstraints, which reads the model and the number of components it
    // stored.
    if (!ParseModel(parsed, request) || !ParseWindow(parsed, request.window) ||
        !ParseConstraints(parsed, request) || !ParseWeights(parsed, request)) {
        return std::nullopt;
    }
    return request;
}

// Writes the CSV to the --curve file, if any; false after saying why it
// could not be written.
bool WriteCurve(const wqdtool::Arguments& parsed, const std::string& csv) {
    if (!parsed.Has("--curve")) {
        return true;
    }
    const std::string error = ReplaceFileAtomically(parsed.options.at("--curve"), csv);
    return error.empty() || Refuse(error);
}

int FitOne(const wqdtool::Arguments& parsed, const CWQDDoc& doc, const FitRequest& request) {
    const ExpFitOutcome outcome = FitDocument(doc, request);
    if (!outcome.Ok()) {
        Refuse(outcome.error);
        return wqdtool::kExitFailure;
    }
    // The CSV sets the data beside the fit, so the points are selected with the same window that
    // the fit was given; another window would pair the curve with other points.
    const FitPoints points = SelectFitPoints(doc, request.window);
    // The curve goes first: if it cannot be written, the command fails before any result reaches
    // standard output.
    if (!WriteCurve(parsed, FitCurveCsv(points.t, points.y, outcome.fit))) {
        return wqdtool::kExitFailure;
    }
    wqdtool::WriteOut(parsed.Has("--json") ? FitToJson(outcome.fit).dump(2) + "\n"
                                           : FitTableText(outcome.fit));
    return wqdtool::kExitOk;
}

int FitChoosingComponents(const wqdtool::Arguments& parsed, const CWQDDoc& doc,
                          const FitRequest& request) {
    const ComponentChoice choice = ChooseComponents(doc, request);
    if (!choice.Ok()) {
        Refuse(choice.reason);
        return wqdtool::kExitFailure;
    }
    const FitPoints points = SelectFitPoints(doc, request.window);
    if (!WriteCurve(parsed, FitCurveCsv(points.t, points.y, choice.Fit()))) {
        return wqdtool::kExitFailure;
    }
    wqdtool::WriteOut(parsed.Has("--json") ? ComponentChoiceToJson(choice).dump(2) + "\n"
                                           : ComponentChoiceTableText(choice));
    return wqdtool::kExitOk;
}

int FitEach(const wqdtool::Arguments& parsed, const CWQDDoc& doc, const FitRequest& request) {
    // Failure has two levels: when fits.Ok() is false nothing is reported, while a single average
    // without a fit is left out of the curves and the others are still written.
    const EachAverageFits fits = FitEachAverage(doc, request);
    if (!fits.Ok()) {
        Refuse(fits.error);
        return wqdtool::kExitFailure;
    }
    std::vector<NamedFitPoints> curves;
    bool allFitted = true;
    for (std::size_t r = 0; r < fits.averages.size(); ++r) {
        const ExpFitOutcome& outcome = fits.averages[r];
        allFitted = allFitted && outcome.Ok();
        if (outcome.Ok()) {
            // Averages are named from 1 but indexed from 0, so r = 0 becomes "1"; a skipped
            // average leaves a gap and does not shift later names. The entry keeps a pointer into
            // fits, which therefore has to outlive curves and stay unchanged.
            curves.push_back({std::to_string(r + 1),
                              SelectAveragePoints(doc, request.window, static_cast<int>(r)),
                              &outcome.fit});
        }
    }
    if (!WriteCurve(parsed, FitCurvesCsv("average", curves))) {
        return wqdtool::kExitFailure;
    }
    wqdtool::WriteOut(parsed.Has("--json") ? EachAverageToJson(fits).dump(2) + "\n"
                                           : EachAverageTableText(fits));
    // If one of five averages has no fit, the curve file and the report are still written, but the
    // exit status is kExitFailure.
    return allFitted ? wqdtool::kExitOk : wqdtool::kExitFailure;
}

int FitTogether(const wqdtool::Arguments& parsed, const std::vector<const CWQDDoc*>& docs,
                const FitRequest& request) {
    const std::vector<std::string>& names = parsed.operands;
    std::vector<std::string> shared = {"tau", "beta"};
    if (parsed.Has("--share")) {
        // A given --share replaces the default and does not add to it: --share tau1 leaves just
        // tau1 in the list, so beta is no longer shared by default.
        shared.clear();
        std::istringstream parts(parsed.options.at("--share"));
        for (std::string part; std::getline(parts, part, ',');) {
            shared.push_back(part);
        }
    }
    const GlobalFitOutcome outcome = FitDocuments(docs, names, request, shared);
    if (!outcome.Ok()) {
        Refuse(outcome.error);
        return wqdtool::kExitFailure;
    }
    std::vector<NamedFitPoints> curves;
    for (std::size_t d = 0; d < docs.size(); ++d) {
        // names, docs and outcome.fit.curves are matched by index, so the documents must stay in
        // operand order. The pointers lead into outcome, which has to live until the curves are
        // written.
        curves.push_back(
            {names[d], SelectFitPoints(*docs[d], request.window), &outcome.fit.curves[d]});
    }
    if (!WriteCurve(parsed, FitCurvesCsv("document", curves))) {
        return wqdtool::kExitFailure;
    }
    wqdtool::WriteOut(parsed.Has("--json") ? GlobalFitToJson(outcome.fit, names).dump(2) + "\n"
                                           : GlobalFitTableText(outcome.fit, names));
    return wqdtool::kExitOk;
}

int Run(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(
        args, {"--components", "--model", "--from", "--to", "--weights", "--share", "--curve"},
        {"--json", "--each", "--global"}, {"--fix", "--bounds"});
    if (!parsed || parsed->operands.empty()) {
        return wqdtool::UsageError(kFit);
    }
    const bool global = parsed->Has("--global");
    // Several files need --global, and so does --share. --global and --each exclude each other,
    // since one fits documents jointly and the other fits the averages of a single document
    // separately.
    if ((!global && parsed->operands.size() != 1) || (global && parsed->Has("--each")) ||
        (!global && parsed->Has("--share"))) {
        return wqdtool::UsageError(kFit);
    }
    const auto request = ParseRequest(*parsed);
    if (!request) {
        return wqdtool::UsageError(kFit);
    }
    wqdtool::DocToolHost host;
    std::vector<std::unique_ptr<CWQDDoc>> docs;
    // docs owns the documents and pointers borrows them for FitTogether. When docs grows it moves
    // the unique_ptrs, not the documents, so the borrowed addresses stay valid.
    std::vector<const CWQDDoc*> pointers;
    for (const std::string& path : parsed->operands) {
        docs.push_back(OpenDocumentFile(path));
        // One document that cannot be opened ends the command, even with --global: a joint fit
        // over the remaining files would answer a different question.
        if (!docs.back()) {
            return wqdtool::kExitFailure;
        }
        pointers.push_back(docs.back().get());
    }
    if (global) {
        return FitTogether(*parsed, pointers, *request);
    }
    if (request->components == kChosenComponents) {
        return FitChoosingComponents(*parsed, *docs.front(), *request);
    }
    return parsed->Has("--each") ? FitEach(*parsed, *docs.front(), *request)
                                 : FitOne(*parsed, *docs.front(), *request);
}

}  // namespace
