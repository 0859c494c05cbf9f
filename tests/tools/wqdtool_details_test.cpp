// The measurement details through wqdtool: a measured document's details
// and its drawing, info, annotate, strip, list and the JSON export.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/wqddoc.h"
#include "tests/support/open_watch.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

using namespace recordtest;
using Json = nlohmann::ordered_json;

constexpr const char* kExample = WQD_SOURCE_DIR "/docs/example.wqd";
// The measurement details start at this offset, right after the fixed record. It is the average's
// offset plus 2048 bytes: 22605 + 2048 = 24653.
constexpr std::size_t kRecordLength = 24653;

// Runs the built tool as a separate process in a scratch folder made anew for each test, then
// judges it by its exit status, its output and the files it leaves. Tests that need details the
// command line does not set here build the document in this process and save it into that folder.
class WqdtoolDetails : public ::testing::Test {
protected:
    // The environment names the simulated device, so a run needs no hardware.
    WqdtoolResult Run(const std::string& arguments) {
        return RunWqdtool(arguments, dir.Path(), "WQD_DEVICE=sim");
    }
    // The single quotes carry spaces and control characters through the shell unchanged; a name
    // must not hold a single quote itself, which would end the quoting. The path is put under the
    // scratch folder, so kExample is quoted by hand where it is used.
    std::string Quoted(const std::string& name) { return "'" + (dir / name) + "'"; }
    // Measures a scope-mode document of two averages into name.
    void MeasureScope(const std::string& name) {
        const WqdtoolResult measured =
            Run("measure --device sim --mode scope-preamp --quiet " + std::string("--settings '") +
                kExample + "' -o " + Quoted(name));
        // A fatal assertion returns from this helper alone, so after a failed measurement the
        // calling test still runs on to its own checks.
        ASSERT_EQ(measured.status, 0) << measured.err;
    }

    HeadlessHost host;
    TempDir dir;
};

TEST_F(WqdtoolDetails, AMeasuredDocumentCarriesItsDetailsAndIsDrawnInItsMode) {
    MeasureScope("s.wqd");
    const WqdtoolResult info = Run("info --json " + Quoted("s.wqd"));
    ASSERT_EQ(info.status, 0) << info.err;
    const Json json = Json::parse(info.out);
    // The count is kept twice, in the record's settings and in the run's details, and the two must
    // agree.
    EXPECT_EQ(json["settings"]["m_nAveragesDone"], 4);
    const Json& details = json["details"];
    EXPECT_EQ(details["program"]["name"], "WQD");
    EXPECT_EQ(details["run"]["device"], "sim");
    EXPECT_EQ(details["run"]["outcome"], "completed");
    EXPECT_EQ(details["run"]["averages_done"], 4);
    EXPECT_FALSE(details["run"]["serial_number"].get<std::string>().empty());
    EXPECT_FALSE(details["run"]["ended"].get<std::string>().empty());
    // The number stored for --mode scope-preamp; list turns it back into the mode's name.
    EXPECT_EQ(details["record"]["m_nMode"], 2);
    // Strictly less, so a range left at zero for both ends fails.
    EXPECT_LT(details["record"]["m_dSignalMin"].get<double>(),
              details["record"]["m_dSignalMax"].get<double>());

    // Drawn from the file on the scope's time axis with the real range.
    const WqdtoolResult ops = Run("plot " + Quoted("s.wqd") + " --ops");
    ASSERT_EQ(ops.status, 0) << ops.err;
    // The axis title shows that the plot took the mode from the details: the logarithmic title
    // must be absent, and so must a signal range of zeros.
    EXPECT_NE(ops.out.find("\"time [us]\""), std::string::npos);
    EXPECT_EQ(ops.out.find("log time/us"), std::string::npos);
    EXPECT_EQ(ops.out.find("Signal range:0% to 0%"), std::string::npos);
}

