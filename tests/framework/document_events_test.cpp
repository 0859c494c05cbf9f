// A document tells those who listen of its saves and changes; the observer
// list behind it copes with subscriptions that end while it tells them, and
// with ones that outlive it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/document.h"
#include "framework/headless/headless_host.h"
#include "tests/support/temp_dir.h"

namespace {

struct Heard {
    DocumentEvent event;
    std::string path;  // the document's path when it was told
};

TEST(DocumentEvents, SavesAndChangesAreAnnouncedAsTheyHappen) {
    HeadlessHost host;
    TempDir dir;
    CDocument doc;
    std::vector<Heard> heard;
    const Subscription listening = doc.Listen([&](DocumentEvent event) {
        heard.push_back({event, doc.GetPathName()});
    });

    doc.SetModifiedFlag(true);
    doc.SetModifiedFlag(false);  // no change of contents
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].event, DocumentEvent::Changed);

    // Save As: announced once, with the new path already the document's.
    host.QueueFileDialogAnswer(dir / "first.wqd");
    ASSERT_TRUE(doc.DoSave(""));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].event, DocumentEvent::Saved);
    EXPECT_EQ(heard[1].path, dir / "first.wqd");

    // A cancelled or failed save announces nothing.
    host.QueueFileDialogAnswer(std::nullopt);
    EXPECT_FALSE(doc.DoSave(""));
    EXPECT_FALSE(doc.DoSave(dir / "missing-folder/x.wqd"));
    EXPECT_EQ(heard.size(), 2u);

    // Save, and the save that closing asks for.
    EXPECT_TRUE(doc.DoFileSave());
    doc.SetModifiedFlag(true);
    host.QueueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(doc.SaveModified());
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[2].event, DocumentEvent::Saved);
    EXPECT_EQ(heard[3].event, DocumentEvent::Changed);
    EXPECT_EQ(heard[4].event, DocumentEvent::Saved);
}

TEST(DocumentEvents, ASubscriptionEndsTheListeningWhenItGoesEvenDuringANotice) {
    CDocument doc;
    int first = 0;
    int second = 0;
    std::optional<Subscription> secondListening;
    Subscription firstListening = doc.Listen([&](DocumentEvent) {
        ++first;
        secondListening.reset();  // the next one is not told any more
    });
    secondListening.emplace(doc.Listen([&](DocumentEvent) { ++second; }));
    doc.SetModifiedFlag(true);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    firstListening.Cancel();
    doc.SetModifiedFlag(true);
    EXPECT_EQ(first, 1);

    // A subscription may outlive its document: the observer goes with the
    // document, and ending the subscription later touches nothing.
    auto gone = std::make_unique<CDocument>();
    const auto held = std::make_shared<int>(0);
    Subscription outliving = gone->Listen([held](DocumentEvent) {});
    EXPECT_EQ(held.use_count(), 2);
    gone.reset();
    EXPECT_EQ(held.use_count(), 1);
    outliving.Cancel();
}

}  // namespace
