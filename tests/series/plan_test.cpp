// Plans read, checked and resolved without an instrument: where a refused
// key stands, settings of the wrong kind, ladder values, the record that a
// resume reads back, the readouts and lines of the summary, and the estimate.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "framework/headless/headless_host.h"
#include "record/wqddoc.h"
#include "series/plan_json.h"
#include "series/plan_rows.h"
#include "series/series_estimate.h"
#include "series/series_record.h"
#include "series/series_steps.h"
#include "series/series_summary.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A new document's settings, as the profile's defaults give them.
StepSettings DefaultSettings() {
    // Tests below count on these values. The edited record looks for an actinic amplitude of 500,
    // and the estimate for a repeat of 12 expects 12 averages because each step makes one.
    CWQDDoc doc;
    doc.m_nActinicAmplitude = 500;
    doc.m_nActinicDuration = 100;
    doc.m_nProbeAmplitude = 100;
    doc.m_nProbeDuration = 10;
    doc.m_nPulses = 10;
    doc.m_nSeparationMin = 10;
    doc.m_nSeparationMax = 1000;
    doc.m_nAverages = 1;
    doc.m_nRepetition = 1;
    return StepSettings::Of(doc);
}

// The error in the result is the resolution's alone; one from reading is reported here as a test
// failure. EXPECT is used because ASSERT can only return from a void function.
Resolution Resolve(const std::string& text) {
    const PlanReading reading = ReadSeriesPlan(text);
    EXPECT_EQ(reading.error, "");
    return ResolvePlan(reading.plan, DefaultSettings(), RunOptions{});
}

// The text is a std::string because one case is built at run time from 200,000 brackets; the
// messages are plain literals.
struct Refusal {
    std::string text;
    const char* message;
};