TEST_F(WqdtoolDetails, InfoAddsTheDetailsOnlyWhenThereAreAny) {
    // A document without details: the settings lines alone, as ever.
    const WqdtoolResult old = Run(std::string("info '") + kExample + "'");
    ASSERT_EQ(old.status, 0) << old.err;
    // Compares the whole output, so even one extra line for a document without details fails. The
    // damaged file below reuses this text as its expected beginning.
    EXPECT_EQ(old.out,
              "m_nActinicAmplitude 500\nm_nActinicDuration 100\nm_nProbeAmplitude 100\n"
              "m_nProbeDuration 10\nm_nPulses 60\nm_nSeparationMin 10\n"
              "m_nSeparationMax 100000\nm_nAverages 4\nm_nAveragesDone 4\nm_nRepetition 1\n"
              "m_dScale 1\nm_dOffset 0\nm_nPoints 60\nm_nIntegrationGain 0\nm_dAdcTime 5\n"
              "m_bAdcSampleLock 1\n");
    // Details that cannot be read: the settings lines, then why.
    std::filesystem::copy_file(kExample, dir / "damaged.wqd");
    // Appended after the whole record, so the settings stay readable. The eight characters
    // WQDDETL1 are taken as the start of details and the next four bytes, " and", as their length:
    // 20 61 6E 64, lowest byte first, is 0x646E6120, or 1684955424, the number in the message
    // below.
    std::ofstream(dir / "damaged.wqd", std::ios::app) << "WQDDETL1 and then nothing that fits";
    const WqdtoolResult damaged = Run("info " + Quoted("damaged.wqd"));
    ASSERT_EQ(damaged.status, 0) << damaged.err;
    // Unreadable details do not fail the command: the settings come out unchanged, and what
    // follows them is exactly one line with the reason.
    EXPECT_EQ(damaged.out.substr(0, old.out.size()), old.out);
    EXPECT_EQ(damaged.out.substr(old.out.size()),
              "details_problem \"the measurement details are longer than 1 MiB (1684955424 "
              "bytes)\"\n");

    MeasureScope("s.wqd");
    // The note holds a real line break and real double quotes; info must write both escaped, as
    // checked below, or the note would spill over its one line.
    ASSERT_EQ(Run("annotate " + Quoted("s.wqd") + " --notes 'two\nlines \"quoted\"'").status, 0);
    const WqdtoolResult info = Run("info " + Quoted("s.wqd"));
    ASSERT_EQ(info.status, 0) << info.err;
    // The settings lines as for any document, then one line per detail.
    EXPECT_EQ(info.out.substr(0, 20), old.out.substr(0, 20));
    // The line breaks at both ends make the search match a whole line, not a part of a longer one.
    EXPECT_NE(info.out.find("\nrun.outcome \"completed\"\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\nrecord.m_nMode 2\n"), std::string::npos);
    EXPECT_NE(info.out.find("\nnotes \"two\\nlines \\\"quoted\\\"\"\n"), std::string::npos);
}

TEST_F(WqdtoolDetails, AnnotateEditsInPlaceAndStripWritesTheRecordAlone) {
    MeasureScope("s.wqd");
    const Bytes measured = ReadBytes(dir / "s.wqd");
    ASSERT_EQ(Run("annotate " + Quoted("s.wqd") + " --sample 'leaf 3' --operator me").status, 0);
    // An empty value removes the entry, while the sample, not named in this call, stays as the
    // first call set it.
    ASSERT_EQ(Run("annotate " + Quoted("s.wqd") + " --operator ''").status, 0);
    const Bytes annotated = ReadBytes(dir / "s.wqd");
    // Annotating changes what follows the record; the first 24653 bytes must stay identical.
    EXPECT_TRUE(std::equal(measured.begin(), measured.begin() + kRecordLength, annotated.begin()));
    const Json details = Json::parse(Run("info --json " + Quoted("s.wqd")).out)["details"];
    EXPECT_EQ(details["sample"], "leaf 3");
    EXPECT_FALSE(details.contains("operator"));
    EXPECT_EQ(details["run"]["outcome"], "completed");

    // What annotate refuses leaves the file as it was.
    for (const std::string& refused :
         {"annotate " + Quoted("s.wqd") + " --sample \"$(printf 'caf\\351')\"",
          "annotate " + Quoted("s.wqd"), std::string("annotate --sample x")}) {
        // The refused calls are a sample ending in the lone byte 0xE9 (octal 351, written by the
        // shell's printf), which is not valid UTF-8, a file with nothing to change, and a change
        // with no file. The bytes are compared after each, so a partial write would show.
        SCOPED_TRACE(refused);
        EXPECT_NE(Run(refused).status, 0);
        EXPECT_EQ(ReadBytes(dir / "s.wqd"), annotated);
    }

    ASSERT_EQ(Run("strip " + Quoted("s.wqd") + " -o " + Quoted("plain.wqd")).status, 0);
    EXPECT_EQ(ReadBytes(dir / "plain.wqd"),
              Bytes(annotated.begin(), annotated.begin() + kRecordLength));
    const Json stripped = Json::parse(Run("info --json " + Quoted("plain.wqd")).out);
    // A document without details still has the key, with an empty object, so a reader of the JSON
    // need not test for it.
    EXPECT_EQ(stripped["details"], Json::object());
}

