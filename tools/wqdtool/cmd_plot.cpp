// wqdtool plot FILE -o OUT.png|OUT.svg [--size WxH]: the results of a document
// drawn as its window draws them, into an image file.
// wqdtool plot FILE --ops [--size WxH]: the drawing calls instead, one a line,
// as the recording surface logs them.

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "framework/qt/painter_file.h"
#include "framework/recording_dc.h"
#include "record/document_io.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"
#include "view/result_presentation.h"

namespace {

int Run(const std::vector<std::string>& args);

const wqdtool::Command kPlot{
    "plot", "plot FILE (-o OUT.png|OUT.svg | --ops) [--size WxH]",
    "draw the results of a document as its window does (default size 800x600) into a PNG or "
    "SVG file, or print the drawing calls with --ops",
    Run};
const wqdtool::CommandRegistration registration(kPlot);

constexpr CSize kDefaultSize{800, 600};
constexpr int kMaxSide = 8192;

struct PlotOptions {
    std::string file;
    std::string output;  // empty with --ops
    bool ops = false;
    CSize size = kDefaultSize;
};

// A side length of 1 to kMaxSide written in decimal digits only.
std::optional<int> ParseSide(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxSide ||
        text.empty() || text[0] == '-' || text[0] == '+') {
        return std::nullopt;
    }
    return value;
}

std::optional<CSize> ParseSize(const std::string& text) {
    const size_t x = text.find('x');
    if (x == std::string::npos) {
        return std::nullopt;
    }
    const auto width = ParseSide(std::string_view(text).substr(0, x));
    const auto height = ParseSide(std::string_view(text).substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return CSize{*width, *height};
}

// Nothing on a usage error (after saying what is wrong).
std::optional<PlotOptions> ParseOptions(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(args, {"-o", "--size"}, {"--ops"});
    if (!parsed || parsed->operands.size() != 1 || parsed->Has("-o") == parsed->Has("--ops")) {
        return std::nullopt;
    }
    PlotOptions options;
    options.file = parsed->operands[0];
    options.ops = parsed->Has("--ops");
    if (parsed->Has("-o")) {
        options.output = parsed->options.at("-o");
    }
    if (parsed->Has("--size")) {
        const std::string& text = parsed->options.at("--size");
        const auto size = ParseSize(text);
        if (!size) {
            std::fprintf(stderr, "wqdtool plot: --size takes WIDTHxHEIGHT, each 1 to %d: '%s'\n",
                         kMaxSide, text.c_str());
            return std::nullopt;
        }
        options.size = *size;
    }
    return options;
}

int Run(const std::vector<std::string>& args) {
    const auto options = ParseOptions(args);
    if (!options) {
        return wqdtool::UsageError(kPlot);
    }
    wqdtool::DocToolHost host;
    const auto doc = OpenDocumentFile(options->file);
    if (!doc) {
        return wqdtool::kExitFailure;
    }
    const CRect client{0, 0, options->size.cx, options->size.cy};
    if (options->ops) {
        CRecordingDC dc(options->size);
        DrawResults(&dc, client, *doc);
        wqdtool::WriteOut(dc.LogText());
        return wqdtool::kExitOk;
    }
    std::string error;
    if (!SaveDrawing(
            options->output, options->size, [&](CDC& dc) { DrawResults(&dc, client, *doc); },
            &error)) {
        std::fprintf(stderr, "wqdtool plot: %s\n", error.c_str());
        return wqdtool::kExitFailure;
    }
    return wqdtool::kExitOk;
}

}  // namespace
