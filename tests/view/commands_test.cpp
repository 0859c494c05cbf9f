// The view's mode, trigger and setup commands as the menus and the toolbar
// reach them: through command routing, with check marks from CCmdUI.

#include <gmock/gmock.h>

#include <map>

#include "app/resources/resource_ids.h"
#include "dialogs/freq_dlg.h"
#include "dialogs/timing_dlg.h"
#include "tests/view/view_fixture.h"
#include "view/form_ids.h"

namespace {

// Sends command ids through view.OnCmdMsg and reads back what they left in the view, the document
// and the simulated instrument. With a CCmdUI the call asks for a command's state, with null it
// carries the command out; Checks and Command wrap these two uses. The dialog tests queue a script
// on the host first, since the result is read as soon as the command returns. The trigger options
// stay in the view until a later Start puts them into the sequence sent.
constexpr UINT kCheckedCommands[] = {
    ID_MODE_NORMAL,  ID_MODE_BACKGROUND, ID_MODE_SCOPE_PREAMP, ID_MODE_SCOPE_INTEGRATOR,
    ID_PULSE_HEIGHT, ID_EXT_TRIGGER,     ID_TRIGGER_RISING,    ID_TRIGGER_FALLING};

class CommandsTest : public ViewTest {
protected:
    // Check mark of every checked command, after asserting it is enabled.
    std::map<UINT, int> Checks() {
        std::map<UINT, int> checks;
        for (UINT id : kCheckedCommands) {
            CCmdUI ui(id);
            EXPECT_TRUE(view.OnCmdMsg(id, &ui)) << id;
            EXPECT_TRUE(ui.m_bEnabled) << id;
            // Without this test a handler that never sets a mark could pass for one that reports
            // the command as unchecked.
            EXPECT_TRUE(ui.m_bCheckChanged) << id;
            checks[id] = ui.m_nCheck;
        }
        return checks;
    }
    // A true result only says that the id was handled; each test has to look at the effect itself.
    void Command(UINT id) { EXPECT_TRUE(view.OnCmdMsg(id, nullptr)) << id; }
};

TEST_F(CommandsTest, NewWindowChecksNormalModeAndRisingEdge) {
    const std::map<UINT, int> expected{{ID_MODE_NORMAL, 1},       {ID_MODE_BACKGROUND, 0},
                                       {ID_MODE_SCOPE_PREAMP, 0}, {ID_MODE_SCOPE_INTEGRATOR, 0},
                                       {ID_PULSE_HEIGHT, 0},      {ID_EXT_TRIGGER, 0},
                                       {ID_TRIGGER_RISING, 1},    {ID_TRIGGER_FALLING, 0}};
    // Comparing whole maps also catches a second mark in a group, such as background checked along
    // with normal.
    EXPECT_EQ(Checks(), expected);
}

TEST_F(CommandsTest, ModesFormAGroupOfOne) {
    // ID_MODE_NORMAL comes twice: choosing the mode already in force must keep it checked, where a
    // toggle would clear it. Each entry pairs with the one at the same index in values.
    const UINT modes[] = {ID_MODE_BACKGROUND, ID_MODE_SCOPE_PREAMP, ID_MODE_SCOPE_INTEGRATOR,
                          ID_MODE_NORMAL, ID_MODE_NORMAL};
    const int values[] = {ModeBackground, ModeScopePreamp, ModeScopeIntegrator, ModeNormal,
                          ModeNormal};
    for (int i = 0; i < 5; ++i) {
        Command(modes[i]);
        EXPECT_EQ(view.m_nMode, values[i]);
        auto checks = Checks();
        for (UINT mode :
             {ID_MODE_NORMAL, ID_MODE_BACKGROUND, ID_MODE_SCOPE_PREAMP, ID_MODE_SCOPE_INTEGRATOR}) {
            EXPECT_EQ(checks[mode], mode == modes[i] ? 1 : 0) << mode;
        }
    }
}

TEST_F(CommandsTest, TogglesAndEdgeGroupAreIndependent) {
    Command(ID_TRIGGER_FALLING);  // accepted with the external trigger off
    EXPECT_EQ(view.m_bFallingEdge, 1);
    auto checks = Checks();
    EXPECT_EQ(checks[ID_TRIGGER_FALLING], 1);
    EXPECT_EQ(checks[ID_TRIGGER_RISING], 0);
    EXPECT_EQ(checks[ID_EXT_TRIGGER], 0);

    Command(ID_EXT_TRIGGER);
    Command(ID_PULSE_HEIGHT);
    Command(ID_MODE_SCOPE_PREAMP);
    // One reading after three commands shows that none undid another: both toggles went from 0 to
    // 1 and the edge chosen earlier stayed.
    checks = Checks();
    EXPECT_EQ(checks[ID_EXT_TRIGGER], 1);
    EXPECT_EQ(checks[ID_PULSE_HEIGHT], 1);  // stays checked in a scope mode
    EXPECT_EQ(checks[ID_TRIGGER_FALLING], 1);

    Command(ID_TRIGGER_RISING);
    // Sent a second time, the two toggles go back to 0, whereas the edge command above selects one
    // of a pair.
    Command(ID_EXT_TRIGGER);
    Command(ID_PULSE_HEIGHT);
    checks = Checks();
    EXPECT_EQ(checks[ID_TRIGGER_RISING], 1);
    EXPECT_EQ(checks[ID_EXT_TRIGGER], 0);
    EXPECT_EQ(checks[ID_PULSE_HEIGHT], 0);
    EXPECT_EQ(view.m_bExtTrigger, 0);
    EXPECT_EQ(view.m_bPulseHeight, 0);
}

TEST_F(CommandsTest, OptionsChangeNothingElse) {
    Attach();
    // Counted after Attach, so that repaints requested during the setup do not matter.
    const int invalidated = window.InvalidateCount();
    for (UINT id : kCheckedCommands) {
        Command(id);
    }
    EXPECT_EQ(window.InvalidateCount(), invalidated);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(Instrument().Received().empty());
}

TEST_F(CommandsTest, TriggerOptionsReachTheNextSequence) {
    Attach();
    Command(ID_EXT_TRIGGER);
    Command(ID_TRIGGER_FALLING);
    Start();
    // The external trigger contributes 1 and the falling edge 2, so both together give 3.
    EXPECT_EQ(Instrument().Sequence().trigger, 3);
    Attach();
    // The view keeps its options across Attach: this second command switches the external trigger
    // off again, and the falling edge alone leaves 2.
    Command(ID_EXT_TRIGGER);
    Start();
    EXPECT_EQ(Instrument().Sequence().trigger, 2);
}

TEST_F(CommandsTest, SetupCommandsHaveHandlersButNoCheckMarks) {
    // A braced list in a range-for needs one element type, hence the cast on the control id.
    for (UINT id : {ID_SCOPE_SAMPLE_RATE, ID_TIMING_SETUP, ID_CALIBRATE_OFFSET, UINT(IDC_START)}) {
        CCmdUI ui(id);
        EXPECT_TRUE(view.OnCmdMsg(id, &ui)) << id;
        EXPECT_TRUE(ui.m_bEnabled);
        EXPECT_FALSE(ui.m_bCheckChanged);
    }
}

TEST_F(CommandsTest, TimingDialogEditsTheDocumentOnOkOnly) {
    doc.m_nIntegrationGain = 1;
    doc.m_dAdcTime = 2.5;
    doc.m_nPreampGain = 0;
    doc.m_bAdcSampleLock = false;
    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) {
        EXPECT_EQ(w.GetCurSel(IDC_INTEGRATION_GAIN), 1);
        EXPECT_EQ(w.GetItemText(IDC_ADC_TIME), "2.5");
        EXPECT_EQ(w.GetCheck(IDC_LOCKED_TO_END_OF_PULSE), 0);
        // Edits made before Cancel must be dropped: the document's gain stays 0 and its time 2.5.
        w.Select(IDC_PREAMP_GAIN, 1);
        w.Type(IDC_ADC_TIME, "7");
        w.Click(IDCANCEL);
    });
    Command(ID_TIMING_SETUP);
    EXPECT_EQ(doc.m_nPreampGain, 0);
    EXPECT_EQ(doc.m_dAdcTime, 2.5);

    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) {
        w.Select(IDC_INTEGRATION_GAIN, 0);
        w.Select(IDC_PREAMP_GAIN, 1);
        w.Type(IDC_ADC_TIME, "7");
        // One click is enough to lock, because the dialog opens again from the document, where the
        // lock is still off.
        w.Click(IDC_LOCKED_TO_END_OF_PULSE);
        w.Click(IDOK);
    });
    Command(ID_TIMING_SETUP);
    EXPECT_EQ(doc.m_nIntegrationGain, 0);
    EXPECT_EQ(doc.m_nPreampGain, 1);
    EXPECT_EQ(doc.m_dAdcTime, 7.0);
    EXPECT_TRUE(doc.m_bAdcSampleLock);
    // OK writes the fields without marking the document as modified.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_THAT(host.DialogsShown(), ::testing::ElementsAre(IDD_TIMING, IDD_TIMING));
}

TEST_F(CommandsTest, SampleRateBelongsToTheWindow) {
    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) {
        EXPECT_EQ(w.GetCurSel(IDC_SAMPLE_RATE), 0);
        // Index 3 is cancelled and must leave the view at 0; the second script picks 2 and
        // confirms it.
        w.Select(IDC_SAMPLE_RATE, 3);
        w.Click(IDCANCEL);
    });
    Command(ID_SCOPE_SAMPLE_RATE);
    EXPECT_EQ(view.m_nRateIndex, 0);

    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) {
        w.Select(IDC_SAMPLE_RATE, 2);
        w.Click(IDOK);
    });
    Command(ID_SCOPE_SAMPLE_RATE);
    EXPECT_EQ(view.m_nRateIndex, 2);
    EXPECT_FALSE(doc.IsModified());
}

}  // namespace