TEST(SeriesPlanTest, RefusesWithWhereAndWhy) {
    // Some numbers need working out. A repeat of 3 makes steps 1 to 3, so the entry after it is
    // step 4. Repeats of 6000 and 5000 each keep to their own limit but together make 11000 steps.
    // In the deep text the outer brace is level 1 and the first bracket, in column 24, is level 2,
    // so the 64th bracket, in column 87, opens level 65 and is refused.
    const Refusal cases[] = {
        // Unknown keys at every depth, on the line and column of their quote.
        {"{\"name\": \"a\",\n  \"steps\": [{}],\n  \"fits\": {}}",
         "Line 3, column 3: unknown key \"fits\" in the plan."},
        {"{\"name\": \"a\", \"steps\": [\n  {\"lable\": \"x\"}]}",
         "Line 2, column 4: unknown key \"lable\" in step 1."},
        {"{\"name\": \"a\", \"steps\": [{\"repeat\": {\"count\": 2, \"every\": 5}}]}",
         "Line 1, column 49: unknown key \"every\" in the repeat of step 1."},
        {"{\"name\": \"a\", \"steps\": [{\"ladder\": {\"field\": \"m_nPulses\", \"from\": 2, "
         "\"to\": 9, \"count\": 3, \"step\": 1}}]}",
         "Line 1, column 91: unknown key \"step\" in the ladder of step 1."},
        {"{\"name\": \"a\", \"steps\": [{}], \"fit\": {\"components\": 1, \"form_us\": 5}}",
         "Line 1, column 55: unknown key \"form_us\" in the fit."},
        {"{\"name\": \"a\", \"steps\": [{}], \"name\": \"b\"}",
         "Line 1, column 30: the key \"name\" is given twice."},
        // Settings of the wrong kind, with the form's messages; numbering by runs.
        {R"({"name": "a", "steps": [{"repeat": {"count": 3, "every_s": 9}},
             {"settings": {"m_nPulses": 2.5}}]})",
         "Step 4 (m_nPulses): Please enter an integer."},
        {R"({"name": "a", "settings": {"m_dScale": "x"}, "steps": [{}]})",
         "Settings (m_dScale): Please enter a number."},
        {R"({"name": "a", "steps": [{"settings": {"m_bAdcSampleLock": 1}}]})",
         "Step 1 (m_bAdcSampleLock): Please enter true or false."},
        {R"({"name": "a", "steps": [{"ladder": {"field": "m_bAdcSampleLock", "from": 0,
             "to": 1, "count": 2}}]})",
         "Step 1: the ladder's \"field\" must name a numeric setting, such as "
         "\"m_nActinicAmplitude\"."},
        {R"({"name": "a", "steps": [{"settings": {"m_nPulses": 20},
             "ladder": {"field": "m_nPulses", "from": 2, "to": 9, "count": 3}}]})",
         "Step 1: m_nPulses is set in the step's settings and stepped by its ladder."},
        {R"({"name": "a", "steps": [{"ladder": {"field": "m_nPulses", "from": 0, "to": 9,
             "count": 3, "spacing": "log"}}]})",
         "Step 1: a log ladder needs \"from\" and \"to\" above 0."},
        {R"({"name": "a", "steps": [{}], "fit": {"components": 2, "together": "yes"}})",
         "The fit's \"together\" must be true or false."},
        {R"({"name": "a", "steps": [{}], "reconnect_s": -1})",
         "The plan's \"reconnect_s\" must be a number of seconds from 0 to 604800."},
        {R"({"name": "a", "steps": [{}], "reconnect_s": 604801})",
         "The plan's \"reconnect_s\" must be a number of seconds from 0 to 604800."},
        {R"({"name": "a", "steps": [{}], "reconnect_s": "10 min"})",
         "The plan's \"reconnect_s\" must be a number of seconds from 0 to 604800."},
        {R"({"name": "a", "readouts_us": [100, 50], "steps": [{}]})",
         "\"readouts_us\" must be a list of at most 10 times in µs, each above 0 and above the "
         "one before."},
        // Limits name both their ends.
        {R"({"name": "a", "steps": [{"repeat": {"count": 1000000, "every_s": 9}}]})",
         "Step 1: the repeat's \"count\" must be a whole number from 1 to 10000."},
        {R"({"name": "a", "steps": [{"ladder": {"field": "m_nPulses", "from": 2, "to": 9,
             "count": 20000}}]})",
         "Step 1: the ladder's \"count\" must be a whole number from 2 to 10000."},
        {R"({"name": "a", "steps": [{"repeat": {"count": 6000, "every_s": 9}},
             {"repeat": {"count": 5000, "every_s": 9}}]})",
         "The plan has more than 10000 steps: a plan makes 1 to 10000."},
        // A repeat until precise.
        {R"({"name": "a", "steps": [{"repeat": {"count": 3, "every_s": 9,
             "until": {"figure": "tau1", "relative_se": 0.02, "max_repeats": 5}}}]})",
         "Step 1: a repeat until precise takes \"max_repeats\" in its \"until\", not a "
         "\"count\"."},
        {R"({"name": "a", "steps": [{"repeat": {"every_s": 9,
             "until": {"figure": "readout", "relative_se": 0.02, "max_repeats": 5}}}]})",
         "Step 1: the until's \"figure\" must be \"tau1\", \"tau2\", \"tau3\" or \"beta\": "
         "a figure of the fit of the repeats together."},
        {R"({"name": "a", "steps": [{"repeat": {"every_s": 9,
             "until": {"figure": "tau2", "relative_se": 0.02, "max_repeats": 5}}}]})",
         "Step 1 (until): tau2 needs a fit of at least 2 components."},
        {R"({"name": "a", "steps": [{"repeat": {"every_s": 9,
             "until": {"figure": "tau1", "relative_se": 2, "max_repeats": 5}}}]})",
         "Step 1 (until): The target must be a percentage above 0 and below 100."},
        {R"({"name": "a", "steps": [{"repeat": {"every_s": 9,
             "until": {"figure": "tau1", "relative_se": 0.02}}}]})",
         "Step 1: the until's \"max_repeats\" must be a whole number from 1 to 10000."},
        {R"({"name": "a", "steps": [{"repeat": {"every_s": 9,
             "until": {"figure": "tau1", "relative_se": 0.02, "max_repeats": 5, "min": 2}}}]})",
         "Line 2, column 81: unknown key \"min\" in the until of step 1."},
        // Nesting that no plan needs is refused where it goes too deep.
        {"{\"name\": \"a\", \"steps\": " + std::string(100000, '[') + std::string(100000, ']') +
             "}",
         "Line 1, column 87: the text is nested deeper than 64 levels."},
    };
    for (const Refusal& c : cases) {
        // All these refusals come from reading alone, with no base settings at hand. Limits that
        // depend on a step's resolved settings are found later, by ResolvePlan.
        EXPECT_EQ(ReadSeriesPlan(c.text).error, c.message) << c.text;
    }
}

