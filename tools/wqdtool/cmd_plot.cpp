// wqdtool plot FILE -o OUT.png|OUT.svg|OUT.pdf [--size WxH] [--dpi N]: the
// results of a document drawn as its window draws them, into a picture file.
// wqdtool plot FILE --ops [--size WxH]: the drawing calls instead, one a line,
// as the recording surface logs them.
// wqdtool plot FILE FILE... [--normalize none|first|max] ...: the running
// averages of the documents overlaid on one chart with a legend (also for one
// FILE with --normalize).

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/normalize.h"
#include "framework/qt/painter_file.h"
#include "framework/recording_dc.h"
#include "record/document_io.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/cmd_common_doc.h"
#include "tools/wqdtool/command.h"
#include "view/comparison_chart.h"
#include "view/result_presentation.h"

namespace {

// Draws one document as its results view, or the running averages of several as an overlay, and
// sends the drawing to a picture file or to a log of drawing calls. ParseOptions settles the
// choices before a document is opened. Run then wraps the chosen drawing in a function that takes
// a CDC, and Output runs it on a recording surface or passes it to SaveDrawing, so the drawing
// code is the same for both. The curves of an overlay point into the documents, which Run
// therefore keeps until the output is done.
int Run(const std::vector<std::string>& args);

const wqdtool::Command kPlot{
    "plot",
    "plot FILE... (-o OUT.png|OUT.svg|OUT.pdf | --ops) [--size WxH] [--dpi N] "
    "[--normalize none|first|max]",
    "draw the results of a document as its window does (default size 800x600) into a PNG, SVG "
    "or PDF file, or print the drawing calls with --ops; --dpi 24 to 1200 (default 96, 300 "
    "for print) sets the pixels per inch of a PNG and the resolution of a PDF, the size "
    "staying WxH at 96 per inch; with several documents (at most 10) or --normalize, their "
    "running averages overlaid in colours of their own with a legend of their file names, "
    "each as it is (none, the default), divided by its first value or by its value of "
    "largest magnitude (max)",
    Run};
const wqdtool::CommandRegistration registration(kPlot);

constexpr CSize kDefaultSize{800, 600};
constexpr int kMaxSide = 8192;
constexpr int kMinDpi = 24;
constexpr int kMaxDpi = 1200;

struct PlotOptions {
    std::vector<std::string> files;
    std::optional<Normalization> normalization;  // set: the overlay of the files
    std::string output;                          // empty with --ops
    bool ops = false;
    CSize size = kDefaultSize;
    // Left unset when --dpi is absent, so that ParseOptions can refuse the option where it does
    // not apply; Output then falls back to kScreenDpi.
    std::optional<int> dpi;
};

// A number from low to high written in decimal digits only.
std::optional<int> ParseCount(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports empty text and overflow as errors and stops at the first non-digit, so
    // 96dpi is refused because end falls short. The emptiness test precedes text[0], which must
    // not be read from an empty view.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high ||
        text.empty() || text[0] == '-' || text[0] == '+') {
        return std::nullopt;
    }
    return value;
}

