/*
 * Turns the documents of a series' steps into the text of summary.csv, and reads back from such
 * text what no document holds. For each row ReadStepResults takes the readings, FitRowsTogether
 * adds the fit when the steps share one, and SummaryLine writes them out. The header and the lines
 * are built separately from the same ResolvedSeries, so a column added to one must go into the
 * other at the same place. ReadSummaryFacts relies on the position of the start time and on the
 * note being last.
 */
#include "series/series_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "analysis/fit_document.h"
#include "record/number_text.h"
#include "record/wqddoc.h"

namespace {

constexpr int kSummaryDigits = 12;

std::string Number(double value) {
    return FormatSignificant(value, kSummaryDigits);
}

std::string Optional(const std::optional<double>& value) {
    return value ? Number(*value) : std::string();
}

// A field quoted when it holds a comma or a quote.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) {
        return text;
    }
    // Doubling each quote inside the quoted text lets SplitCsvLine tell it from the closing one:
    // a"b is written as "a""b".
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string Join(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        line += (i ? "," : "") + fields[i];
    }
    return line;
}

// The plan's fit as a request of the program's fit.
FitRequest PlanFitRequest(const FitPlan& fit) {
    return FitRequest(fit.components, {fit.fromUs, fit.toUs});
}

// 0 stands for a plan without a fit; FitHeader and FitFields then both add nothing, so the columns
// still line up.
int FitComponents(const ResolvedSeries& series) {
    return series.fit ? series.fit->components : 0;
}

// Gives 5 + 4 * components names: 9 for one component, 13 for two. FitFields takes its width for a
// failed fit from here.
std::vector<std::string> FitHeader(int components) {
    if (components == 0) {
        return {};
    }
    std::vector<std::string> header{"c", "c_se"};
    for (int i = 1; i <= components; ++i) {
        const std::string n = std::to_string(i);
        header.insert(header.end(),
                      {"A" + n, "A" + n + "_se", "tau" + n + "_us", "tau" + n + "_us_se"});
    }
    header.insert(header.end(), {"rms", "r_squared", "fit_note"});
    return header;
}

std::vector<std::string> FitFields(const std::optional<ExpFitOutcome>& outcome, int components) {
    if (components == 0) {
        return {};
    }
    std::vector<std::string> fields;
    if (!outcome || !outcome->Ok()) {
        // Every fit column but the last stays empty, and the reason goes under fit_note. With one
        // component that is 8 empty fields and the error; without any outcome the note is empty
        // too.
        fields.resize(FitHeader(components).size() - 1);
        fields.push_back(CsvField(outcome ? outcome->error : std::string()));
        return fields;
    }
    const ExpFit& fit = outcome->fit;
    auto add = [&fields](const FitValue& value) {
        fields.push_back(Number(value.value));
        fields.push_back(Number(value.standardError));
    };
    add(fit.offset);
    for (const ExpComponent& component : fit.components) {
        add(component.amplitude);
        add(component.tau);
    }
    // The empty string fills fit_note. The row matches the header only if the fit holds as many
    // components as the plan asked for.
    fields.insert(fields.end(), {Number(fit.residualRms), Number(fit.rSquared), ""});
    return fields;
}

}  // namespace

// Walks the intervals between neighbouring points and interpolates in the first that contains
// timeUs, both ends included.
std::optional<double> RunningAverageAt(const CWQDDoc& doc, double timeUs) {
    const int points = std::min(doc.m_nPoints, kMaxPoints);
    for (int i = 0; i + 1 < points; ++i) {
        const double t0 = doc.m_dTime[i];
        const double t1 = doc.m_dTime[i + 1];
        if (timeUs < t0 || timeUs > t1) {
            continue;
        }
        // Two points at the same time would make the division below 0 / 0, so the earlier one's
        // average is taken.
        if (t1 == t0) {
            return doc.m_dAverage[i];
        }
        // Logarithms need both times above 0. Between 10 and 1000 µs, 100 µs gives log(10) /
        // log(100) = 0.5, so averages of 2 and 4 read as 3; linear time would put it near 2.18.
        const bool logTime = t0 > 0 && timeUs > 0;
        const double fraction =
            logTime ? std::log(timeUs / t0) / std::log(t1 / t0) : (timeUs - t0) / (t1 - t0);
        return doc.m_dAverage[i] + (doc.m_dAverage[i + 1] - doc.m_dAverage[i]) * fraction;
    }
    // A single point spans no interval, so the loop never runs and only its exact time has a
    // reading.
    if (points == 1 && doc.m_dTime[0] == timeUs) {
        return doc.m_dAverage[0];
    }
    return std::nullopt;
}

StepReadings ReadStepResults(const CWQDDoc& doc, const ResolvedSeries& series) {
    StepReadings readings;
    readings.averagesDone = doc.m_nAveragesDone;
    readings.signalMin = doc.m_dSignalMin;
    readings.signalMax = doc.m_dSignalMax;
    readings.backgroundMin = doc.m_dBackgroundMin;
    readings.backgroundMax = doc.m_dBackgroundMax;
    for (double time : series.readoutsUs) {
        readings.readouts.push_back(RunningAverageAt(doc, time));
    }
    // A fit shared by the steps needs all their documents, so it is left to FitRowsTogether and
    // readings.fit stays empty here.
    if (series.fit && !series.fit->together && doc.m_nAveragesDone > 0) {
        readings.fit = FitDocument(doc, PlanFitRequest(*series.fit));
    }
    return readings;
}

