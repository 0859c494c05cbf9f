// A folder of documents as the browser and `wqdtool list` show it: which
// files, what each row says, and files that cannot be read.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/document_listing.h"
#include "record/document_summary.h"
#include "record/short_document.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;

// Builds a folder with one file for each way a document can look on disk, so that the tests can
// compare what finding, summarising and opening say about the same bytes. The constructor saves
// one full document with details, then makes most of the others by cutting or altering its bytes.
// Summaries read from these files feed the rows, and each row becomes a text line or a JSON
// object. Errors, file problems and details problems are kept apart throughout: an error means the
// file does not open, while the other two leave its settings readable.
class DocumentListing : public ::testing::Test {
protected:
    // The bodies of the files are cut at fixed lengths: the settings end at byte 77 and the
    // measured data at byte 24653, with the details behind them. The listing test names the exact
    // files found here, so a new document file in this folder changes its expected list.
    DocumentListing() {
        std::filesystem::create_directories(dir / "sub/deeper");
        // A folder with a document's ending: the search must leave it out, and reading it must
        // give an error.
        std::filesystem::create_directories(dir / "folder.wqd");
        CWQDDoc measured;
        FillSettings(measured);
        measured.m_nMode = ModeBackground;
        measured.m_details.run.emplace().started = "2026-12-16T10:41:07Z";
        // The tab here and the line break and backslash in the notes are the characters that would
        // break a row of tab-separated text.
        measured.m_details.sample = "leaf\t3";
        measured.m_details.notes = "dark-adapted\nTuesday \\ 2";
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(measured.OnSaveDocument(dir / "b-measured.wqd"));
        CWQDDoc plain;
        FillSettings(plain);
        // The upper-case ending and the two levels of folders test both the matching of names and
        // the deeper search.
        EXPECT_TRUE(plain.OnSaveDocument(dir / "sub/deeper/c-plain.WQD"));
        WriteBytes(dir / "a-empty.wqd", {});
        const Bytes image = ReadBytes(dir / "b-measured.wqd");
        WriteBytes(dir / "d-short.wqd", Bytes(image.begin(), image.begin() + 50));
        // Long enough to hold the whole settings, so that the changed byte 3, and not the length,
        // decides how the file is judged.
        Bytes settings(image.begin(), image.begin() + 77);
        settings[3] = 0x61;
        WriteBytes(dir / "e-settings.wqd", settings);
        // One byte less than the whole file: the cut falls in the details, and settings and data
        // stay complete.
        Bytes damaged(image.begin(), image.end() - 1);
        WriteBytes(dir / "f-damaged.wqd", damaged);
        // 10003 - 77 = 9926 bytes of data, which is 1240 values of eight bytes and 6 bytes of the
        // next.
        WriteBytes(dir / "g-cut.wqd", Bytes(image.begin(), image.begin() + 10003));
        WriteBytes(dir / "notes.txt", {'x'});
    }

    DocumentSummary Summary(const std::string& name) { return ReadDocumentSummary(dir / name); }

    // Declared before the folder, so it exists before the constructor's body makes any document
    // and goes last.
    HeadlessHost host;
    TempDir dir;
};

TEST_F(DocumentListing, FindsDocumentFilesInTheFolderOrBelow) {
    const std::string root = dir.Path().string();
    // The comparison includes the order: the names come sorted, although b-measured.wqd was
    // written before a-empty.wqd. The text file and the folder named like a document are missing
    // from the list.
    EXPECT_EQ(FindDocumentFiles(root, false),
              (std::vector<std::string>{dir / "a-empty.wqd", dir / "b-measured.wqd",
                                        dir / "d-short.wqd", dir / "e-settings.wqd",
                                        dir / "f-damaged.wqd", dir / "g-cut.wqd"}));
    // Six files in the folder itself and one below it; "sub/..." sorts after "g-cut.wqd", so the
    // deeper file is last.
    const auto all = FindDocumentFiles(root, true);
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all.back(), dir / "sub/deeper/c-plain.WQD");
    EXPECT_TRUE(FindDocumentFiles(dir / "no such folder", true).empty());
}

