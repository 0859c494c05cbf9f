/*
 * Checks the path of a command: a view tries its own handlers, then those of its document, and
 * OnCmdMsg returns false when neither knows the number. With a null second argument the command
 * runs; with a CCmdUI only its state is asked for. The test classes register lambdas and count or
 * store what ran, so the tests can see who answered.
 */
#include <gtest/gtest.h>

#include "framework/cmdtarget.h"
#include "framework/document.h"
#include "framework/view.h"

namespace {

class TestDocument : public CDocument {
public:
    TestDocument() {
        MapCommand(200, [this] { ++documentCommands; });
        MapUpdate(201, [this](CCmdUI* ui) { ui->Enable(hasData); });
    }
    int documentCommands = 0;
    bool hasData = false;
};

class TestView : public CView {
public:
    TestView() {
        MapCommand(100, [this] { mode = 0; });
        MapUpdate(100, [this](CCmdUI* ui) { ui->SetCheck(mode == 0); });
        MapCommand(101, [this] { mode = 1; });
    }
    void OnDraw(CDC*) override {}
    int mode = 0;
};

TEST(CommandRouting, ViewThenDocumentThenNobody) {
    TestDocument doc;
    TestView view;
    doc.AddView(&view);

    EXPECT_TRUE(view.OnCmdMsg(101, nullptr));
    EXPECT_EQ(view.mode, 1);
    EXPECT_TRUE(view.OnCmdMsg(200, nullptr));
    EXPECT_EQ(doc.documentCommands, 1);
    EXPECT_FALSE(view.OnCmdMsg(300, nullptr));

    CCmdUI checked(100);
    // Mode is 1 after command 101, so the update handler clears the check; the command handler
    // must not run here.
    EXPECT_TRUE(view.OnCmdMsg(100, &checked));
    EXPECT_EQ(checked.m_nCheck, 0);
    EXPECT_TRUE(checked.m_bEnabled);

    CCmdUI handlerOnly(101);  // a handler without update handler: enabled
    EXPECT_TRUE(view.OnCmdMsg(101, &handlerOnly));
    EXPECT_TRUE(handlerOnly.m_bEnabled);

    CCmdUI disabled(201);
    EXPECT_TRUE(view.OnCmdMsg(201, &disabled));
    EXPECT_FALSE(disabled.m_bEnabled);

    CCmdUI nobody(300);
    EXPECT_FALSE(view.OnCmdMsg(300, &nobody));
    EXPECT_FALSE(nobody.m_bEnabled);
}

TEST(CommandRouting, ViewOutlivingItsDocumentRoutesNoFurther) {
    TestView view;
    {
        TestDocument doc;
        doc.AddView(&view);
    }
    // The document went first, and its end has to clear the pointer in the view, or routing would
    // follow a dangling one.
    EXPECT_EQ(view.GetDocument(), nullptr);
    EXPECT_FALSE(view.OnCmdMsg(200, nullptr));
}

}  // namespace