void FitRowsTogether(const ResolvedSeries& series,
                     const std::vector<std::shared_ptr<const CWQDDoc>>& docs,
                     std::vector<SummaryRow>& rows) {
    if (!series.fit || !series.fit->together) {
        return;
    }
    // These three lists grow in step: entry d of each belongs to the same row, which is how the
    // curves find their way back below. The pointers go into rows, so rows must not grow or shrink
    // while they are in use.
    std::vector<const CWQDDoc*> fitted;
    std::vector<std::string> names;
    std::vector<SummaryRow*> fittedRows;
    for (std::size_t i = 0; i < rows.size() && i < docs.size(); ++i) {
        if (docs[i] && docs[i]->m_nAveragesDone > 0) {
            fitted.push_back(docs[i].get());
            names.push_back(series.steps[rows[i].index].FileName(series.name));
            fittedRows.push_back(&rows[i]);
        }
    }
    if (fitted.empty()) {
        return;
    }
    const GlobalFitOutcome outcome =
        FitDocuments(fitted, names, PlanFitRequest(*series.fit), {"tau"});
    // A fit that failed gives every row that took part the same error; rows left out keep the fit
    // value they came with.
    for (std::size_t d = 0; d < fittedRows.size(); ++d) {
        fittedRows[d]->readings.fit = outcome.Ok() ? ExpFitOutcome{outcome.fit.curves[d], ""}
                                                   : ExpFitOutcome{{}, outcome.error};
    }
}

std::string SummaryHeader(const ResolvedSeries& series) {
    std::vector<std::string> header{
        "step", "label", "file", "start_utc", "status", "averages_done", "averages_planned"};
    for (const std::string& field : series.VariedFields()) {
        header.push_back(field);
    }
    header.insert(header.end(), {"signal_min", "signal_max", "background_min", "background_max"});
    for (double time : series.readoutsUs) {
        header.push_back("readout_" + Number(time) + "_us");
    }
    const std::vector<std::string> fit = FitHeader(FitComponents(series));
    header.insert(header.end(), fit.begin(), fit.end());
    header.push_back("note");
    return Join(header);
}

// Fields must follow the order of SummaryHeader. row.index is used unchecked and must be a valid
// index into series.steps.
std::string SummaryLine(const ResolvedSeries& series, const SummaryRow& row) {
    const SeriesStep& step = series.steps[row.index];
    const StepReadings& readings = row.readings;
    const int planned = step.settings.m_nAverages;
    std::vector<std::string> fields{std::to_string(step.number),
                                    CsvField(step.label),
                                    CsvField(step.FileName(series.name)),
                                    row.startUtc,
                                    readings.averagesDone >= planned ? "complete" : "partial",
                                    std::to_string(readings.averagesDone),
                                    std::to_string(planned)};
    // A step fills only the column of the field its own ladder steps. In a series with ladders
    // over two fields, each step leaves at least one of the two columns empty.
    for (const std::string& field : series.VariedFields()) {
        fields.push_back(step.variedField == field ? Number(step.variedValue) : std::string());
    }
    for (double value :
         {readings.signalMin, readings.signalMax, readings.backgroundMin, readings.backgroundMax}) {
        fields.push_back(Number(value));
    }
    // The header has one column for each of series.readoutsUs, so the readings must come from
    // ReadStepResults with this same series.
    for (const std::optional<double>& readout : readings.readouts) {
        fields.push_back(Optional(readout));
    }
    const std::vector<std::string> fit = FitFields(readings.fit, FitComponents(series));
    fields.insert(fields.end(), fit.begin(), fit.end());
    fields.push_back(CsvField(row.note));
    return Join(fields);
}

std::string SummaryText(const ResolvedSeries& series, const std::vector<SummaryRow>& rows) {
    std::string text = SummaryHeader(series) + "\n";
    for (const SummaryRow& row : rows) {
        text += SummaryLine(series, row) + "\n";
    }
    return text;
}

std::vector<std::string> SplitCsvLine(const std::string& line) {
    // Starts with one field, so an empty line gives one empty field and front() and back() are
    // always valid for callers.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A doubled quote inside quotes is one literal quote. This has to be tested before the
        // single quote, which would otherwise end the quoted part; the extra step of i skips the
        // second of the pair.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::map<int, SummaryFacts> ReadSummaryFacts(const std::string& text) {
    // Counted from 0: step, label and file come before start_utc in SummaryHeader.
    constexpr std::size_t kStartField = 3;
    std::map<int, SummaryFacts> facts;
    // start stays on the line feed before the line to be read, so a text without any line feed
    // yields no facts.
    std::size_t start = text.find('\n');  // after the header
    while (start != std::string::npos) {
        const std::size_t end = text.find('\n', start + 1);
        if (end == std::string::npos) {
            break;  // a line cut short is not taken
        }
        const std::vector<std::string> fields =
            SplitCsvLine(text.substr(start + 1, end - start - 1));
        const int number = std::atoi(fields.front().c_str());
        // atoi gives 0 for a field that is not a number, and such a line is skipped. At least five
        // fields are required, so that the last one, taken as the note, is not the start time
        // itself. A later line with the same step number replaces the earlier one.
        if (number > 0 && fields.size() > kStartField + 1) {
            facts[number] = {fields[kStartField], fields.back()};
        }
        start = end;
    }
    return facts;
}

std::string IsoUtcText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::optional<std::chrono::system_clock::time_point> ParseIsoUtc(const std::string& text) {
    std::tm utc{};
    const char* end = ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    // strptime stops after the Z without looking further, so anything left over, as in
    // "2026-05-01T10:41:07Z+1", has to be refused here.
    if (!end || *end != '\0') {
        return std::nullopt;
    }
    // timegm takes the fields as UTC, where mktime would shift them by the local time zone.
    return std::chrono::system_clock::from_time_t(::timegm(&utc));
}

std::string LateStartNote(double lateS) {
    return "started " + FormatSignificant(lateS, 3) +
           " s late: the run before took longer than every_s";
}
