// The plan's steps as the series window's table rows: a step becomes its
// cells and reads back as the same step, and a cell that does not read is
// named with its row and column in the form's own words.

#include <gtest/gtest.h>

#include "framework/ddx.h"
#include "series/plan_rows.h"

namespace {

// Each step goes through the full circle: step to row, row to cells, cells to row, row to step.
// The three steps cover a plain run with settings, a ladder and a repeat.
TEST(PlanRowsTest, AStepsCellsReadBackAsTheSameStep) {
    PlanStep run;
    run.label = "dark";
    run.waitS = 300;
    run.settings = {{"m_nAverages", 4}, {"m_dScale", 1.5}};
    PlanStep ladder;
    ladder.ladder = LadderPlan{"m_nActinicAmplitude", 20, 1250, 8, LadderSpacing::Log};
    PlanStep repeat;
    repeat.repeat = RepeatPlan{12, 300};
    for (const PlanStep& step : {run, ladder, repeat}) {
        const PlanRow row = PlanRowOfCells(PlanRowCells(PlanRowOfStep(step)));
        const StepOfRow read = PlanStepOfRow(row, 1);
        // Stops the test here, because the fields of a step that did not read say nothing.
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(read.step.label, step.label);
        EXPECT_EQ(read.step.waitS, step.waitS);
        EXPECT_EQ(read.step.settings, step.settings);
        // The branch below looks only at the original step, so this must stop the test before an
        // empty ladder of the read step is dereferenced.
        ASSERT_EQ(read.step.ladder.has_value(), step.ladder.has_value());
        if (step.ladder) {
            EXPECT_EQ(read.step.ladder->field, step.ladder->field);
            EXPECT_EQ(read.step.ladder->from, step.ladder->from);
            EXPECT_EQ(read.step.ladder->to, step.ladder->to);
            EXPECT_EQ(read.step.ladder->count, step.ladder->count);
            EXPECT_EQ(read.step.ladder->spacing, step.ladder->spacing);
        }
        ASSERT_EQ(read.step.repeat.has_value(), step.repeat.has_value());
        if (step.repeat) {
            EXPECT_EQ(read.step.repeat->count, step.repeat->count);
            EXPECT_EQ(read.step.repeat->everyS, step.repeat->everyS);
        }
    }
    // By the fields' labels; read back by them, by the record's names or
    // in another case, the settings keep the record's names.
    EXPECT_EQ(PlanRowCells(PlanRowOfStep(run))[2], "Averages=4, Scale=1.5");
    // Commas and semicolons both separate pairs, and spaces around the equals sign are dropped.
    for (const char* text :
         {"Averages=4, Scale=1.5", "m_nAverages=4, m_dScale=1.5", "averages = 4; SCALE=1.5"}) {
        const SettingsReading read = ReadSettingsText(text);
        EXPECT_EQ(read.error, "") << text;
        EXPECT_EQ(read.settings, run.settings) << text;
    }
    // A label may itself hold spaces and a unit in brackets; the name is what stands before the
    // equals sign.
    EXPECT_EQ(ReadSettingsText("Period [s]=10, Actinic amplitude=250").settings,
              (nlohmann::ordered_json{{"m_nRepetition", 10}, {"m_nActinicAmplitude", 250}}));
}

TEST(PlanRowsTest, ACellThatDoesNotReadIsNamedByRowAndColumn) {
    struct Case {
        const char* name;
        PlanRow row;
        std::string error;
    };
    // Both start as new rows of their kind, so the one cell a case spoils is the one the message
    // has to name.
    PlanRow ladder = NewPlanRow(PlanRowKind::Ladder);
    PlanRow repeat = NewPlanRow(PlanRowKind::Repeat);
    // The row comes in by value, so ladder and repeat stay unspoiled for the next case. The member
    // pointer selects the cell to overwrite.
    auto with = [](PlanRow row, std::string PlanRow::*cell, const char* text) {
        row.*cell = text;
        return row;
    };
    const Case cases[] = {
        {"a pair without =", with({}, &PlanRow::settings, "Averages4"),
         "Row 3 (Settings): \"Averages4\": write field=value."},
        {"an unknown setting", with({}, &PlanRow::settings, "Averagez=4"),
         "Row 3 (Settings): \"Averagez\" is not a setting."},
        {"a value that is no number", with({}, &PlanRow::settings, "Averages=four"),
         std::string("Row 3 (Settings): Averages: ") + kMsgEnterNumber},
        {"a wait that is no number", with({}, &PlanRow::waitS, "5 min"),
         std::string("Row 3 (Wait [s]): ") + kMsgEnterNumber},
        {"a ladder's end", with(ladder, &PlanRow::to, ""),
         std::string("Row 3 (To): ") + kMsgEnterNumber},
        {"a ladder's count that is not whole", with(ladder, &PlanRow::count, "2.5"),
         std::string("Row 3 (Count): ") + kMsgEnterInteger},
        {"a repeat's interval", with(repeat, &PlanRow::everyS, "1,5"),
         std::string("Row 3 (Every [s]): ") + kMsgEnterNumber},
    };
    for (const Case& c : cases) {
        // The 3 is the row number to report, and it appears unchanged in every expected message.
        EXPECT_EQ(PlanStepOfRow(c.row, 3).error, c.error) << c.name;
    }
}

// The result is optional: an empty text reads as an empty list, which is not the same as a text
// that does not read.
TEST(PlanRowsTest, TimesReadAsNumbersInTheCLocaleOrNotAtAll) {
    EXPECT_EQ(ReadTimesText("100, 1000;10000"), (std::vector<double>{100, 1000, 10000}));
    EXPECT_EQ(ReadTimesText(""), std::vector<double>{});
    // TimesText must write 1e6 in a form that the reader takes back without loss.
    EXPECT_EQ(ReadTimesText(TimesText({0.5, 1e6})), (std::vector<double>{0.5, 1e6}));
    // A unit after the number, a value beyond the range of a double, a value that is not a number,
    // and an empty item between two commas. One bad item refuses the whole list.
    for (const char* text : {"100 us", "1e999", "nan", "1,,2"}) {
        EXPECT_FALSE(ReadTimesText(text)) << text;
    }
}

}  // namespace
