// The name a file dialog hands back, the same for both hosts.

#include "framework/default_extension.h"

#include <gtest/gtest.h>

#include <fstream>

#include "framework/filedialog.h"
#include "framework/headless/headless_host.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(DefaultExtension, AddedOnlyToNamesWithoutOne) {
    struct Case {
        const char* path;
        const char* ext;
        const char* expected;
    };
    // Only a dot inside the last part of the path counts: the one in /data.d is ignored, and a
    // leading dot, as in .hidden, starts a name and not an extension. A dot at the end is not
    // doubled, so "run." becomes "run.wqd".
    const Case cases[] = {
        {"/data/run", "wqd", "/data/run.wqd"},
        {"/data/run.wqd", "wqd", "/data/run.wqd"},
        {"/data/run.txt", "wqd", "/data/run.txt"},
        {"/data.d/run", "wqs", "/data.d/run.wqs"},
        {"/data/.hidden", "wqd", "/data/.hidden.wqd"},
        {"/data/run.", "wqd", "/data/run.wqd"},
        {"results.", "wqs", "results.wqs"},
        {"results", "wqs", "results.wqs"},
        {"/data/run", "", "/data/run"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithDefaultExtension(c.path, c.ext), c.expected) << c.path << " " << c.ext;
    }
}

TEST(DefaultExtension, OpenTakesAnExistingFileByItsOwnName) {
    TempDir dir;
    std::ofstream(dir / "plain") << "x";
    const FileDialogRequest open{true, "wqd", "", OFN_FILEMUSTEXIST, "WQD files|*.wqd||"};
    const FileDialogRequest save{false, "wqd", "", OFN_OVERWRITEPROMPT, "WQD files|*.wqd||"};
    // Opening prefers a file that exists under the typed name and adds the extension only when
    // there is none. Saving adds it even though "plain" exists.
    EXPECT_EQ(FileDialogChoice(open, dir / "plain"), dir / "plain");
    EXPECT_EQ(FileDialogChoice(open, dir / "missing"), dir / "missing.wqd");
    EXPECT_EQ(FileDialogChoice(save, dir / "plain"), dir / "plain.wqd");
}

// A picture's format: the filter chosen sets the extension unless the name
// already ends in one of the filters' extensions.
TEST(DefaultExtension, FilterChosenSetsTheExtensionUnlessOneOfItsFormatsWasTyped) {
    FileDialogRequest save{false, "png", "", OFN_OVERWRITEPROMPT,
                           "PNG images (*.png)|*.png|SVG drawings (*.svg)|*.svg|"
                           "PDF documents (*.pdf)|*.pdf|All files|*.*||"};
    save.extensionFromFilter = true;
    EXPECT_EQ(FilterExtensions(save.filter), (std::vector<std::string>{"png", "svg", "pdf", ""}));
    struct Case {
        const char* typed;
        int filter;
        const char* expected;
    };
    const Case cases[] = {
        {"/p/typed-svg", 1, "/p/typed-svg.svg"},  // the filter's, not the default
        {"/p/chart", 2, "/p/chart.pdf"},
        {"/p/chart.", 1, "/p/chart.svg"},
        {"/p/chart.png", 1, "/p/chart.png"},  // typed and supported: it wins
        {"/p/chart.SVG", 0, "/p/chart.SVG"},
        {"/p/run.v2", 0, "/p/run.v2.png"},  // not a format: the filter's is added
        {"/p.d/chart", 0, "/p.d/chart.png"},
        {"/p/chart", 3, "/p/chart"},  // all files: as typed
        {"/p/chart", 9, "/p/chart"},  // no such filter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileDialogChoice(save, FileDialogAnswer(c.typed, c.filter)), c.expected)
            << c.typed << " with filter " << c.filter;
    }
}

// Export data: the text's extension stays the default, and only a name typed
// without extension under the NeXus filter gets .nxs.
TEST(DefaultExtension, ChosenFilterGivesItsExtensionToANameWithoutOne) {
    FileDialogRequest save{false, "txt", "", OFN_OVERWRITEPROMPT,
                           "Text files (*.txt) |*.txt| All files (*.*) |*.*| NeXus files (*.nxs) "
                           "|*.nxs||"};
    save.extensionOfChosenFilter = true;
    struct Case {
        const char* typed;
        int filter;
        const char* expected;
    };
    const Case cases[] = {
        {"/p/run", 0, "/p/run.txt"},
        {"/p/run", 1, "/p/run.txt"},  // all files: the default, as without a NeXus type
        {"/p/run", 2, "/p/run.nxs"},
        {"/p/run.", 2, "/p/run.nxs"},
        {"/p/run.dat", 0, "/p/run.dat"},  // typed: kept, whatever the filter
        {"/p/run.dat", 2, "/p/run.dat"},
        {"/p/run.nxs", 0, "/p/run.nxs"},
        {"/p.d/run", 2, "/p.d/run.nxs"},
        {"/p/run", 9, "/p/run.txt"},  // no such filter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileDialogChoice(save, FileDialogAnswer(c.typed, c.filter)), c.expected)
            << c.typed << " with filter " << c.filter;
    }
}

TEST(DefaultExtension, HeadlessHostAnswersWithTheSameRule) {
    HeadlessHost host;
    host.QueueFileDialogAnswer("/data/results.");
    // The extension is passed with its dot and the answer ends in one, yet the result must have a
    // single dot.
    CFileDialog dialog(false, ".wqs", nullptr, OFN_OVERWRITEPROMPT, "Setup files|*.wqs||");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), "/data/results.wqs");
}

}  // namespace