TEST_F(WqdtoolDetails, ListAndExportTellTheDetails) {
    std::filesystem::create_directories(dir / "runs/sub");
    MeasureScope("runs/s.wqd");
    // The note holds a real tab. The list separates its columns with tabs, so it must write this
    // one as a backslash and t or the row would gain a column.
    ASSERT_EQ(Run("annotate " + Quoted("runs/s.wqd") + " --sample leaf --notes 'tab\there'").status,
              0);
    // A single byte is no document. Its row must carry the reason while the listing as a whole
    // still succeeds.
    WriteBytes(dir / "runs/bad.wqd", Bytes{'x'});
    // One folder further down, so it must appear with --recursive and be absent without it.
    WriteBytes(dir / "runs/sub/old.wqd", ReadBytes(kExample));

    const WqdtoolResult list = Run("list " + Quoted("runs"));
    ASSERT_EQ(list.status, 0) << list.err;
    const std::string header = "file\tmeasured\tsample\tmode\taverages\tpoints\tnotes\n";
    ASSERT_EQ(list.out.substr(0, header.size()), header);
    EXPECT_NE(list.out.find("\nbad.wqd\tUnexpected file format.\t"), std::string::npos) << list.out;
    // From the sample to the notes, in the order of the header: 4/4 is averages done of averages
    // asked for, 250 the points.
    EXPECT_NE(list.out.find("\tleaf\tScope: photodiode preamp\t4/4\t250\ttab\\there\n"),
              std::string::npos)
        << list.out;
    EXPECT_EQ(list.out.find("old.wqd"), std::string::npos);

    const WqdtoolResult json = Run("list --recursive --json " + Quoted("runs"));
    ASSERT_EQ(json.status, 0) << json.err;
    const Json rows = Json::parse(json.out);
    // Fatal, because indexing a const JSON array past its end is undefined. The rows come in the
    // order of their paths: bad.wqd, s.wqd, sub/old.wqd.
    ASSERT_EQ(rows.size(), 3u);
    // An ordered_json object compares its keys in order too, so this fixes both the two keys and
    // their sequence.
    EXPECT_EQ(rows[0], Json::parse(R"({"file":"bad.wqd","error":"Unexpected file format."})"));
    EXPECT_EQ(rows[1]["mode"], "scope-preamp");
    EXPECT_EQ(rows[2]["file"], "sub/old.wqd");
    EXPECT_EQ(rows[2]["measured"], "");
    // list takes a folder; the path of a document is refused.
    EXPECT_NE(Run("list " + Quoted("runs/s.wqd")).status, 0);

    const WqdtoolResult exported = Run("export " + Quoted("runs/s.wqd") + " --format json");
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(Json::parse(exported.out)["details"]["sample"], "leaf");
}