// A list of more steps than a plan may make is refused before its steps are
// read (bench_plan_reading says how long that takes).
TEST(SeriesPlanTest, TooManyStepsAreRefusedWhateverTheyHold) {
    // The second kind of step holds 2.5 for an integer setting, which would be refused by itself.
    // That the message is still the one about the count shows that the count is checked first.
    for (const char* step : {"{}", R"({"label": "x", "settings": {"m_nPulses": 2.5}})"}) {
        std::string text = R"({"name": "a", "steps": [)";
        for (int i = 0; i < 200000; ++i) {
            // A comma goes before every step but the first, so the list is valid JSON and nothing
            // but its length can be refused.
            text += (i ? "," : "") + std::string(step);
        }
        EXPECT_EQ(ReadSeriesPlan(text + "]}").error,
                  "The plan has more than 10000 steps: a plan makes 1 to 10000.")
            << step;
    }
}

// The bounds on what is read leave room for the largest series: its record,
// every one of 10000 steps with all its settings, reads back.
TEST(SeriesPlanTest, TheRecordOfTheLargestSeriesReadsBack) {
    // One ladder reaches both limits at once, the 10000 values of a ladder and the 10000 steps of
    // a plan.
    const PlanReading reading = ReadSeriesPlan(R"({"name": "big", "steps": [{"label": "a step",
        "wait_s": 1, "ladder": {"field": "m_dScale", "from": 1, "to": 2, "count": 10000}}]})");
    ASSERT_EQ(reading.error, "");
    const Resolution resolution = ResolvePlan(reading.plan, DefaultSettings(), RunOptions{});
    ASSERT_EQ(resolution.error, "");
    // The record is written from the plan as run together with the resolved steps, since reading
    // it back compares the two.
    const SeriesRecord record = ReadSeriesRecord(
        SeriesRecordText(PlanAsRun(reading.plan, resolution.series), resolution.series));
    EXPECT_EQ(record.error, "");
    // The number of steps is enough here; a smaller series below compares the steps themselves.
    EXPECT_EQ(record.series.steps.size(), 10000u);
}

// Reading accepts these values because their kind is right. Their range is checked when each
// step's settings are complete, so the message names the step.
TEST(SeriesPlanTest, ResolvedStepsPassTheLimitsOfTheFormAndTheDialogs) {
    EXPECT_EQ(
        Resolve(R"({"name": "a", "steps": [{}, {"settings": {"m_nIntegrationGain": 2}}]})").error,
        "Step 2 (m_nIntegrationGain): Please enter an integer between 0 and 1.");
    // The value stands in the plan's common settings, yet the message says step 1, the first step
    // resolved with it. A common setting of the wrong kind is refused on reading instead, and is
    // then reported under "Settings".
    EXPECT_EQ(Resolve(R"({"name": "a", "settings": {"m_nSeparationMin": 2}, "steps": [{}]})").error,
              "Step 1 (m_nSeparationMin): Please enter an integer between 3 and 1000000.");
    // A whole number written as a float is an integer.
    const Resolution whole =
        Resolve(R"({"name": "a", "steps": [{"settings": {"m_nPulses": 20.0}}]})");
    // Stops before steps[0] is read from a series that may have no steps.
    ASSERT_EQ(whole.error, "");
    EXPECT_EQ(whole.series.steps[0].settings.m_nPulses, 20);
}

TEST(SeriesPlanTest, LaddersStepTheirFieldLinearlyOrLogarithmically) {
    // From 50 to 1000 is a factor of 20 over four intervals, so each step multiplies by the fourth
    // root of 20, about 2.115. That gives 50, 105.7, 223.6, 472.9 and 1000, which an integer
    // setting rounds to 106, 224 and 473 in between.
    const Resolution log = Resolve(R"({"name": "a", "steps": [{"label": "light",
        "ladder": {"field": "m_nActinicAmplitude", "from": 50, "to": 1000, "count": 5,
                   "spacing": "log"}}]})");
    ASSERT_EQ(log.error, "");
    std::vector<int> amplitudes;
    for (const SeriesStep& step : log.series.steps) {
        amplitudes.push_back(step.settings.m_nActinicAmplitude);
        // The varied value is the one the step really sets, 106 and not 105.7, so what is reported
        // agrees with what was measured.
        EXPECT_EQ(step.variedValue, step.settings.m_nActinicAmplitude);
    }
    EXPECT_THAT(amplitudes, ElementsAre(50, 106, 224, 473, 1000));
    // The ladder's label is extended with the field's label, the rounded value and its unit, which
    // tells the steps apart.
    EXPECT_EQ(log.series.steps[1].label, "light (Actinic amplitude 106 mA)");

    // Three intervals over 1.5 make steps of 0.5. All four values are exact in binary, so
    // comparing them without a tolerance holds.
    const std::vector<double> scales =
        LadderValues({"m_dScale", 0.5, 2.0, 4, LadderSpacing::Linear});
    EXPECT_THAT(scales, ElementsAre(0.5, 1.0, 1.5, 2.0));
}

