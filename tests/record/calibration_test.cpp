// Set calibration coefficients: the dialog edits the document's scale and
// offset, and only OK takes them.

#include <gtest/gtest.h>

#include "framework/headless/headless_host.h"
#include "record/record_ids.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"
#include "tests/support/scoped_dialog_templates.h"

namespace {

using namespace recordtest;

// Runs the calibration command on a document through a scripted dialog and checks what OK and
// Cancel leave in its scale and offset. Run queues the script before it sends the command, because
// the dialog takes its input from there. The script notes the texts first shown, then types and
// clicks. The view probe counts the updates.
class Calibration : public ::testing::Test {
protected:
    Calibration() {
        doc.m_dScale = 2.0;
        doc.m_dOffset = 0.25;
        doc.AddView(&view);
    }
    // Members are destroyed in reverse order, the view before the document, so the document must
    // let go of the view here.
    ~Calibration() override { doc.RemoveView(&view); }
    // Runs the command; the dialog shows what it was given, the user types and ends it.
    void Run(const std::string& scale, const std::string& offset, int button) {
        host.QueueDialogScript([&, this](CDialog&, HeadlessWindow& window) {
            shownScale = window.GetControl(1012).text;
            shownOffset = window.GetControl(1013).text;
            window.Type(1012, scale);
            window.Type(1013, offset);
            window.Click(button);
        });
        doc.OnCmdMsg(ID_CALIBRATION_COEFFICIENTS, nullptr);
    }

    ScopedDialogTemplates templates;
    HeadlessHost host;
    CWQDDoc doc;
    FormViewProbe view;
    std::string shownScale;
    std::string shownOffset;
};

TEST_F(Calibration, OkTakesTheValuesRedrawsAndMarksModified) {
    Run("3.5", "-0.125", IDOK);
    EXPECT_EQ(host.DialogsShown(), std::vector<int>{130});
    EXPECT_EQ(shownScale, "2");
    EXPECT_EQ(shownOffset, "0.25");
    EXPECT_EQ(doc.m_dScale, 3.5);
    EXPECT_EQ(doc.m_dOffset, -0.125);
    EXPECT_EQ(view.updates, 1);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(Calibration, CancelChangesNothing) {
    // The typed values differ from the starting ones, so taking them by mistake would show.
    Run("3.5", "-0.125", IDCANCEL);
    EXPECT_EQ(doc.m_dScale, 2.0);
    EXPECT_EQ(doc.m_dOffset, 0.25);
    EXPECT_EQ(view.updates, 0);
    EXPECT_FALSE(doc.IsModified());
}

}  // namespace
