// The measurement form: filling from the document, the exchange with its
// limits and messages, and Load settings' refresh.

#include <gmock/gmock.h>

#include "record/settings_form.h"
#include "tests/view/view_fixture.h"

namespace {

using ::testing::ElementsAre;

using FormTest = ViewTest;

TEST_F(FormTest, InitialUpdateShowsTheDocumentsValuesAndFitsTheFrame) {
    const std::pair<int, const char*> shown[] = {{IDC_ACTINIC_AMPLITUDE, "500"},
                                                 {IDC_ACTINIC_DURATION, "100"},
                                                 {IDC_PROBE_AMPLITUDE, "100"},
                                                 {IDC_PROBE_DURATION, "10"},
                                                 {IDC_PULSES, "10"},
                                                 {IDC_SEPARATION_MIN, "10"},
                                                 {IDC_SEPARATION_MAX, "1000"},
                                                 {IDC_AVERAGES, "1"},
                                                 {IDC_REPETITION, "1"}};
    for (const auto& [id, text] : shown) {
        EXPECT_EQ(window.GetControl(id).text, text) << id;
    }
    // The members are filled along with the controls, so the view can be used before the first
    // exchange.
    EXPECT_EQ(view.m_nSeparationMax, 1000);
    // The frame is fitted to the form once, not again for each control filled.
    EXPECT_EQ(window.ResizeToFitCount(), 1);
    // The options start as a new window's, whatever the document holds.
    EXPECT_EQ(view.m_nMode, ModeNormal);
    EXPECT_EQ(view.m_nDeviceRevision, -1);
}

TEST_F(FormTest, RangeMessageFocusesTheFirstControlOutside) {
    window.Type(IDC_ACTINIC_AMPLITUDE, "1251");
    EXPECT_FALSE(view.UpdateData(true));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Please enter an integer between 0 and 1250.");
    // The mask picks the icon out of the message type, so the buttons do not affect the
    // comparison.
    EXPECT_EQ(host.Messages()[0].type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(window.FocusedId(), IDC_ACTINIC_AMPLITUDE);
    // With the text selected, the next keystroke replaces the rejected number.
    EXPECT_TRUE(window.IsTextSelected());
    // The number is stored before its range is tested, so after a failed exchange a member may lie
    // outside its limits. Code that calls UpdateData must heed the result before using the
    // members.
    EXPECT_EQ(view.m_nActinicAmplitude, 1251);

    // The limits are inclusive: 1251 is refused, 1250 passes.
    window.Type(IDC_ACTINIC_AMPLITUDE, "1250");
    EXPECT_TRUE(view.UpdateData(true));
}

TEST_F(FormTest, EveryLimitIsTestedInTheExchangeOrder) {
    struct Limit {
        int id, minimum, maximum;
    };
    const Limit limits[] = {{IDC_ACTINIC_AMPLITUDE, 0, 1250},
                            {IDC_ACTINIC_DURATION, 1, 1000},
                            {IDC_PROBE_AMPLITUDE, 0, 1000},
                            {IDC_PROBE_DURATION, 1, 100},
                            {IDC_PULSES, 2, 250},
                            {IDC_SEPARATION_MIN, 3, 1000000},
                            {IDC_SEPARATION_MAX, 3, 10000000},
                            {IDC_AVERAGES, 1, 10},
                            {IDC_REPETITION, 1, 1000}};
    // Each control is tried one step outside and exactly on both limits; for the pulses that is 1
    // and 251, then 2 and 250.
    for (const Limit& limit : limits) {
        const std::string message = "Please enter an integer between " +
                                    std::to_string(limit.minimum) + " and " +
                                    std::to_string(limit.maximum) + ".";
        for (int value : {limit.minimum - 1, limit.maximum + 1}) {
            const std::string original = window.GetControl(limit.id).text;
            Type(limit.id, value);
            // The host keeps earlier messages, so the new one is counted from here.
            const std::size_t shown = host.Messages().size();
            EXPECT_FALSE(view.UpdateData(true)) << limit.id << " " << value;
            ASSERT_EQ(host.Messages().size(), shown + 1);
            EXPECT_EQ(host.Messages().back().text, message);
            EXPECT_EQ(window.FocusedId(), limit.id);
            // Putting the valid text back keeps this control from failing the exchanges that
            // follow.
            window.Type(limit.id, original);
        }
        Type(limit.id, limit.minimum);
        EXPECT_TRUE(view.UpdateData(true)) << limit.id;
        // The maximum stays in the control for the rest of the loop. The minimum separation thus
        // stands at 1000000 above a maximum of 1000 for a while, which works only because the two
        // are not compared with each other.
        Type(limit.id, limit.maximum);
        EXPECT_TRUE(view.UpdateData(true)) << limit.id;
    }
}

TEST_F(FormTest, OnlyTheFirstBadControlIsReportedAndEarlierFieldsKeepTheirValues) {
    window.Type(IDC_ACTINIC_AMPLITUDE, "700");
    window.Type(IDC_ACTINIC_DURATION, "12 us");  // read as 12
    window.Type(IDC_PROBE_AMPLITUDE, "lots");
    window.Type(IDC_REPETITION, "");
    window.Type(IDC_PULSES, "99");
    EXPECT_FALSE(view.UpdateData(true));
    // The empty repetition field is wrong as well, but the exchange stops at the first bad
    // control, so there is a single message.
    EXPECT_THAT(MessageTexts(), ElementsAre("Please enter an integer."));
    EXPECT_EQ(window.FocusedId(), IDC_PROBE_AMPLITUDE);
    EXPECT_EQ(view.m_nActinicAmplitude, 700);
    EXPECT_EQ(view.m_nActinicDuration, 12);
    // Text that is no number leaves the member as it was, unlike a number out of range, which is
    // stored.
    EXPECT_EQ(view.m_nProbeAmplitude, 100);
    EXPECT_EQ(view.m_nPulses, 10);  // later fields untouched
}

TEST_F(FormTest, MinimumAboveMaximumPasses) {
    // Both numbers lie within their own limits, and the exchange does not compare one with the
    // other.
    Type(IDC_SEPARATION_MIN, 5000);
    Type(IDC_SEPARATION_MAX, 100);
    EXPECT_TRUE(view.UpdateData(true));
}

TEST_F(FormTest, ValuesOutsideTheLimitsAreShownAndCaughtAtStart) {
    doc.m_nPulses = 1000;
    doc.m_nAverages = 0;
    // Filling the form neither clamps nor complains; the limits apply when the controls are read
    // back. The call goes through the ISettingsForm base of the view.
    static_cast<ISettingsForm&>(view).LoadFormFromDocument();
    EXPECT_EQ(window.GetControl(IDC_PULSES).text, "1000");
    EXPECT_EQ(window.GetControl(IDC_AVERAGES).text, "0");
    EXPECT_THAT(MessageTexts(), ::testing::IsEmpty());

    // With an instrument attached, a missing connection cannot be the cause of the message.
    Attach();
    Start();
    // Both 1000 pulses and 0 averages are out of range; the pulses come first in the exchange and
    // are the only ones reported.
    EXPECT_THAT(MessageTexts(), ElementsAre("Please enter an integer between 2 and 250."));
    EXPECT_EQ(window.FocusedId(), IDC_PULSES);
}

TEST_F(FormTest, SecondWindowShowsTheDocumentNotTheFirstWindowsTyping) {
    // Typed but never exchanged, so 42 exists only in the first window's control and the document
    // still holds 10.
    Type(IDC_PULSES, 42);
    // Set directly on the first view, to show that mode and rate belong to a view and do not pass
    // to another through the document.
    view.m_nMode = ModeScopePreamp;
    view.m_nRateIndex = 2;
    CWQDView second;
    HeadlessWindow secondWindow(second, FindDialogTemplate(IDD_WQD_FORM));
    // The view must belong to the document before OnInitialUpdate, which fills the form from it.
    doc.AddView(&second);
    second.OnInitialUpdate();
    EXPECT_EQ(secondWindow.GetControl(IDC_PULSES).text, "10");
    EXPECT_EQ(second.m_nMode, ModeNormal);
    EXPECT_EQ(second.m_nRateIndex, 0);
    EXPECT_EQ(second.GetDocument(), &doc);
}

}  // namespace
