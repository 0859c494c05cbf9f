/*
 * Exercises the exchange between the fields of a dialog and its controls, in a headless window
 * instead of a real one. UpdateData(false) writes the fields out and UpdateData(true) reads them
 * back, both through the same DoDataExchange. Reading stops at the first step that fails; the host
 * records the message, and the window records focus and selection. The last test runs the same
 * exchange through DoModal, with scripts playing the user.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/ddx.h"
#include "framework/dialog.h"
#include "framework/dialog_template.h"
#include "framework/headless/headless_host.h"
#include "tests/support/scoped_dialog_templates.h"

namespace {

// A dialog with two integer edits (ranges 0..1250 and 1..10), a number edit, a
// list and a check box.
const std::vector<DialogTemplate> kTemplates = {
    {900,
     "Test",
     100,
     100,
     "MS Shell Dlg",
     8,
     false,
     {
         {ControlKind::Edit, 10, "", 0, 0, 10, 10},
         {ControlKind::Edit, 11, "", 0, 0, 10, 10},
         {ControlKind::Edit, 12, "", 0, 0, 10, 10},
         {ControlKind::DropDownList, 13, "", 0, 0, 10, 10, {"1x", "10x"}},
         {ControlKind::CheckBox, 14, "Lock", 0, 0, 10, 10},
         {ControlKind::DefPushButton, IDOK, "OK", 0, 0, 10, 10},
         {ControlKind::PushButton, IDCANCEL, "Cancel", 0, 0, 10, 10},
     }},
};

class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(900) {}
    // The order matters: each range check directly follows the read of its field, and a failure
    // skips all steps below it.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 10, amplitude);
        DDV_MinMaxInt(pDX, amplitude, 0, 1250);
        DDX_Text(pDX, 11, averages);
        DDV_MinMaxInt(pDX, averages, 1, 10);
        DDX_Text(pDX, 12, scale);
        DDX_CBIndex(pDX, 13, gain);
        DDX_Check(pDX, 14, lock);
    }
    int amplitude = 500;
    int averages = 1;
    double scale = 1.0;
    int gain = 0;
    int lock = 1;
};

class DdxTest : public ::testing::Test {
protected:
    // The templates are registered first and, as members are destroyed in reverse order, outlive
    // the host and the dialog.
    ScopedDialogTemplates templates{kTemplates};
    HeadlessHost host;
    TestDialog dialog;
};

TEST_F(DdxTest, WritesFieldsIntoControls) {
    dialog.scale = 1.0 / 3.0;
    dialog.gain = 5;  // not a valid position: no item selected
    HeadlessWindow window(dialog, FindDialogTemplate(900));
    dialog.UpdateData(false);
    EXPECT_EQ(window.GetItemText(10), "500");
    // Fifteen significant digits are shown, few enough that 0.1 below comes out as "0.1" and not
    // with a tail of rounding digits.
    EXPECT_EQ(window.GetItemText(12), "0.333333333333333");
    EXPECT_EQ(window.GetCurSel(13), -1);
    EXPECT_EQ(window.GetCheck(14), 1);
    dialog.scale = 0.1;
    dialog.UpdateData(false);
    EXPECT_EQ(window.GetItemText(12), "0.1");
}

TEST_F(DdxTest, ReadsIntegersAsPercentDDoes) {
    HeadlessWindow window(dialog, FindDialogTemplate(900));
    dialog.UpdateData(false);
    // Leading blanks and a sign are accepted and reading ends at the first character that is not a
    // digit, so "12abc" gives 12.
    const std::pair<const char*, int> cases[] = {
        {"12abc", 12}, {"  -0", 0}, {"+7", 7}, {"1250", 1250}};
    for (const auto& [text, expected] : cases) {
        window.Type(10, text);
        EXPECT_TRUE(dialog.UpdateData(true)) << text;
        EXPECT_EQ(dialog.amplitude, expected) << text;
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(DdxTest, FailedStepShowsMessageFocusesControlAndStops) {
    HeadlessWindow window(dialog, FindDialogTemplate(900));
    dialog.UpdateData(false);
    window.Type(10, "1251");
    // This edit is wrong too, but only one message may appear, since the exchange stops at the
    // first edit.
    window.Type(11, "x");
    window.Type(12, "2.5");
    EXPECT_FALSE(dialog.UpdateData(true));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Please enter an integer between 0 and 1250.");
    EXPECT_EQ(host.Messages()[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(window.FocusedId(), 10);
    EXPECT_TRUE(window.IsTextSelected());
    EXPECT_EQ(dialog.amplitude, 1251);  // the failed step keeps what it read
    EXPECT_EQ(dialog.scale, 1.0);       // later steps untouched

    // With the first edit put right, the exchange gets as far as the second and reports the "x"
    // there.
    window.Type(10, "1250");
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(host.Messages().back().text, "Please enter an integer.");
    EXPECT_EQ(window.FocusedId(), 11);
}

TEST_F(DdxTest, HugeIntegerIsReportedAsOutOfRange) {
    HeadlessWindow window(dialog, FindDialogTemplate(900));
    dialog.UpdateData(false);
    // Twenty digits do not fit into an int; the text must be reported as outside the range, not as
    // missing a number.
    window.Type(10, "99999999999999999999");
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(host.Messages().back().text, "Please enter an integer between 0 and 1250.");
}

TEST_F(DdxTest, NumberEditRejectsTextWithoutNumber) {
    HeadlessWindow window(dialog, FindDialogTemplate(900));
    dialog.UpdateData(false);
    // Reads -1.5e3, which is -1500, and ignores the rest.
    window.Type(12, " -1.5e3xyz");
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.scale, -1500.0);
    window.Type(12, "abc");
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(host.Messages().back().text, "Please enter a number.");
    EXPECT_EQ(host.Messages().back().type, MB_OK);
    EXPECT_EQ(window.FocusedId(), 12);
    // Unlike the range check, a failed read leaves the field at its former value.
    EXPECT_EQ(dialog.scale, -1500.0);
}

TEST_F(DdxTest, NumberEditTakesOnlyFiniteDecimalNumbers) {
    HeadlessWindow window(dialog, FindDialogTemplate(900));
    dialog.UpdateData(false);
    // An exponent without digits is dropped, so "1e" is 1 and "3e+" is 3. A number too small for a
    // double, such as 1e-999, becomes zero and is accepted.
    const std::pair<const char*, double> accepted[] = {
        {"2.5", 2.5},    {"+7", 7.0},     {".5", 0.5},     {"5.", 5.0},        {"1E2", 100.0},
        {"-2e-1", -0.2}, {"2.5 us", 2.5}, {"1e", 1.0},     {"3e+", 3.0},       {"0.1x", 0.1},
        {"1e-999", 0.0}, {"\t-0", -0.0},  {"00012", 12.0}, {"1.5E+3", 1500.0},
    };
    for (const auto& [text, expected] : accepted) {
        window.Type(12, text);
        EXPECT_TRUE(dialog.UpdateData(true)) << text;
        EXPECT_EQ(dialog.scale, expected) << text;
        // Zero and minus zero compare equal, so the sign is checked separately.
        EXPECT_EQ(std::signbit(dialog.scale), std::signbit(expected)) << text;
    }
    EXPECT_TRUE(host.Messages().empty());
    // Refused are words for infinity and not-a-number, hexadecimal forms, numbers too large for a
    // double, and texts without a digit where the number should start. Hexadecimal must not pass
    // as the 0 before the x, although "0.1x" passes as 0.1.
    for (const char* text : {"nan", "NaN", "inf", "-infinity", "INF", "0x1p4", "0X10", "-0x8",
                             "1e999", "-1e400", "", " ", ".", "-", "+-1", "e5", ".e1"}) {
        // Set anew each round, so that a value written by a refused text would show.
        dialog.scale = 42.0;
        window.Type(12, text);
        EXPECT_FALSE(dialog.UpdateData(true)) << text;
        EXPECT_EQ(host.Messages().back().text, "Please enter a number.") << text;
        EXPECT_EQ(dialog.scale, 42.0) << text;
    }
}

TEST_F(DdxTest, ModalDialogClosesWithOkOnlyWhenExchangeSucceeds) {
    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) {
        // Averages must be 1 to 10, so 0 makes the exchange fail and OK leaves the dialog open.
        w.Type(11, "0");
        w.Click(IDOK);
        EXPECT_FALSE(w.HasEnded());
        w.Type(11, "3");
        w.Select(13, 1);
        // The box starts checked because lock is 1, so one click clears it.
        w.Click(14);
        w.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.averages, 3);
    EXPECT_EQ(dialog.gain, 1);
    EXPECT_EQ(dialog.lock, 0);

    host.QueueDialogScript([](CDialog&, HeadlessWindow& w) { w.Click(IDCANCEL); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);  // no script: the user closed it
    EXPECT_EQ(host.DialogsShown(), (std::vector<int>{900, 900, 900}));
}

}  // namespace