TEST_F(DocumentListing, EachFileIsJudgedAsOpeningItWould) {
    // An error is the message for a file that does not open, and the reason puts the cause in
    // words. The last three cases have neither, since damaged details or missing data do not stop
    // a document from opening.
    const struct {
        const char* name;
        const char* error;
        const char* reason;  // in words
    } cases[] = {
        {"a-empty.wqd", "Unexpected file format.", "the file is empty"},
        {"d-short.wqd", "Unexpected file format.",
         "the file ends inside the settings: 50 of 24653 bytes"},
        {"e-settings.wqd", "Failed to open document.", "it is a settings file, not a document"},
        {"h-other.wqd", "Failed to open document.", "it does not begin as a document does"},
        {"i-tiny.wqd", "Unexpected file format.", "the file holds only 3 bytes"},
        {"j-counts.wqd", "Unexpected file format.",
         "its counts do not fit a document: 300 points (at most 256), 4 averages planned and 3 "
         "done (at most 10)"},
        {"b-measured.wqd", "", ""},
        {"f-damaged.wqd", "", ""},
        {"g-cut.wqd", "", ""},
    };
    {
        Bytes image = ReadBytes(dir / "b-measured.wqd");
        // These three files are written here and not in the constructor, to keep them out of the
        // listing test's exact list. Six bytes are already judged by how they begin, three only by
        // their number.
        WriteBytes(dir / "h-other.wqd", {'%', 'P', 'D', 'F', '-', '1'});
        WriteBytes(dir / "i-tiny.wqd", {0x71, 0x78, 0xAD});
        CWQDDoc counts;
        FillSettings(counts);
        // The 300 points break the limit of 256, while 4 and 3 averages are within theirs; the
        // reason still quotes all the counts.
        counts.m_nPoints = 300;
        SettingsBlock block = SettingsBlock::Of(counts);
        const std::string head = block.DocumentHead();
        image.assign(head.begin(), head.end());
        WriteBytes(dir / "j-counts.wqd", image);
    }
    for (const auto& c : cases) {
        const DocumentSummary summary = Summary(c.name);
        EXPECT_EQ(summary.error, c.error) << c.name;
        EXPECT_EQ(summary.errorReason, c.reason) << c.name;
        EXPECT_EQ(ListingRowOf(summary, dir.Path().string()).errorReason, c.reason) << c.name;
    }
    EXPECT_NE(Summary("f-damaged.wqd").detailsProblem.find("end before"), std::string::npos);
    EXPECT_EQ(Summary("no-such.wqd").error,
              "Cannot open file " + (dir / "no-such.wqd") + ": No such file or directory.");
    EXPECT_EQ(Summary("folder.wqd").error,
              "Cannot open file " + (dir / "folder.wqd") + ": not a regular file.");
}

