/*
 * Turns the summary rows of a series into the curves of its live chart. SummaryChartData and
 * FitParameterChartData both send the rows through ForEachMeasuredRow, which picks each point's x
 * and hands over just the rows that have one and at least one average. The axis comes from AxisOf
 * for the title and for the points alike, so the two cannot disagree. ChartedFitParameters offers
 * the parameter names that ParameterOf later looks up in a fit. Nothing is kept between calls: a
 * chart is built anew from the series and its rows.
 */
#include "series/series_chart_data.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "analysis/fit_model.h"
#include "record/number_text.h"

namespace {

enum class Axis { Varied, Elapsed, Step };

// The varied field is the axis only when there is exactly one and every step has it. A ladder of
// five steps followed by a plain run fails that test, and so do two ladders over different fields;
// such a series falls back to elapsed time if any step belongs to a repeat, else to the step
// number. A ladder with one field wins over a repeat.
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
    // Only the elapsed axis needs a start time, so a row whose time is lost still has its point on
    // the other two.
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
    // Seconds with their fraction, by the wall clock the rows were stamped with.
    return std::chrono::duration<double>(*start - *first).count();
}

std::string XTitle(const ResolvedSeries& series) {
    switch (AxisOf(series)) {
        // front() is there because this axis is chosen only with exactly one varied field.
        case Axis::Varied:
            // The field by its label and unit: "Actinic amplitude [mA]".
            return FindSettingField(series.VariedFields().front())->LabelWithUnit();
        case Axis::Elapsed:
            return "time since the first step/s";
        case Axis::Step:
            break;
    }
    return "step";
}

// Calls take with each row measured so far and its x.
template <typename Take>
void ForEachMeasuredRow(const ResolvedSeries& series, const std::vector<SummaryRow>& rows,
                        Take take) {
    // Found once from the whole series, not from the rows, so the axis stays the same while rows
    // are still coming in.
    const Axis axis = AxisOf(series);
    std::optional<std::chrono::system_clock::time_point> first;
    for (const SummaryRow& row : rows) {
        // Keeps the first start time that can be read, even that of a row that is not plotted. If
        // row 0 has lost its time, row 0 gets no point, row 1 stands at 0 s and later rows count
        // from it.
        first = first ? first : ParseIsoUtc(row.startUtc);
        // row.index is a position in series.steps, from 0, and is not checked here: the rows must
        // belong to this series.
        const std::optional<double> x = XOf(axis, series.steps[row.index], row, first);
        if (x && row.readings.averagesDone > 0) {
            take(row, *x);
        }
    }
}

// The parameter of fit, when it has one by that name.
std::optional<FitValue> ParameterOf(const ExpFit& fit, const std::string& name) {
    if (name == kOffsetName) {
        return fit.offset;
    }
    // β exists only in a stretched fit. For another model the answer is nothing, not the value of
    // an unused member.
    if (name == kBetaName) {
        return fit.model == FitModel::Stretched ? std::optional(fit.beta) : std::nullopt;
    }
    // Only the components this fit has are tried, so "tau3" asked of a fit with two components
    // gives nothing and the step gets no point.
    for (std::size_t i = 0; i < fit.components.size(); ++i) {
        if (name == AmplitudeName(static_cast<int>(i))) {
            return fit.components[i].amplitude;
        }
        if (name == TauName(static_cast<int>(i))) {
            return fit.components[i].tau;
        }
    }
    return std::nullopt;
}

}  // namespace

