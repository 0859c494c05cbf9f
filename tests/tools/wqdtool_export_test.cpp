// wqdtool export --format csv|json, run as the built program: one document to
// standard output or a file, several into a folder, and what it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "framework/headless/headless_host.h"
#include "record/export_formats.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

using recordtest::ReadBytes;

std::string ReadText(const std::string& path) {
    const recordtest::Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The host is declared before the documents, so it is constructed before them and destroyed after
// them. Both documents stay in memory after saving, which lets the tests build the expected export
// from them.
class WqdtoolExport : public ::testing::Test {
protected:
    // a.wqd and b.wqd with data of their own, empty.wqd without.
    void SetUp() override {
        for (CWQDDoc* doc : {&a, &b}) {
            doc->m_nPoints = 3;
            // Different counts give the two exports different shapes: with 2 averages done, the
            // CSV of a has the columns average_1 and average_2 before the mean.
            doc->m_nAveragesDone = doc == &a ? 2 : 1;
            for (int i = 0; i < 3; ++i) {
                doc->m_dTime[i] = 10.0 * (i + 1);
                doc->m_dCurve[0][i] = doc->m_dCurve[1][i] = 0.1 * i;
                // The averages are 1/3, 1/4 and 1/5 in a, and 2/3, 2/4 and 2/5 in b, so one
                // document's export cannot pass for the other's. Thirds have no finite decimal
                // form, so the comparison also covers how such values are written.
                doc->m_dAverage[i] = (doc == &a ? 1.0 : 2.0) / (i + 3);
            }
        }
        ASSERT_TRUE(a.OnSaveDocument(dir / "a.wqd"));
        ASSERT_TRUE(b.OnSaveDocument(dir / "b.wqd"));
        ASSERT_TRUE(CWQDDoc().OnSaveDocument(dir / "empty.wqd"));
        // The folder must exist beforehand, since the tool refuses a missing one instead of
        // creating it.
        std::filesystem::create_directories(dir / "out");
    }
    WqdtoolResult Export(const std::string& arguments) {
        return RunWqdtool("export " + arguments, dir.Path());
    }
    // An absolute path in single quotes, because the arguments pass through the shell unchanged.
    std::string Quoted(const std::string& name) { return "'" + (dir / name) + "'"; }
    // A set makes the comparison independent of the order in which the directory iterator returns
    // its entries.
    std::set<std::string> Outputs() {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    HeadlessHost host;
    TempDir dir;
    CWQDDoc a;
    CWQDDoc b;
};

TEST_F(WqdtoolExport, OneDocumentToStandardOutputOrAFile) {
    const WqdtoolResult csv = Export(Quoted("a.wqd") + " --format csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    // The tool read the saved file while the expected text comes from the document in memory, so
    // equality also covers saving and loading.
    EXPECT_EQ(csv.out, BuildCsvExport(a));
    EXPECT_TRUE(csv.out.starts_with("time_us,average_1,average_2,mean\n")) << csv.out;

    // Old content in the target shows that -o replaces the file: leftover bytes would make the
    // parse below fail.
    recordtest::WriteBytes(dir / "a.json", {'o', 'l', 'd'});
    const WqdtoolResult json = Export(Quoted("a.wqd") + " --format json -o " + Quoted("a.json"));
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out, "");
    // Comparing parsed values ignores whitespace, but ordered_json still compares the order of the
    // keys.
    EXPECT_EQ(nlohmann::ordered_json::parse(ReadText(dir / "a.json")), BuildJsonExport(a));
}

TEST_F(WqdtoolExport, SeveralDocumentsGoIntoTheFolderEachByItsName) {
    const WqdtoolResult result =
        Export(Quoted("a.wqd") + " " + Quoted("b.wqd") + " --format csv -d " + Quoted("out"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Outputs(), (std::set<std::string>{"a.csv", "b.csv"}));
    EXPECT_EQ(ReadText(dir / "out/a.csv"), BuildCsvExport(a));
    EXPECT_EQ(ReadText(dir / "out/b.csv"), BuildCsvExport(b));

    // A document without data fails; the others are still written.
    std::filesystem::remove_all(dir / "out");
    // An emptied folder keeps the CSV files of the first run out of the second listing.
    std::filesystem::create_directories(dir / "out");
    // The document without data stands between the other two, so b.json can appear only if the run
    // went on after the failure.
    const WqdtoolResult partly = Export(Quoted("a.wqd") + " " + Quoted("empty.wqd") + " " +
                                        Quoted("b.wqd") + " --format json -d " + Quoted("out"));
    EXPECT_EQ(partly.status, 1);
    EXPECT_EQ(partly.err,
              "wqdtool: " + (dir / "empty.wqd") + " holds no data; nothing to export\n");
    EXPECT_EQ(Outputs(), (std::set<std::string>{"a.json", "b.json"}));
    EXPECT_EQ(nlohmann::ordered_json::parse(ReadText(dir / "out/b.json")), BuildJsonExport(b));
}

TEST_F(WqdtoolExport, RefusesWhatWouldGoWrongBeforeWritingAnything) {
    std::filesystem::create_directories(dir / "sub");
    // The copy has b's data under a's file name. Since outputs are named after the stem alone,
    // a.wqd and sub/a.wqd both lead to out/a.csv.
    std::filesystem::copy_file(dir / "b.wqd", dir / "sub/a.wqd");
    const WqdtoolResult sameStem =
        Export(Quoted("a.wqd") + " " + Quoted("sub/a.wqd") + " --format csv -d " + Quoted("out"));
    EXPECT_EQ(sameStem.status, 2);
    EXPECT_TRUE(sameStem.err.starts_with("wqdtool export: " + (dir / "a.wqd") + " and " +
                                         (dir / "sub/a.wqd") + " would both be written to " +
                                         (dir / "out/a.csv") + "\n"))
        << sameStem.err;

    const WqdtoolResult noFolder =
        Export(Quoted("a.wqd") + " --format csv -d " + Quoted("missing"));
    // A missing folder gives status 1, while a clash of names or a wrong command line gives 2.
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_EQ(noFolder.err, "wqdtool export: " + (dir / "missing") + " is not a folder\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    const std::string files = Quoted("a.wqd") + " " + Quoted("b.wqd");
    for (const std::string& usage : {
             files + " --format csv",                                         // several need -d
             files + " -d " + Quoted("out"),                                  // text: one file only
             Quoted("a.wqd") + " --format xml",                               //
             Quoted("a.wqd") + " --format csv -o x.csv -d " + Quoted("out"),  //
             std::string("--format csv"),
         }) {
        // Status 2 shows that the command line itself was refused; the documents named in it are
        // good ones.
        EXPECT_EQ(Export(usage).status, 2) << usage;
    }
    // One check at the end covers every refusal above, including the clash of names, where the
    // first file could have been written before the second was noticed.
    EXPECT_TRUE(Outputs().empty());
}

}  // namespace