std::optional<CSize> ParseSize(const std::string& text) {
    // Splits at the first x: 800x600 gives 800 and 600. In 800x600x2 the second part is 600x2,
    // which ParseCount refuses, as it does the empty width of x600.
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
    const auto parsed =
        wqdtool::ParseArguments(args, {"-o", "--size", "--dpi", "--normalize"}, {"--ops"});
    // Comparing the two flags refuses both and neither at once, so past this test exactly one of
    // -o and --ops is present.
    if (!parsed || parsed->operands.empty() || parsed->Has("-o") == parsed->Has("--ops")) {
        return std::nullopt;
    }
    PlotOptions options;
    options.files = parsed->operands;
    // Checked before any document is opened, so too long a list costs no loading.
    if (options.files.size() > static_cast<std::size_t>(kMaxComparisonCurves)) {
        std::fprintf(stderr, "wqdtool plot: at most %d documents on one chart\n",
                     kMaxComparisonCurves);
        return std::nullopt;
    }
    if (parsed->Has("--normalize")) {
        const std::string& text = parsed->options.at("--normalize");
        options.normalization = ParseNormalization(text);
        if (!options.normalization) {
            std::fprintf(stderr, "wqdtool plot: --normalize takes none, first or max: '%s'\n",
                         text.c_str());
            return std::nullopt;
        }
    } else if (options.files.size() > 1) {
        // Several documents always mean an overlay, so the choice is set even without --normalize.
        // One document without the option leaves it unset, which Run takes as the plain results
        // view.
        options.normalization = Normalization::None;
    }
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
    // With --ops the output name is empty, and the short circuit keeps it from PictureFormatOf.
    if (options.dpi && (options.ops || PictureFormatOf(options.output) == PictureFormat::Svg)) {
        std::fprintf(stderr, "wqdtool plot: --dpi applies to PNG and PDF output only\n");
        return std::nullopt;
    }
    return options;
}

using Drawing = std::function<void(CDC&)>;

// The documents of the files, in order; nothing when one could not be opened
// (its message was shown).
std::optional<std::vector<std::unique_ptr<CWQDDoc>>> OpenAll(
    const std::vector<std::string>& files) {
    std::vector<std::unique_ptr<CWQDDoc>> docs;
    for (const std::string& file : files) {
        auto doc = OpenDocumentFile(file);
        if (!doc) {
            // The documents opened so far are released with the vector; no partial chart is drawn.
            return std::nullopt;
        }
        docs.push_back(std::move(doc));
    }
    return docs;
}

// The running averages of docs, named by their files.
std::vector<ComparisonCurve> AverageCurves(const std::vector<std::string>& files,
                                           const std::vector<std::unique_ptr<CWQDDoc>>& docs) {
    std::vector<ComparisonCurve> curves;
    for (std::size_t k = 0; k < docs.size(); ++k) {
        // One count bounds both spans, so times and averages stay paired. The spans copy nothing:
        // docs must outlive the curves.
        const auto points = static_cast<std::size_t>(ChartPointCount(*docs[k]));
        curves.push_back({std::filesystem::path(files[k]).filename().string(),
                          std::span<const double>(docs[k]->m_dTime, points),
                          std::span<const double>(docs[k]->m_dAverage, points)});
    }
    return curves;
}

int Output(const PlotOptions& options, const Drawing& draw) {
    if (options.ops) {
        CRecordingDC dc(options.size);
        draw(dc);
        wqdtool::WriteOut(dc.LogText());
        return wqdtool::kExitOk;
    }
    std::string error;
    // The size goes in unchanged whatever the resolution; an absent --dpi becomes kScreenDpi.
    if (!SaveDrawing(options.output, options.size, draw, &error,
                     options.dpi.value_or(kScreenDpi))) {
        std::fprintf(stderr, "wqdtool plot: %s\n", error.c_str());
        return wqdtool::kExitFailure;
    }
    return wqdtool::kExitOk;
}

int Run(const std::vector<std::string>& args) {
    const auto options = ParseOptions(args);
    if (!options) {
        return wqdtool::UsageError(kPlot);
    }
    wqdtool::DocToolHost host;
    const auto docs = OpenAll(options->files);
    if (!docs) {
        return wqdtool::kExitFailure;
    }
    // The drawing area is the whole surface, from the origin to the requested size.
    const CRect client{0, 0, options->size.cx, options->size.cy};
    if (!options->normalization) {
        // ParseOptions sets a normalization for more than one file, so docs holds exactly one
        // document here.
        const CWQDDoc& doc = *docs->front();
        return Output(*options, [&](CDC& dc) { DrawResults(&dc, client, doc); });
    }
    const std::vector<ComparisonCurve> curves = AverageCurves(options->files, *docs);
    // The captures by reference hold because client, curves and options live until Output returns.
    return Output(*options,
                  [&](CDC& dc) { DrawComparison(&dc, client, curves, *options->normalization); });
}

}  // namespace
