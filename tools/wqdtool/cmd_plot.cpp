// wqdtool plot FILE -o OUT.png|OUT.svg|OUT.pdf [--size WxH] [--dpi N]: the
// results of a document drawn as its window draws them, into a picture file.
// wqdtool plot FILE --ops [--size WxH]: the drawing calls instead, one a line,
// as the recording surface logs them.

#include <algorithm>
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
    "plot", "plot FILE (-o OUT.png|OUT.svg|OUT.pdf | --ops) [--size WxH] [--dpi N]",
    "draw the results of a document as its window does (default size 800x600) into a PNG, SVG "
    "or PDF file, or print the drawing calls with --ops; --dpi 24 to 1200 (default 96, 300 "
    "for print) sets the pixels per inch of a PNG and the resolution of a PDF, the size "
    "staying WxH at 96 per inch",
    Run};
const wqdtool::CommandRegistration registration(kPlot);

constexpr CSize kDefaultSize{800, 600};
constexpr int kMaxSide = 8192;
constexpr int kMinDpi = 24;
constexpr int kMaxDpi = 1200;

struct PlotOptions {
    std::string file;
    std::string output;  // empty with --ops
    bool ops = false;
    CSize size = kDefaultSize;
    std::optional<int> dpi;
};

// A number from low to high written in decimal digits only.
std::optional<int> ParseCount(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high ||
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
    const auto width = ParseCount(std::string_view(text).substr(0, x), 1, kMaxSide);
    const auto height = ParseCount(std::string_view(text).substr(x + 1), 1, kMaxSide);
    if (!width || !height) {
        return std::nullopt;
    }
    return CSize{*width, *height};
}

// Nothing on a usage error (after saying what is wrong).
std::optional<PlotOptions> ParseOptions(const std::vector<std::string>& args) {
    const auto parsed = wqdtool::ParseArguments(args, {"-o", "--size", "--dpi"}, {"--ops"});
    if (!parsed || parsed->operands.size() != 1 || parsed->Has("-o") == parsed->Has("--ops")) {
        return std::nullopt;
    }
    PlotOptions options;
    options.file = parsed->operands[0];
    options.ops = parsed->Has("--ops");
    if (parsed->Has("-o")) {
        options.output = parsed->options.at("-o");
    }
    if (parsed->Has("--dpi")) {
        const std::string& text = parsed->options.at("--dpi");
        options.dpi = ParseCount(text, kMinDpi, kMaxDpi);
        if (!options.dpi) {
            std::fprintf(stderr, "wqdtool plot: --dpi takes %d to %d: '%s'\n", kMinDpi, kMaxDpi,
                         text.c_str());
            return std::nullopt;
        }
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
    if (options.dpi && (options.ops || PictureFormatOf(options.output) == PictureFormat::Svg)) {
        std::fprintf(stderr, "wqdtool plot: --dpi applies to PNG and PDF output only\n");
        return std::nullopt;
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
            &error, options->dpi.value_or(kScreenDpi))) {
        std::fprintf(stderr, "wqdtool plot: %s\n", error.c_str());
        return wqdtool::kExitFailure;
    }
    return wqdtool::kExitOk;
}

}  // namespace
