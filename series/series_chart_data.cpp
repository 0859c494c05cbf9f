#include "series/series_chart_data.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "record/number_text.h"

namespace {

enum class Axis { Varied, Elapsed, Step };

Axis AxisOf(const ResolvedSeries& series) {
    const std::vector<std::string> varied = series.VariedFields();
    bool everyStepVaries = varied.size() == 1;
    bool anyRepeat = false;
    for (const SeriesStep& step : series.steps) {
        everyStepVaries = everyStepVaries && !step.variedField.empty();
        anyRepeat = anyRepeat || step.repeat.has_value();
    }
    return everyStepVaries ? Axis::Varied : anyRepeat ? Axis::Elapsed : Axis::Step;
}

// The row's x, or nothing when it is not known (a start time lost).
std::optional<double> XOf(Axis axis, const SeriesStep& step, const SummaryRow& row,
                          const std::optional<std::chrono::system_clock::time_point>& first) {
    switch (axis) {
        case Axis::Varied:
            return step.variedValue;
        case Axis::Step:
            return step.number;
        case Axis::Elapsed:
            break;
    }
    const auto start = ParseIsoUtc(row.startUtc);
    if (!start || !first) {
        return std::nullopt;
    }
    return std::chrono::duration<double>(*start - *first).count();
}

}  // namespace

SeriesChartData SummaryChartData(const ResolvedSeries& series,
                                 const std::vector<SummaryRow>& rows) {
    SeriesChartData data;
    const Axis axis = AxisOf(series);
    data.xTitle = axis == Axis::Varied    ? series.VariedFields().front()
                  : axis == Axis::Elapsed ? "time since the first step/s"
                                          : "step";
    const bool readouts = !series.readoutsUs.empty();
    data.yTitle = readouts ? "Amplitude" : "tau/us";
    const std::size_t count = readouts     ? series.readoutsUs.size()
                              : series.fit ? series.fit->components
                                           : 0;
    for (std::size_t k = 0; k < count; ++k) {
        data.curves.push_back({readouts ? FormatSignificant(series.readoutsUs[k], 6) + " µs"
                                        : "τ" + std::to_string(k + 1),
                               {},
                               {}});
    }
    std::optional<std::chrono::system_clock::time_point> first;
    for (const SummaryRow& row : rows) {
        first = first ? first : ParseIsoUtc(row.startUtc);
        const std::optional<double> x = XOf(axis, series.steps[row.index], row, first);
        if (!x || row.readings.averagesDone <= 0) {
            continue;
        }
        for (std::size_t k = 0; k < count; ++k) {
            std::optional<double> y;
            if (readouts) {
                y = row.readings.readouts[k];
            } else if (row.readings.fit && row.readings.fit->Ok()) {
                y = row.readings.fit->fit.components[k].tau.value;
            }
            if (y && std::isfinite(*y)) {
                data.curves[k].x.push_back(*x);
                data.curves[k].y.push_back(*y);
            }
        }
    }
    return data;
}