SeriesChartData SummaryChartData(const ResolvedSeries& series,
                                 const std::vector<SummaryRow>& rows) {
    SeriesChartData data;
    data.xTitle = XTitle(series);
    const bool readouts = !series.readoutsUs.empty();
    data.yTitle = readouts ? "Amplitude" : "tau/us";
    // Readouts come before the fit: with both, only the readouts are drawn. With neither, the
    // chart has its titles and no curves.
    const std::size_t count = readouts     ? series.readoutsUs.size()
                              : series.fit ? series.fit->components
                                           : 0;
    // The curves are made before any row is read, so that curve k belongs to readout or component
    // k and is named even while it has no points.
    for (std::size_t k = 0; k < count; ++k) {
        data.curves.push_back({readouts ? FormatSignificant(series.readoutsUs[k], 6) + " µs"
                                        : "τ" + std::to_string(k + 1),
                               {},
                               {}});
    }
    ForEachMeasuredRow(series, rows, [&](const SummaryRow& row, double x) {
        for (std::size_t k = 0; k < count; ++k) {
            std::optional<double> y;
            if (readouts) {
                // Each row must hold a reading for each of the series' readouts, in the same
                // order.
                y = row.readings.readouts[k];
            } else if (row.readings.fit && row.readings.fit->Ok()) {
                y = row.readings.fit->fit.components[k].tau.value;
            }
            // Checked for each curve on its own: a value that is missing or not finite leaves a
            // gap in that curve only, so the curves may differ in length, but x and y within one
            // stay paired.
            if (y && std::isfinite(*y)) {
                data.curves[k].x.push_back(x);
                data.curves[k].y.push_back(*y);
            }
        }
    });
    return data;
}

std::vector<std::string> ChartedFitParameters(const ResolvedSeries& series,
                                              const std::vector<SummaryRow>& rows) {
    if (!series.fit) {
        return {};
    }
    // The first fit that succeeded decides the model for all rows. Until there is one, plain
    // exponentials are assumed and β is not offered.
    FitModel model = FitModel::Exponentials;
    for (const SummaryRow& row : rows) {
        if (row.readings.fit && row.readings.fit->Ok()) {
            model = row.readings.fit->fit.model;
            break;
        }
    }
    // The time constants first, then the amplitudes, β and the offset.
    std::vector<std::string> names;
    // The count comes from the plan, so the names can be offered before any step is fitted. Two
    // components of a stretched fit give tau1, tau2, A1, A2, beta, c.
    for (int i = 0; i < series.fit->components; ++i) {
        names.push_back(TauName(i));
    }
    for (int i = 0; i < series.fit->components; ++i) {
        names.push_back(AmplitudeName(i));
    }
    if (model == FitModel::Stretched) {
        names.emplace_back(kBetaName);
    }
    names.emplace_back(kOffsetName);
    return names;
}

std::string FitParameterLabel(const std::string& parameter) {
    // The digits after "tau" are kept: "tau2" becomes "τ2 [µs]". Amplitudes and the offset go
    // through unchanged.
    if (parameter.starts_with("tau")) {
        return "τ" + parameter.substr(3) + " [µs]";
    }
    return parameter == kBetaName ? "β" : parameter;
}

SeriesChartData FitParameterChartData(const ResolvedSeries& series,
                                      const std::vector<SummaryRow>& rows,
                                      const std::string& parameter) {
    SeriesChartData data;
    data.xTitle = XTitle(series);
    data.yTitle = FitParameterLabel(parameter);
    // The reference points into data.curves; adding another curve after this could move the
    // storage and leave it dangling.
    SeriesChartCurve& curve = data.curves.emplace_back();
    curve.name =
        data.yTitle + " ± standard error, " +
        (series.fit && series.fit->together ? "steps fitted together" : "each step fitted alone");
    ForEachMeasuredRow(series, rows, [&](const SummaryRow& row, double x) {
        if (!row.readings.fit || !row.readings.fit->Ok()) {
            return;
        }
        const std::optional<FitValue> value = ParameterOf(row.readings.fit->fit, parameter);
        // x, y and error are pushed together or not at all, so that each error bar keeps its own
        // point.
        if (value && std::isfinite(value->value)) {
            curve.x.push_back(x);
            curve.y.push_back(value->value);
            curve.error.push_back(value->standardError);
        }
    });
    return data;
}
