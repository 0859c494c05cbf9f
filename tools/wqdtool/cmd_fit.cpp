// wqdtool fit FILE [--components 1|2|3] [--from US] [--to US] [--json]: the
// exponential fit of a document's running average, as the table the window
// shows or as JSON for scripts.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "analysis/fit_document.h"
#include "analysis/fit_report.h"
#include "record/document_io.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"

namespace {

// Reads the options into a FitRequest, opens one document, hands both to FitDocument and prints
// the result as a table or as JSON. Malformed options end in the usage text before the document is
// opened, while a document that cannot be opened or fitted gives the failure status.
int Run(const std::vector<std::string>& args);

const wqdtool::Command kFit{
    "fit", "fit FILE [--components 1|2|3] [--from US] [--to US] [--json]",
    "fit a sum of 1, 2 or 3 exponentials (default 1) and a constant to the running average of "
    "a document, over the times from US to US in microseconds (default all points), and print "
    "each parameter with its standard error, the residual RMS, R squared and the AIC as a "
    "tab-separated table, or as JSON with --json; exits with 1 and the reason when the data "
    "allow no fit",
    Run};
const wqdtool::CommandRegistration registration(kFit);

// A finite number written as from_chars reads it, and nothing else.
std::optional<double> ParseTime(const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // All three tests are needed: from_chars stops at the first character it cannot use, so 12us
    // yields 12 with end short of the text, and it accepts inf and nan as numbers. Empty text
    // already fails with an error code.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Nothing on a usage error (after saying what is wrong).
std::optional<FitRequest> ParseRequest(const wqdtool::Arguments& parsed) {
    FitRequest request;
    if (parsed.Has("--components")) {
        const std::string& text = parsed.options.at("--components");
        if (text != "1" && text != "2" && text != "3") {
            std::fprintf(stderr, "wqdtool fit: --components takes 1, 2 or 3: '%s'\n", text.c_str());
            return std::nullopt;
        }
        // The text is exactly one digit here, so subtracting '0' gives its value: '2' becomes 2.
        request.components = text[0] - '0';
    }
    // Each option name is paired with a pointer to the bound it sets, so both go through the same
    // code. An option that is absent leaves its bound as FitRequest initialises it.
    for (const auto& [name, end] :
         {std::pair{"--from", &request.window.fromUs}, std::pair{"--to", &request.window.toUs}}) {
        if (!parsed.Has(name)) {
            continue;
        }
        const std::string& text = parsed.options.at(name);
        *end = ParseTime(text);
        if (!*end) {
            std::fprintf(stderr, "wqdtool fit: %s takes a time in microseconds: '%s'\n", name,
                         text.c_str());
            return std::nullopt;
        }
    }
    return request;
}

int Run(const std::vector<std::string>& args) {
    const auto parsed =
        wqdtool::ParseArguments(args, {"--components", "--from", "--to"}, {"--json"});
    if (!parsed || parsed->operands.size() != 1) {
        return wqdtool::UsageError(kFit);
    }
    const auto request = ParseRequest(*parsed);
    if (!request) {
        return wqdtool::UsageError(kFit);
    }
    wqdtool::DocToolHost host;
    const auto doc = OpenDocumentFile(parsed->operands[0]);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    const ExpFitOutcome outcome = FitDocument(*doc, *request);
    if (!outcome.Ok()) {
        std::fprintf(stderr, "wqdtool fit: %s\n", outcome.error.c_str());
        return wqdtool::kExitFailure;
    }
    // outcome.fit is read only past the Ok test. The JSON dump has no final newline of its own, so
    // one is added.
    wqdtool::WriteOut(parsed->Has("--json") ? FitToJson(outcome.fit).dump(2) + "\n"
                                            : FitTableText(outcome.fit));
    return wqdtool::kExitOk;
}

}  // namespace