TEST_F(WqdtoolDetails, AnnotateKeepsDetailsItCannotReadUnlessToldToReplaceThem) {
    MeasureScope("s.wqd");
    const Bytes measured = ReadBytes(dir / "s.wqd");
    // Makes sure that both edits below, at the last byte and at the eighth byte after the record,
    // fall inside the details and not in the record.
    ASSERT_GT(measured.size(), kRecordLength + 16);
    Bytes badChecksum = measured;
    // Flipping all eight bits is certain to change the byte, whatever it held.
    badChecksum[measured.size() - 1] ^= 0xFF;
    Bytes newer = measured;
    newer[kRecordLength + 7] = '2';  // WQDDETL2
    // The cases refer to the two images without copying them, so the images must outlive the loop.
    const struct {
        const char* name;
        const Bytes& image;
        const char* problem;
    } cases[] = {
        {"checksum", badChecksum, "the checksum of the measurement details does not match"},
        {"newer", newer, "the measurement details are of a newer layout than this program reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the case's image back in place, since the case before it ended with the file
        // replaced.
        WriteBytes(dir / "s.wqd", c.image);
        const WqdtoolResult refused = Run("annotate " + Quoted("s.wqd") + " --notes checked");
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("wqdtool annotate: " + (dir / "s.wqd") +
                                   ": The measurement details could not be read: " + c.problem +
                                   ". Nothing was written; --replace-damaged starts new details "
                                   "in their place.\n"),
                  std::string::npos)
            << refused.err;
        // The refusal must leave the unreadable details on disk byte for byte, so that a program
        // able to read them still can.
        EXPECT_EQ(ReadBytes(dir / "s.wqd"), c.image);

        const WqdtoolResult replaced =
            Run("annotate " + Quoted("s.wqd") + " --notes checked --replace-damaged");
        ASSERT_EQ(replaced.status, 0) << replaced.err;
        const Bytes after = ReadBytes(dir / "s.wqd");
        // Replacing the details must not touch the measurement, so the record is compared with the
        // one first measured.
        EXPECT_TRUE(std::equal(measured.begin(), measured.begin() + kRecordLength, after.begin()));
        const Json info = Json::parse(Run("info --json " + Quoted("s.wqd")).out);
        EXPECT_FALSE(info.contains("details_problem"));
        // Two entries, the program and the new note: the run and record entries of the measurement
        // are gone with the details that were replaced.
        EXPECT_EQ(info["details"].size(), 2u) << info["details"].dump();
        EXPECT_EQ(info["details"]["program"]["name"], "WQD");
        EXPECT_EQ(info["details"]["notes"], "checked");
    }

    // A file cut inside the data is not saved whole with zeros for the rest.
    WriteBytes(dir / "short.wqd", Bytes(measured.begin(), measured.begin() + 10000));
    // 10000 bytes end between the curve's offset, 2125, and the average's, 22605, so the settings
    // are whole and the curve is cut. Saving such a document would write a full 24653 bytes,
    // hiding the loss.
    const WqdtoolResult cut = Run("annotate " + Quoted("short.wqd") + " --notes x");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "wqdtool annotate: " + (dir / "short.wqd") +
                           ": the file ends inside the data: 10000 of 24653 bytes. Nothing was "
                           "written: saving would fill the rest of the data with zeros.\n");
    EXPECT_EQ(ReadBytes(dir / "short.wqd").size(), 10000u);
}

TEST_F(WqdtoolDetails, AnnotateWithoutDetailsWritesOnlyTheWordsAndTheProgram) {
    std::filesystem::copy_file(kExample, dir / "plain.wqd");
    // Taken before annotating, to be compared with the same plot afterwards: adding words must not
    // change how the document is drawn.
    const WqdtoolResult before = Run("plot " + Quoted("plain.wqd") + " --ops");
    ASSERT_EQ(before.status, 0) << before.err;
    ASSERT_EQ(Run("annotate " + Quoted("plain.wqd") + " --sample leaf --notes hi").status, 0);
    const Json details = Json::parse(Run("info --json " + Quoted("plain.wqd")).out)["details"];
    EXPECT_EQ(details.size(), 3u) << details.dump();  // no run, no record
    EXPECT_EQ(details["program"]["name"], "WQD");
    EXPECT_EQ(details["sample"], "leaf");
    EXPECT_EQ(details["notes"], "hi");
    // Drawn as before: what the record alone gives.
    EXPECT_EQ(Run("plot " + Quoted("plain.wqd") + " --ops").out, before.out);
}

