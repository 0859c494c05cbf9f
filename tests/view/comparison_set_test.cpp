// The documents of a comparison: open ones join and leave with the
// documents, files stay, checks choose the curves, and each keeps its colour.

#include <gtest/gtest.h>

#include <memory>

#include "record/wqddoc.h"
#include "view/comparison_set.h"

namespace {

std::unique_ptr<CWQDDoc> Document(const std::string& title, int points, double level) {
    auto doc = std::make_unique<CWQDDoc>();
    doc->SetTitle(title);
    doc->m_nPoints = points;
    for (int i = 0; i < points; ++i) {
        doc->m_dTime[i] = 10.0 * (i + 1);
        doc->m_dAverage[i] = level;
    }
    return doc;
}

std::vector<std::string> Names(const ComparisonSet& set) {
    std::vector<std::string> names;
    for (const ComparisonSet::Entry& entry : set.Entries()) {
        names.push_back(entry.name);
    }
    return names;
}

TEST(ComparisonSet, OpenDocumentsJoinAndLeaveFilesStay) {
    auto a = Document("WQD1", 5, 1);
    auto b = Document("WQD2", 5, 2);
    auto c = Document("WQD3", 5, 3);
    ComparisonSet set;
    EXPECT_TRUE(set.SyncOpenDocuments({a.get(), b.get()}));
    EXPECT_FALSE(set.SyncOpenDocuments({a.get(), b.get()}));
    set.AddFile(Document("old.wqd", 5, 4));
    EXPECT_EQ(Names(set), (std::vector<std::string>{"WQD1", "WQD2", "old.wqd"}));

    // A new document joins the open ones, before the files.
    EXPECT_TRUE(set.SyncOpenDocuments({a.get(), b.get(), c.get()}));
    EXPECT_EQ(Names(set), (std::vector<std::string>{"WQD1", "WQD2", "WQD3", "old.wqd"}));
    // A closed one leaves; a renamed one is renamed.
    b->SetTitle("run.wqd");
    EXPECT_TRUE(set.SyncOpenDocuments({b.get(), c.get()}));
    EXPECT_EQ(Names(set), (std::vector<std::string>{"run.wqd", "WQD3", "old.wqd"}));
    EXPECT_TRUE(set.SyncOpenDocuments({}));
    EXPECT_EQ(Names(set), (std::vector<std::string>{"old.wqd"}));
}

TEST(ComparisonSet, CheckedDocumentsAreTheCurves) {
    auto a = Document("WQD1", 5, 1);
    auto b = Document("WQD2", 7, 2);
    ComparisonSet set;
    set.SyncOpenDocuments({a.get(), b.get()});
    set.SetChecked(0, false);
    const std::vector<ComparisonCurve> curves = set.Curves();
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].name, "WQD2");
    EXPECT_EQ(curves[0].timeUs.size(), 7u);
    EXPECT_EQ(curves[0].values.data(), b->m_dAverage);
    EXPECT_EQ(curves[0].timeUs.data(), b->m_dTime);
}

TEST(ComparisonSet, EachDocumentKeepsTheColourItJoinedWith) {
    auto a = Document("WQD1", 5, 1);
    auto b = Document("WQD2", 5, 2);
    auto c = Document("WQD3", 5, 3);
    ComparisonSet set;
    set.SyncOpenDocuments({a.get(), b.get(), c.get()});
    const auto colourOf = [&set](const std::string& name) {
        for (const ComparisonCurve& curve : set.Curves()) {
            if (curve.name == name) {
                return curve.colour.value_or(-1);
            }
        }
        return -1;
    };
    EXPECT_EQ(colourOf("WQD2"), 1);
    EXPECT_EQ(colourOf("WQD3"), 2);

    // Unchecking one leaves the others' colours as they were.
    set.SetChecked(0, false);
    EXPECT_EQ(colourOf("WQD2"), 1);
    EXPECT_EQ(colourOf("WQD3"), 2);

    // A closed document's colour goes to the next to join; a file's too.
    set.SyncOpenDocuments({b.get(), c.get()});
    set.AddFile(Document("old.wqd", 5, 4));
    EXPECT_EQ(colourOf("old.wqd"), 0);
    EXPECT_EQ(colourOf("WQD3"), 2);
    set.SyncOpenDocuments({a.get(), b.get(), c.get()});
    EXPECT_EQ(colourOf("WQD1"), 3);
}

}  // namespace
