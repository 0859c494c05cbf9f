// "Calibrate offset" against the strict simulated instrument.

#include <gmock/gmock.h>

#include "tests/view/view_fixture.h"
#include "view/form_ids.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Triggers the offset calibration through the view's command handler and checks what it stores in
// the document, what it sends to the simulated instrument and which messages it shows. Each test
// attaches an instrument, usually with chosen read-out words, before it calls Calibrate, which
// returns only after waiting for the run, so the results can be read straight away.
class CalibrateTest : public ViewTest {
protected:
    void Calibrate() {
        view.OnCmdMsg(ID_CALIBRATE_OFFSET, nullptr);
        view.WaitForRun();
    }
};

TEST_F(CalibrateTest, StoresTheMeanLevelWithoutFlashesAndKeepsTheScale) {
    SimReadout words{};
    // With every word at 32768 the mean is 0.5 however many samples are taken. The scale of 2.5
    // and old offset of 0.3 must not enter into it.
    words.fill(32768);
    doc.m_dScale = 2.5;
    doc.m_dOffset = 0.3;
    Attach().SetReadoutWords(words);
    // Counted beforehand because only a repaint caused by the calibration matters.
    const int invalidated = window.InvalidateCount();
    Calibrate();

    EXPECT_THAT(MessageTexts(), IsEmpty());
    EXPECT_DOUBLE_EQ(doc.m_dOffset, 0.5);
    EXPECT_EQ(doc.m_dScale, 2.5);
    // The form keeps its probe amplitude although the sequence is sent with 0.
    EXPECT_EQ(view.m_nProbeAmplitude, 100);
    const SimSequence& sent = Instrument().Sequence();
    EXPECT_EQ(sent.parameterWords[0], 0);  // no actinic flash
    EXPECT_EQ(sent.parameterWords[1], 0);  // no probing flash
    EXPECT_EQ(Instrument().ReadoutCount(), 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(window.InvalidateCount(), invalidated);
    EXPECT_FALSE(bridge->backend.IsOpen());
}

TEST_F(CalibrateTest, SameSamplesGiveTheSameOffsetInEveryModeAndZeroAfterwards) {
    SimReadout words{};
    for (int k = 0; k < kReadoutWords; ++k) {
        // A rising ramp makes the number of samples matter: the first 10 words average 20166.5,
        // the first 11 would give 20185.
        words[k] = static_cast<std::uint16_t>(20000 + 37 * k);
    }
    double mean = 0.0;
    for (int k = 0; k < 10; ++k) {
        mean += Converted(words[k]) / 10;  // the first m_nPulses samples only
    }
    // The document is kept across the modes, so from the second pass on an offset is already
    // stored; an equal result shows that it is replaced, not added to.
    for (int mode : {ModeNormal, ModeScopePreamp, ModeScopeIntegrator}) {
        view.m_nMode = mode;
        Attach().SetReadoutWords(words);
        Calibrate();
        EXPECT_NEAR(doc.m_dOffset, mean, 1e-15) << "mode " << mode;
    }

    // A later sequence that reads the calibration's level everywhere gives 0.
    words.fill(31000);
    // The loop leaves the view in its last scope mode.
    view.m_nMode = ModeNormal;
    Attach().SetReadoutWords(words);
    Calibrate();
    Attach().SetReadoutWords(words);
    Start();
    EXPECT_DOUBLE_EQ(doc.m_dCurve[0][3], 0.0);
    EXPECT_DOUBLE_EQ(doc.m_dSignalMax, 0.0);
}

TEST_F(CalibrateTest, NoInstrumentLeavesTheCoefficients) {
    doc.m_dScale = 3.0;
    doc.m_dOffset = 0.1;
    Attach({.vanishAfter = 0});
    Calibrate();
    EXPECT_THAT(MessageTexts(),
                ElementsAre("Can't connect to device\nThe simulated instrument is gone."));
    EXPECT_EQ(doc.m_dScale, 3.0);
    EXPECT_EQ(doc.m_dOffset, 0.1);
}

TEST_F(CalibrateTest, RefusesFormValuesThatFailedValidation) {
    // Start keeps the value that failed in its field; the calibration uses the
    // fields as they stand and must not run a sequence of 1000 pulses.
    Attach();
    Type(IDC_PULSES, 1000);
    Start();
    Calibrate();
    // One message comes from Start and one from Calibrate, which checks the fields again itself.
    EXPECT_THAT(MessageTexts(), ElementsAre("Please enter an integer between 2 and 250.",
                                            "Please enter an integer between 2 and 250."));
    EXPECT_EQ(window.FocusedId(), IDC_PULSES);
    EXPECT_THAT(Instrument().Received(), IsEmpty());
    EXPECT_EQ(doc.m_dOffset, 0.0);
}

}  // namespace