TEST_F(WqdtoolDetails, ListAndInfoWriteControlCharactersOutForTheTerminal) {
    std::filesystem::create_directories(dir / "runs");
    // The file name itself holds an escape sequence and a bell, since names found in a folder
    // reach the terminal just as the details do.
    const std::string name = "runs/a\x1b[31m\a.wqd";
    std::string error;
    const std::unique_ptr<CWQDDoc> doc = ReadDocumentQuietly(kExample, error);
    ASSERT_TRUE(doc) << error;
    doc->m_details.sample = "s\x1b]0;title\a";
    // C2 9B is the UTF-8 form of U+009B, a single control character that terminals may take for
    // ESC and an opening bracket. The literal is split there because a hex escape runs on over
    // further hex digits and would swallow the 2.
    doc->m_details.notes =
        "n\x1b[2J\xc2\x9b"
        "2J";
    // Puts the control character in a key, not a value, as info prints keys too.
    doc->m_details.kept = Json{{"key\x1b[1m", 1}};
    ASSERT_TRUE(doc->OnSaveDocument(dir / name));

    const WqdtoolResult list = Run("list " + Quoted("runs"));
    const WqdtoolResult info = Run("info " + Quoted(name));
    for (const WqdtoolResult* out : {&list, &info}) {
        ASSERT_EQ(out->status, 0) << out->err;
        // ESC and the bell are single bytes, so one search finds either. C2 9B is searched for as
        // a pair on the next line, because its bytes taken singly also occur in ordinary UTF-8
        // text.
        EXPECT_EQ(out->out.find_first_of("\x1b\a"), std::string::npos) << out->out;
        EXPECT_EQ(out->out.find("\xc2\x9b"), std::string::npos) << out->out;
    }
    // A control byte is written as a backslash, x and two hex digits, so the bell becomes \x07 and
    // the rest of the name stays readable.
    EXPECT_NE(list.out.find("\na\\x1b[31m\\x07.wqd\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\ts\\x1b]0;title\\x07\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\tn\\x1b[2J\\xc2\\x9b2J\n"), std::string::npos) << list.out;
    EXPECT_NE(info.out.find("\nkey\\x1b[1m 1\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\nnotes \"n\\u001b[2J\\xc2\\x9b2J\"\n"), std::string::npos)
        << info.out;
    // JSON stays JSON: the texts come back as they are.
    const WqdtoolResult json = Run("list --json " + Quoted("runs"));
    ASSERT_EQ(json.status, 0) << json.err;
    const Json rows = Json::parse(json.out);
    // Parsing undoes the JSON escapes, so the name must equal the raw one with its control
    // characters.
    EXPECT_EQ(rows[0]["file"], "a\x1b[31m\a.wqd");
    EXPECT_EQ(rows[0]["notes"], doc->m_details.notes);
    // And so do the messages on standard error.
    const WqdtoolResult missing = Run("list " + Quoted("no\x1b[2Jfolder"));
    EXPECT_EQ(missing.err, "wqdtool list: " + (dir / "no\\x1b[2Jfolder") + " is not a folder\n");
}

