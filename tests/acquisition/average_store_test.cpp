// An average of a run written into the record: the run's first replaces the
// data of the runs before, every curve row of them included; the later ones
// add to the running average.

#include <gtest/gtest.h>

#include <algorithm>

#include "acquisition/average_store.h"

namespace {

// Every column of the row and both signal values hold value, while the times run 10, 20, 30 and so
// on, so a test can tell a time's position from its number.
MeasuredAverage AverageOf(int index, double value) {
    MeasuredAverage average;
    average.index = index;
    average.row.fill(value);
    average.signal = {value, value};
    for (std::size_t i = 0; i < average.time.size(); ++i) {
        average.time[i] = 10.0 * static_cast<double>(i + 1);
    }
    return average;
}

// A record after an earlier run of ten averages of 7 over 5 points.
void FillWithEarlierRun(CWQDDoc& doc) {
    // Fills all rows, beyond the 5 points in use too, so that anything a new run leaves behind
    // shows up as a 7.
    for (auto& row : doc.m_dCurve) {
        std::fill(std::begin(row), std::end(row), 7.0);
    }
    std::fill(std::begin(doc.m_dAverage), std::end(doc.m_dAverage), 7.0);
    doc.m_nAveragesDone = kMaxCurves;
    doc.m_nPoints = 5;
    doc.m_nMode = ModeScopeIntegrator;
}

// Compares the whole row, not just the points kept. Exact equality works because the tests use
// small whole numbers.
bool RowIs(const CWQDDoc& doc, int k, double value) {
    return std::all_of(std::begin(doc.m_dCurve[k]), std::end(doc.m_dCurve[k]),
                       [value](double v) { return v == value; });
}

TEST(AverageStoreTest, FirstAverageReplacesTheEarlierRunAndTheNextAddToTheAverage) {
    CWQDDoc doc;
    FillWithEarlierRun(doc);
    RunPlan plan;
    plan.pulses = 3;
    // Fewer points than the earlier run's 5, so the check of m_nPoints shows that the count was
    // replaced.
    plan.points = 3;

    StoreAverageInRecord(doc, plan, AverageOf(0, 2.0));
    EXPECT_EQ(doc.m_nAveragesDone, 1);
    EXPECT_EQ(doc.m_nPoints, 3);
    EXPECT_EQ(doc.m_nMode, ModeNormal);
    EXPECT_TRUE(RowIs(doc, 0, 2.0));
    // Rows the new run has not reached must be cleared, not left at 7.
    for (int k = 1; k < kMaxCurves; ++k) {
        EXPECT_TRUE(RowIs(doc, k, 0.0)) << "row " << k;
    }
    EXPECT_TRUE(doc.IsModified());

    StoreAverageInRecord(doc, plan, AverageOf(1, 4.0));
    EXPECT_EQ(doc.m_nAveragesDone, 2);
    EXPECT_TRUE(RowIs(doc, 0, 2.0));
    EXPECT_TRUE(RowIs(doc, 1, 4.0));
    EXPECT_TRUE(RowIs(doc, 2, 0.0));
    // (2 + 4) / 2 = 3; the 7s of the earlier run no longer count.
    EXPECT_EQ(doc.m_dAverage[0], 3.0);
    EXPECT_EQ(doc.m_dAverage[2], 3.0);
    EXPECT_EQ(doc.m_dTime[1], 20.0);
    EXPECT_EQ(doc.m_dSignalMax, 4.0);
}

TEST(AverageStoreTest, RecordModeFollowsThePlan) {
    struct Case {
        bool background;
        ScopeChannel scope;
        int mode;
    };
    for (const Case& c : {Case{false, ScopeChannel::None, ModeNormal},
                          Case{true, ScopeChannel::None, ModeBackground},
                          Case{false, ScopeChannel::Preamp, ModeScopePreamp},
                          Case{false, ScopeChannel::Integrator, ModeScopeIntegrator}}) {
        CWQDDoc doc;
        // A value none of the cases expects, so a mode that was never written fails the check.
        doc.m_nMode = -1;
        RunPlan plan;
        plan.backgroundCompensation = c.background;
        plan.settings.scope = c.scope;
        plan.points = 250;
        StoreAverageInRecord(doc, plan, AverageOf(0, 1.0));
        EXPECT_EQ(doc.m_nMode, c.mode);
        EXPECT_EQ(doc.m_nPoints, 250);
    }
}

TEST(AverageStoreTest, AverageWithoutARowOfTheRecordLeavesItAlone) {
    // The nearest indices on either side of the valid rows, 0 to kMaxCurves - 1.
    for (int index : {-1, kMaxCurves}) {
        CWQDDoc doc;
        FillWithEarlierRun(doc);
        StoreAverageInRecord(doc, RunPlan{}, AverageOf(index, 1.0));
        EXPECT_EQ(doc.m_nAveragesDone, kMaxCurves) << index;
        EXPECT_TRUE(RowIs(doc, kMaxCurves - 1, 7.0)) << index;
        // The helper fills the fields directly, so a set flag could only come from the store.
        EXPECT_FALSE(doc.IsModified()) << index;
    }
}

}  // namespace