// Covers the whole way of a resume: the plan is read, resolved and written as a record, and the
// record is read back into a plan and a series. The plan sets mode, readouts, fit and reconnect_s,
// so that losing one of them on the way shows up.
TEST(SeriesPlanTest, TheRecordReadsBackAsTheSameSeriesAndRefusesOtherSteps) {
    const PlanReading reading = ReadSeriesPlan(R"({"name": "dark", "mode": "background",
        "steps": [{"wait_s": 10, "repeat": {"count": 2, "every_s": 300}},
                  {"ladder": {"field": "m_dScale", "from": 1, "to": 2, "count": 2}}],
        "readouts_us": [100], "fit": {"components": 2, "to_us": 2000, "together": true},
        "reconnect_s": 90})");
    ASSERT_EQ(reading.error, "");
    const Resolution resolution = ResolvePlan(reading.plan, DefaultSettings(), RunOptions{});
    ASSERT_EQ(resolution.error, "");
    // The record keeps the plan as it was run, not as it was typed, so that it can be resolved
    // again without the base settings of that time.
    const SeriesPlan asRun = PlanAsRun(reading.plan, resolution.series);
    const std::string text = SeriesRecordText(asRun, resolution.series);

    const SeriesRecord record = ReadSeriesRecord(text);
    ASSERT_EQ(record.error, "");
    EXPECT_EQ(record.series.steps, resolution.series.steps);
    EXPECT_EQ(record.series.options.mode, ModeBackground);
    // The fit is optional and is dereferenced in the next check, so its absence must end the test.
    ASSERT_TRUE(record.plan.fit);
    EXPECT_TRUE(record.plan.fit->together);
    EXPECT_EQ(record.series.reconnectS, 90);
    // Writing what was read gives the same text again, character for character. This also covers
    // fields that the checks above do not name.
    EXPECT_EQ(SeriesRecordText(record.plan, record.series), text);
    // Left out, the series waits ten minutes for a lost instrument.
    EXPECT_EQ(Resolve(R"({"name": "a", "steps": [{}]})").series.reconnectS, 600);

    // The edit keeps the text valid JSON, so only the comparison of the steps with the plan can
    // refuse it.
    std::string edited = text;
    const std::string amplitude = "\"m_nActinicAmplitude\": 500";
    // The search runs from the end to change a resolved step and not the plan. It relies on the
    // 500 of DefaultSettings and on the single space after the colon; if the text is not found,
    // replace throws std::out_of_range and the test fails.
    edited.replace(edited.rfind(amplitude), amplitude.size(), "\"m_nActinicAmplitude\": 400");
    EXPECT_EQ(ReadSeriesRecord(edited).error, "its steps are not those of its plan.");
}

