/*
 * Runs the calibration, sample rate and timing dialogs without a screen and checks what passes
 * between their public members and their controls. A test sets the members, queues a script on the
 * headless host and calls DoModal, during which the script reads, types and clicks in the dialog's
 * window. The script has to be queued before DoModal and has to end the dialog with OK or Cancel.
 * After OK, the members hold what the controls showed; error messages are collected by the host.
 */
#include <gtest/gtest.h>

#include "app/resources/resource_ids.h"
#include "dialogs/calibration_dlg.h"
#include "dialogs/freq_dlg.h"
#include "dialogs/timing_dlg.h"
#include "framework/headless/headless_host.h"
#include "tests/support/scoped_dialog_templates.h"

namespace {

class DialogsTest : public ::testing::Test {
protected:
    ScopedDialogTemplates templates;
    HeadlessHost host;
};

TEST_F(DialogsTest, CalibrationShowsShortestNumbersAndTakesAnyNumber) {
    CCalibrationDlg dlg;
    dlg.m_dScale = 0.1;
    dlg.m_dOffset = 1.0 / 3.0;
    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) {
        EXPECT_EQ(w.GetItemText(IDC_SCALE), "0.1");
        // One third is cut to 15 significant digits, and 0.1 shows no trailing digits from its
        // binary form.
        EXPECT_EQ(w.GetItemText(IDC_OFFSET), "0.333333333333333");
        w.Type(IDC_SCALE, "-2");
        w.Type(IDC_OFFSET, "0");
        w.Click(IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_dScale, -2.0);
    EXPECT_EQ(dlg.m_dOffset, 0.0);
}

TEST_F(DialogsTest, OkStaysOpenOnTextThatIsNoNumber) {
    CCalibrationDlg dlg;
    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) {
        w.Type(IDC_OFFSET, "zero");
        w.Click(IDOK);
        // A failed conversion keeps the dialog open and selects the bad text for retyping. The
        // script then has to cancel, which does not check the text again, so one message is all
        // that is counted.
        EXPECT_FALSE(w.HasEnded());
        EXPECT_EQ(w.FocusedId(), IDC_OFFSET);
        EXPECT_TRUE(w.IsTextSelected());
        w.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Please enter a number.");
}

TEST_F(DialogsTest, FreqDialogSelectsTheRateItem) {
    CFreqDlg dlg;
    dlg.m_nRateIndex = 2;
    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) {
        EXPECT_EQ(w.GetCurSel(IDC_SAMPLE_RATE), 2);
        // Items count from 0, so index 2 is the third; 200 kHz means one sample every 5 us.
        EXPECT_EQ(w.GetControl(IDC_SAMPLE_RATE).items[2], "200kHz (5us)");
        w.Select(IDC_SAMPLE_RATE, 3);
        w.Click(IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nRateIndex, 3);
}

TEST_F(DialogsTest, TimingCheckBoxEnablesTheAdcTimeEdit) {
    CTimingDlg dlg;
    dlg.m_bAdcSampleLock = 1;
    dlg.m_dAdcTime = 5.0;
    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) {
        // The lock starts at 1, which disables the edit. The three clicks take it to 0, 1 and 0,
        // so the edit ends up enabled and the lock is stored as 0.
        EXPECT_FALSE(w.IsItemEnabled(IDC_ADC_TIME));
        w.Click(IDC_LOCKED_TO_END_OF_PULSE);
        EXPECT_TRUE(w.IsItemEnabled(IDC_ADC_TIME));
        w.Click(IDC_LOCKED_TO_END_OF_PULSE);
        EXPECT_FALSE(w.IsItemEnabled(IDC_ADC_TIME));
        w.Click(IDC_LOCKED_TO_END_OF_PULSE);
        w.Type(IDC_ADC_TIME, "7.5");
        w.Click(IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_bAdcSampleLock, 0);
    EXPECT_EQ(dlg.m_dAdcTime, 7.5);
}

TEST_F(DialogsTest, TimingCheckBoxClickWithBadTimeKeepsEnableState) {
    CTimingDlg dlg;  // unlocked: edit enabled
    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) {
        w.Type(IDC_ADC_TIME, "soon");
        w.Click(IDC_LOCKED_TO_END_OF_PULSE);
        // The click converts the typed time first. "soon" fails there, so the edit keeps the state
        // it had.
        EXPECT_TRUE(w.IsItemEnabled(IDC_ADC_TIME));
        w.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(host.Messages().at(0).text, "Please enter a number.");
}

TEST_F(DialogsTest, GainOutsideTheListSelectsNothingAndReadsBackMinusOne) {
    CTimingDlg dlg;
    dlg.m_nIntegrationGain = 4;
    dlg.m_nPreampGain = 1;
    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) {
        // Index 4 lies outside the list, so nothing is selected. OK then stores the -1 of the
        // empty selection, and the 4 is lost.
        EXPECT_EQ(w.GetCurSel(IDC_INTEGRATION_GAIN), -1);
        EXPECT_EQ(w.GetCurSel(IDC_PREAMP_GAIN), 1);
        w.Click(IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nIntegrationGain, -1);
    EXPECT_EQ(dlg.m_nPreampGain, 1);
}

}  // namespace
