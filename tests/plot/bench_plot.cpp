// Draws ten averages and their mean, 250 points each, into a 1920 × 1080
// image with CPlot on the QPainter surface and with QCustomPlot on the same
// data, and prints how long CPlot takes per drawing relative to QCustomPlot.
// Lines are aliased in both, as CPlot draws them.

#include <benchmark/benchmark.h>

#include <qcustomplot.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "framework/qt/painter_dc.h"
#include "plot/plot.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPoints = 250;
constexpr int kCurves = 10;

// Log10 of times from 10 µs to 1 s, a relaxation with deterministic noise per
// curve, and the mean of the curves.
struct Data {
    // The constructor can add straight into average because the arrays' initializers have zeroed
    // it before the body runs. Values depend only on the fixed seed, so every run plots the same
    // curves.
    Data() {
        unsigned seed = 12345;
        for (int i = 0; i < kPoints; ++i) {
            x[i] = 1 + 5.0 * i / (kPoints - 1);
        }
        for (int k = 0; k < kCurves; ++k) {
            for (int i = 0; i < kPoints; ++i) {
                seed = seed * 1103515245u + 12345u;
                // Taking the upper 16 bits modulo 1000 gives 0 to 999, so noise lies in -0.5 to
                // 0.499 and moves a curve by at most 0.01.
                const double noise = ((seed >> 16) % 1000) / 1000.0 - 0.5;
                // The curve falls from about 0.8 at x = 1, where exp(-10 / 3e4) is nearly 1, to
                // about 0.2 at x = 6.
                curves[k][i] = 0.2 + 0.6 * std::exp(-std::pow(10, x[i]) / 3e4) + 0.02 * noise;
                average[i] += curves[k][i] / kCurves;
            }
        }
    }
    double x[kPoints] = {};
    double curves[kCurves][kPoints] = {};
    double average[kPoints] = {};
};

const Data& TheData() {
    // Both benchmarks call this ahead of their timed loops, so building the data is not measured
    // and both draw the same arrays.
    static const Data data;
    return data;
}

void BM_CPlot(benchmark::State& state) {
    const Data& data = TheData();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // Each timed iteration builds painter, surface and chart anew, so the AddCurve calls count
    // towards the time. In BM_QCustomPlot the graphs are set up before the loop.
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        CPainterDC dc(painter, CSize{kWidth, kHeight});
        CPlot plot(&dc, CRect{0, 0, kWidth, kHeight});
        for (int k = 0; k < kCurves; ++k) {
            plot.AddCurve(kPoints, data.x, data.curves[k], PLS_LINES, 0xFF0000, PVT_DOUBLE,
                          PVT_DOUBLE, 1, 1, nullptr, nullptr);
        }
        plot.AddCurve(kPoints, data.x, data.average, PLS_SQUARE, 0, PVT_DOUBLE, PVT_DOUBLE, 1, 1,
                      nullptr, nullptr);
        plot.SetAxisTitles("log time/us", "Amplitude");
        benchmark::DoNotOptimize(plot.Draw());
    }
}
BENCHMARK(BM_CPlot)->Unit(benchmark::kMillisecond);

void BM_QCustomPlot(benchmark::State& state) {
    const Data& data = TheData();
    QCustomPlot customPlot;
    customPlot.resize(kWidth, kHeight);
    customPlot.setNotAntialiasedElements(QCP::aeAll);
    const QVector<double> x(data.x, data.x + kPoints);
    for (int k = 0; k < kCurves; ++k) {
        QCPGraph* graph = customPlot.addGraph();
        // The last argument says the keys are already sorted, which holds because x rises with i.
        // A change to the data must keep that order.
        graph->setData(x, QVector<double>(data.curves[k], data.curves[k] + kPoints), true);
        graph->setPen(QPen(Qt::blue));
    }
    QCPGraph* average = customPlot.addGraph();
    average->setData(x, QVector<double>(data.average, data.average + kPoints), true);
    average->setLineStyle(QCPGraph::lsNone);
    average->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, Qt::black, Qt::black, 3));
    customPlot.xAxis->setLabel("log time/us");
    customPlot.yAxis->setLabel("Amplitude");
    // Scaling fits the axes to the graphs present at the call, so it comes after the last setData.
    customPlot.rescaleAxes();

    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QCPPainter painter(&image);
        customPlot.toPainter(&painter, kWidth, kHeight);
    }
}
BENCHMARK(BM_QCustomPlot)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's real and CPU time per
// iteration: the median when repetitions give one, else the last run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0;
        double cpu = 0;
        bool median = false;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        // The base class prints the usual table; the rest only records times for main.
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // The key is the bare function name, which main looks up. The entry is created even
            // when the run is then skipped, and its times stay 0.
            Times& kept = times[run.run_name.function_name];
            // Skips failed runs, aggregates other than the median, and single runs arriving after
            // a median was kept.
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median) ||
                (kept.median && !median)) {
                continue;
            }
            kept = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), median};
        }
    }
    std::map<std::string, Times> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so the default must be set
    // first. A value from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto cplot = reporter.times.find("BM_CPlot");
    const auto custom = reporter.times.find("BM_QCustomPlot");
    // A benchmark filter can leave either entry out, and a zero time must not become a divisor.
    // With 2 ms against 4 ms the ratio printed is 0.500.
    if (cplot != reporter.times.end() && custom != reporter.times.end() &&
        custom->second.real > 0 && custom->second.cpu > 0) {
        std::printf(
            "CPlot time / QCustomPlot time: %.3f real, %.3f CPU (below 1: CPlot is faster)\n",
            cplot->second.real / custom->second.real, cplot->second.cpu / custom->second.cpu);
    }
    benchmark::Shutdown();
    return 0;
}