// A repeat with an "until" resolves to as many steps as it may need at most, each of them marked.
// The test follows it through the plan's text, the folder's record and the rows of the series
// window, none of which may lose the target.
TEST(SeriesPlanTest, ARepeatUntilPreciseMakesItsMostRunsAndReadsBack) {
    const std::string plan = R"({"name": "dark", "steps": [{"label": "dark", "repeat":
        {"every_s": 60, "until": {"figure": "tau1", "components": 2, "relative_se": 0.02,
                                  "max_repeats": 30}}}, {"label": "after"}]})";
    const PlanReading reading = ReadSeriesPlan(plan);
    ASSERT_EQ(reading.error, "");
    ASSERT_TRUE(reading.plan.steps[0].until);
    // The name "tau1" is split into the kind of figure and the number 1; the 2 after it is the
    // number of components in the fit.
    EXPECT_EQ(reading.plan.steps[0].until->target,
              (PrecisionTarget{PreciseFigure::Tau, 1, 2, 0, 0.02}));
    const Resolution resolution = ResolvePlan(reading.plan, DefaultSettings(), RunOptions{});
    ASSERT_EQ(resolution.error, "");
    // At most 30 repeats and the step named "after" make 31.
    ASSERT_EQ(resolution.series.steps.size(), 31u);
    // Indices count from 0 and labels from 1, so steps[2] is repeat 3.
    EXPECT_EQ(resolution.series.steps[2].label, "dark (repeat 3 of at most 30)");
    EXPECT_TRUE(resolution.series.HasUntil());
    // The range is half open: the repeat covers steps 0 to 29, and any index inside it gives {0,
    // 30}. A step outside a repeat, such as 30, is a range of its own, {30, 31}.
    EXPECT_EQ(resolution.series.RepeatOf(4), (std::pair<std::size_t, std::size_t>{0, 30}));
    EXPECT_EQ(resolution.series.RepeatOf(30), (std::pair<std::size_t, std::size_t>{30, 31}));
    EXPECT_FALSE(resolution.series.steps[30].until);
    // The plan as written again, and in the folder's record.
    EXPECT_EQ(ReadSeriesPlan(SeriesPlanText(reading.plan)).plan.steps[0].until,
              reading.plan.steps[0].until);
    const std::string text =
        SeriesRecordText(PlanAsRun(reading.plan, resolution.series), resolution.series);
    const SeriesRecord record = ReadSeriesRecord(text);
    ASSERT_EQ(record.error, "");
    EXPECT_EQ(record.series.steps, resolution.series.steps);
    // The series window's rows keep it, their count its most runs.
    PlanRow row = PlanRowOfStep(reading.plan.steps[0]);
    EXPECT_EQ(row.count, "30");
    // The count cell of such a row stands for the most runs. Changing it to 12 must change only
    // maxRepeats and leave the target as it was, although the row has no cell checked here for it.
    row.count = "12";
    const StepOfRow step = PlanStepOfRow(row, 1);
    ASSERT_EQ(step.error, "");
    ASSERT_TRUE(step.step.until);
    EXPECT_EQ(step.step.until->maxRepeats, 12);
    EXPECT_EQ(step.step.until->target, reading.plan.steps[0].until->target);
}

TEST(SeriesSummaryTest, ARepeatUntilPreciseHasItsFigureAndTheRunThatReachedIt) {
    const Resolution resolution = Resolve(R"({"name": "s", "steps": [{"repeat":
        {"every_s": 5, "until": {"figure": "beta", "relative_se": 0.01, "max_repeats": 3}}}]})");
    ASSERT_EQ(resolution.error, "");
    // The plan allows three runs, but only two rows are given, as when the second run reached the
    // target and the third was not made.
    std::vector<SummaryRow> rows(2);
    rows[0].index = 0;
    // Whether the target is reached is set by hand here, not worked out by SummaryText. The
    // numbers agree with it: 0.02 / 0.7 is about 0.029 and misses the 0.01 asked for, while 0.005
    // / 0.71 is about 0.007 and meets it.
    rows[0].until = UntilReading{FigureValue{0.7, 0.02}, "", false};
    rows[1].index = 1;
    rows[1].until = UntilReading{FigureValue{0.71, 0.005}, "", true};
    const std::string text = SummaryText(resolution.series, rows);
    EXPECT_NE(text.find(",until_value,until_value_se,until_reached,until_note,note\n"),
              std::string::npos)
        << text;
    // After "yes" come two empty fields, until_note and note.
    EXPECT_NE(text.find(",0.71,0.005,yes,,\n"), std::string::npos) << text;
    // The facts are keyed by the step number in the file, which counts from 1, so rows[1] is found
    // under 2.
    const std::map<int, SummaryFacts> facts = ReadSummaryFacts(text);
    ASSERT_EQ(facts.size(), 2u);
    // Must hold before the optional is dereferenced below; at() would throw if the step were
    // missing altogether.
    ASSERT_TRUE(facts.at(2).until);
    EXPECT_TRUE(facts.at(2).until->reached);
    EXPECT_EQ(facts.at(2).until->figure->value, 0.71);
    EXPECT_FALSE(facts.at(1).until->reached);
}