TEST_F(WqdtoolDetails, ListOpensNoDeviceNorFifoThatItFinds) {
    // A terminal that nothing else opens, so an open seen by the watch must come from the tool.
    testsupport::SpareTerminal terminal;
    std::filesystem::create_directories(dir / "runs");
    std::filesystem::create_symlink(terminal.Path(), dir / "runs/tty.wqd");
    ASSERT_EQ(::mkfifo((dir / "runs/fifo.wqd").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "runs/fifo.wqd", dir / "runs/to-fifo.wqd");
    std::filesystem::copy_file(kExample, dir / "runs/real.wqd");
    // A relative link is resolved from the folder that holds it, so the bare name is enough.
    std::filesystem::create_symlink("real.wqd", dir / "runs/to-real.wqd");
    // Both watches start once the files are in place and before the tool runs, so making the files
    // does not count as an open.
    testsupport::OpenWatch ttyOpened(terminal.Path());
    testsupport::OpenWatch fifoOpened(dir / "runs/fifo.wqd");

    const WqdtoolResult list = Run("list " + Quoted("runs"));
    // Opening a FIFO for reading waits for a writer, and there is none here, so a tool that did so
    // could hang until the time limit and fail this check.
    ASSERT_EQ(list.status, 0) << list.err;
    // The message stands in the measured column and names the path as found in the folder, not the
    // target of a link.
    for (const char* name : {"fifo.wqd", "to-fifo.wqd", "tty.wqd"}) {
        EXPECT_NE(list.out.find(std::string("\n") + name + "\tCannot open file " + (dir / "runs/") +
                                name + ": not a regular file.\t"),
                  std::string::npos)
            << list.out;
    }
    // A link to a document is a document.
    EXPECT_NE(list.out.find("\nto-real.wqd\t\t\t\t4/4\t60\t\n"), std::string::npos) << list.out;
    // info is run before the watches are asked, so the two checks below cover it as well as list.
    EXPECT_EQ(Run("info " + Quoted("runs/tty.wqd")).status, 1);
    EXPECT_FALSE(ttyOpened.Opened());
    EXPECT_FALSE(fifoOpened.Opened());
}

TEST_F(WqdtoolDetails, AShortDocumentIsNamedShortByInfoAndList) {
    std::filesystem::create_directories(dir / "runs");
    const Bytes whole = ReadBytes(kExample);
    // The settings lie before the cut at 10000, so they can still be read and shown although the
    // curve is incomplete.
    WriteBytes(dir / "runs/short.wqd", Bytes(whole.begin(), whole.begin() + 10000));
    const std::string problem = "the file ends inside the data: 10000 of 24653 bytes";

    const WqdtoolResult info = Run("info " + Quoted("runs/short.wqd"));
    // Being short is reported in the output itself: the status stays 0 and standard error stays
    // empty.
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(info.err.empty()) << info.err;
    // The problem follows the last settings line and ends the output.
    EXPECT_TRUE(info.out.ends_with("\nm_bAdcSampleLock 1\nfile_problem \"" + problem + "\"\n"))
        << info.out;
    const Json json = Json::parse(Run("info --json " + Quoted("runs/short.wqd")).out);
    EXPECT_EQ(json["file_problem"], problem);
    EXPECT_EQ(json["settings"]["m_nPoints"], 60);

    const WqdtoolResult list = Run("list " + Quoted("runs"));
    // The problem takes the measured column, while the averages and points are still filled in
    // from the settings that survive.
    EXPECT_NE(list.out.find("\nshort.wqd\t" + problem + "\t\t\t4/4\t60\t\n"), std::string::npos)
        << list.out;
    EXPECT_EQ(Json::parse(Run("list --json " + Quoted("runs")).out)[0]["file_problem"], problem);
}

}  // namespace

// The fixture is declared in the unnamed namespace closed above; its names remain visible in the
// rest of this source file.
TEST_F(WqdtoolDetails, InfoSaysWhyAKeptFitCannotBeRead) {
    std::string error;
    const std::unique_ptr<CWQDDoc> doc = ReadDocumentQuietly(kExample, error);
    ASSERT_TRUE(doc) << error;
    // Valid JSON with a format number the program does not accept, so the details as a whole load
    // and the fit alone cannot be read.
    const Json damaged = {{"format", 2}, {"model", "exponentials"}};
    doc->m_details.fit = HeldJson(damaged);
    ASSERT_TRUE(doc->OnSaveDocument(dir / "fit.wqd"));

    const Json info = Json::parse(Run("info --json " + Quoted("fit.wqd")).out);
    // The fit is handed back as it was stored even though it cannot be used; the reason stands
    // beside the details, at the top level.
    EXPECT_EQ(info["details"]["fit"], damaged);
    EXPECT_EQ(info["fit_problem"],
              "The kept fit cannot be read: its format is not one this program knows.");
    const WqdtoolResult text = Run("info " + Quoted("fit.wqd"));
    ASSERT_EQ(text.status, 0) << text.err;
    // The text form joins nested keys with a dot, so the format inside fit becomes fit.format.
    EXPECT_NE(text.out.find("\nfit.format 2\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nfit_problem \"The kept fit cannot be read: its format is not one "
                            "this program knows.\"\n"),
              std::string::npos)
        << text.out;

    // The counterpart: a document with no kept fit must not get the key at all.
    const Json plain = Json::parse(Run(std::string("info --json '") + kExample + "'").out);
    EXPECT_FALSE(plain.contains("fit_problem"));
}
