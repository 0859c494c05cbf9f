/*
 * Checks how a document template splits its newline-separated string into fields, and what it
 * builds from them: the filter of the file dialog, numbered titles and new documents. An empty
 * first field must stay a field, or all later ones would move up by one.
 */
#include <gtest/gtest.h>

#include "framework/doctemplate.h"
#include "framework/document.h"
#include "framework/view.h"

namespace {

TEST(DocTemplate, DocumentStringFieldsAndTitles) {
    CDocTemplate docTemplate(
        129, "\nWQD\nWQD\nWQD files (*.wqd)\n.wqd\nWQD.Document\nWQD.Document",
        [] { return std::make_unique<CDocument>(); }, [] { return nullptr; });
    EXPECT_EQ(docTemplate.GetDocString(CDocTemplate::windowTitle), "");
    EXPECT_EQ(docTemplate.GetDocString(CDocTemplate::docName), "WQD");
    EXPECT_EQ(docTemplate.GetDocString(CDocTemplate::filterName), "WQD files (*.wqd)");
    EXPECT_EQ(docTemplate.GetDocString(CDocTemplate::filterExt), ".wqd");
    EXPECT_EQ(docTemplate.GetDocString(CDocTemplate::regFileTypeName), "WQD.Document");
    EXPECT_EQ(docTemplate.GetFileDialogFilter(), "WQD files (*.wqd)|*.wqd|");
    // Each call uses up a number, so asking twice gives two titles.
    EXPECT_EQ(docTemplate.NextUntitledTitle(), "WQD1");
    EXPECT_EQ(docTemplate.NextUntitledTitle(), "WQD2");
    EXPECT_EQ(docTemplate.CreateNewDocument()->GetDocTemplate(), &docTemplate);
}

}  // namespace