TEST(SeriesSummaryTest, ReadoutsInterpolateInLogTimeBetweenThePoints) {
    CWQDDoc doc;
    // Only this many entries of the arrays count as measured, so it has to agree with the three
    // values copied in below.
    doc.m_nPoints = 3;
    const double times[] = {10, 100, 1000};
    const double values[] = {1, 2, 4};
    std::copy(std::begin(times), std::end(times), doc.m_dTime);
    std::copy(std::begin(values), std::end(values), doc.m_dAverage);
    // The square root of 10 * 100, about 31.6, lies halfway between the two points in log time and
    // gives 1.5. Linear time would give about 1.24, so the check tells the two apart.
    EXPECT_DOUBLE_EQ(*RunningAverageAt(doc, std::sqrt(10.0 * 100.0)), 1.5);
    EXPECT_DOUBLE_EQ(*RunningAverageAt(doc, 100), 2.0);
    EXPECT_DOUBLE_EQ(*RunningAverageAt(doc, 1000), 4.0);
    // Outside the measured times there is no value: nothing is extrapolated, and the nearest point
    // is not used in its place.
    EXPECT_FALSE(RunningAverageAt(doc, 9.9));
    EXPECT_FALSE(RunningAverageAt(doc, 1001));
    // A scope axis starts at 0: linear time there.
    doc.m_dTime[0] = 0;
    // The logarithm of 0 does not exist. At 50, halfway from 0 to 100 in linear time, the value
    // lies halfway between 1 and 2.
    EXPECT_DOUBLE_EQ(*RunningAverageAt(doc, 50), 1.5);
}

TEST(SeriesSummaryTest, LinesQuoteTheirTextAndKeepWhatOnlyTheSummaryKnows) {
    // The label holds both a comma and quotes, so its field must be quoted as a whole and the
    // inner quotes doubled.
    const Resolution resolution = Resolve(R"({"name": "s", "readouts_us": [100],
        "fit": {"components": 1}, "steps": [{"label": "dark, \"long\""}]})");
    ASSERT_EQ(resolution.error, "");
    SummaryRow row;
    row.startUtc = "2026-05-01T10:41:07Z";
    row.note = LateStartNote(12);
    // None of the one planned average was done, which makes the status "partial".
    row.readings.averagesDone = 0;
    // A readout without a value becomes an empty field, so it cannot be taken for a measured 0.
    row.readings.readouts = {std::nullopt};
    // A fit that failed leaves its eight figures empty and puts its reason in fit_note. The
    // columns stay, so every line has as many fields as the header.
    row.readings.fit = ExpFitOutcome{{}, "Too few points."};
    const std::string text = SummaryText(resolution.series, {row});
    EXPECT_EQ(text,
              "step,label,file,start_utc,status,averages_done,averages_planned,signal_min,"
              "signal_max,background_min,background_max,readout_100_us,c,c_se,A1,A1_se,tau1_us,"
              "tau1_us_se,rms,r_squared,fit_note,note\n"
              "1,\"dark, \"\"long\"\"\",s-001.wqd,2026-05-01T10:41:07Z,partial,0,1,0,0,0,0,,,,,,,,,"
              ",Too few points.,started 12 s late: the run before took longer than every_s\n");
    // The start time and the note cannot be worked out again from the step's settings, so they
    // have to survive the reading of the file.
    const std::map<int, SummaryFacts> facts = ReadSummaryFacts(text);
    ASSERT_EQ(facts.count(1), 1u);
    EXPECT_EQ(facts.at(1).startUtc, row.startUtc);
    EXPECT_EQ(facts.at(1).note, row.note);
}

TEST(SeriesEstimateTest, StatesStepsAveragesAndDuration) {
    // Ten averages 20 s apart: some three minutes a step.
    const Resolution ladder = Resolve(R"({"name": "a",
        "settings": {"m_nAverages": 10, "m_nRepetition": 20},
        "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 10, "to": 1000,
                              "count": 12}}]})");
    ASSERT_EQ(ladder.error, "");
    // Ten averages have nine intervals of 20 s between them, so a step takes 180 s and twelve
    // steps take 36 minutes.
    EXPECT_EQ(PlanStatement(ladder.series), "12 steps, 120 averages, about 36 min");
    // A repeat's interval decides: eleven intervals of five minutes and a run.
    const Resolution repeat = Resolve(
        R"({"name": "a", "steps": [{"wait_s": 60, "repeat": {"count": 12, "every_s": 300}}]})");
    ASSERT_EQ(repeat.error, "");
    // The wait of 60 s comes once and not with each repeat: 60 + 11 * 300 = 3360 s, which is 56
    // minutes, and the last run adds too little to show.
    EXPECT_EQ(PlanStatement(repeat.series), "12 steps, 12 averages, about 56 min");
    EXPECT_EQ(DurationText(40), "about 40 s");
    // The argument is in seconds: 7500 is 7200 + 300, two hours and five minutes.
    EXPECT_EQ(DurationText(7500), "about 2 h 5 min");
}

}  // namespace