TEST_F(DocumentListing, RowsTellWhatWasMeasuredAndWhatCannotBeRead) {
    // The row shows its moment without a zone, so the zone is fixed for the whole process; tzset
    // makes the C library take up the change. Checks in this test are EXPECT, which go on after a
    // failure, so the zone is always cleared at the end.
    setenv("TZ", "UTC0", 1);
    tzset();
    const std::string root = dir.Path().string();
    const DocumentSummary measured = Summary("b-measured.wqd");
    const ListingRow row = ListingRowOf(measured, root);
    EXPECT_EQ(row.file, "b-measured.wqd");
    EXPECT_EQ(row.measured, "2026-12-16 10:41:07");
    EXPECT_EQ(row.measuredAt, 1797417667);
    EXPECT_EQ(row.mode, "Background compensation");
    EXPECT_EQ(row.actinicAmplitude, 1251);
    EXPECT_EQ(row.samples, 44);
    EXPECT_EQ(row.period, 9);
    // Seven columns, hence six tabs. A tab, line break or backslash inside a value is written as
    // an escape, which keeps one document on one line.
    EXPECT_EQ(ListingTextLine(row),
              "b-measured.wqd\t2026-12-16 10:41:07\tleaf\\t3\tBackground compensation\t3/4\t100\t"
              "dark-adapted\\nTuesday \\\\ 2\n");
    // JSON keeps the moment in UTC as stored and a short word for the mode. The parser turns the
    // escapes in the raw string back into a real tab and line break, and ordered_json compares the
    // order of the keys too.
    EXPECT_EQ(ListingJson(row, measured),
              nlohmann::ordered_json::parse(
                  R"({"file":"b-measured.wqd","measured":"2026-12-16T10:41:07Z",
                      "sample":"leaf\t3","mode":"background","averages_done":3,
                      "averages_planned":4,"points":100,"notes":"dark-adapted\nTuesday \\ 2"})"));

    // A document without details: no moment, no mode; its path within the folder.
    const ListingRow plain =
        ListingRowOf(ReadDocumentSummary(dir / "sub/deeper/c-plain.WQD"), root);
    EXPECT_EQ(ListingTextLine(plain), "sub/deeper/c-plain.WQD\t\t\t\t3/4\t100\t\n");

    // A file cut inside the data: its message in the second column, its
    // settings as they are.
    const DocumentSummary cut = Summary("g-cut.wqd");
    const ListingRow cutRow = ListingRowOf(cut, root);
    EXPECT_EQ(ListingTextLine(cutRow),
              "g-cut.wqd\tthe file ends inside the data: 10003 of 24653 bytes\t\t\t3/4\t100\t\n");
    // A cut in the data is reported once, as a file problem, and not again as damaged details.
    EXPECT_TRUE(cutRow.detailsProblem.empty());
    EXPECT_NE(ListingRowOf(Summary("f-damaged.wqd"), root).detailsProblem.find("end before"),
              std::string::npos);
    EXPECT_EQ(ListingJson(cutRow, cut)["file_problem"],
              "the file ends inside the data: 10003 of 24653 bytes");
    EXPECT_FALSE(ListingJson(row, measured).contains("file_problem"));

    const DocumentSummary empty = Summary("a-empty.wqd");
    // A refused file has no settings to show: the columns stay empty but keep their tabs, and the
    // JSON holds just the name and the error.
    const ListingRow refused = ListingRowOf(empty, root);
    EXPECT_EQ(ListingTextLine(refused), "a-empty.wqd\tUnexpected file format.\t\t\t\t\t\n");
    EXPECT_EQ(ListingJson(refused, empty),
              nlohmann::ordered_json::parse(
                  R"({"file":"a-empty.wqd","error":"Unexpected file format."})"));
    unsetenv("TZ");
    tzset();
}

TEST_F(DocumentListing, AFileCutInsideTheDataIsShortHoweverItIsRead) {
    const Bytes image = ReadBytes(dir / "b-measured.wqd");
    // The limits from both sides: 77 bytes are settings with no data, 24652 lack one byte, 24653
    // are complete without details, and the full image adds the details.
    const struct {
        std::size_t length;
        const char* problem;
    } cases[] = {
        {77, "the file ends inside the data: 77 of 24653 bytes"},
        {10003, "the file ends inside the data: 10003 of 24653 bytes"},  // inside a value
        {24652, "the file ends inside the data: 24652 of 24653 bytes"},
        {24653, ""},
        {image.size(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string path = dir / "cut.wqd";
        WriteBytes(path, Bytes(image.begin(), image.begin() + static_cast<long>(c.length)));
        EXPECT_EQ(ReadDocumentSummary(path).fileProblem, c.problem);
        // The length alone, the summary and the opened document must all give the same message.
        EXPECT_EQ(ShortFileProblem(c.length), c.problem);
        std::string error;
        const std::unique_ptr<CWQDDoc> doc = ReadDocumentQuietly(path, error);
        ASSERT_TRUE(doc) << error;
        EXPECT_EQ(ShortFileProblem(*doc), c.problem);
        // A non-empty message starts with a character other than the terminator, so this expects a
        // short document exactly where a problem is named.
        EXPECT_EQ(IsShortDocument(*doc), *c.problem != '\0');
        EXPECT_TRUE(doc->m_strDetailsProblem.empty());
        // Saved, the file is whole.
        ASSERT_TRUE(doc->OnSaveDocument(path));
        EXPECT_FALSE(IsShortDocument(*doc));
    }
    // With 76 bytes even the settings are incomplete. Such a file is refused on opening, so it
    // does not count as one cut inside the data.
    EXPECT_EQ(ShortFileProblem(76), "");
}

}  // namespace
