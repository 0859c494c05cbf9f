// The document commands of wqdtool, run as the built program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "framework/headless/headless_host.h"
#include "record/export_text.h"
#include "record/settings_block.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

using namespace recordtest;

// Gives the tests a scratch folder in which they build files with the document classes or raw
// bytes, run the program on them, and compare its output, messages and exit status exactly.
class Wqdtool : public ::testing::Test {
protected:
    // Runs wqdtool in the scratch folder with a configuration folder of its
    // own, never the user's; standard output goes to stdoutPath when given.
    WqdtoolResult Run(const std::string& arguments, const std::string& stdoutPath = "") {
        return RunWqdtool(arguments, dir.Path(), "", stdoutPath);
    }
    // Quoting lets names with a newline, a tab or an escape character reach the program as one
    // argument, which the message tests below rely on.
    std::string Quoted(const std::string& name) { return "'" + (dir / name) + "'"; }

    HeadlessHost host;
    TempDir dir;
};

TEST_F(Wqdtool, NewReadsTheProfileAndInfoPrintsEveryField) {
    // The profile must be in place before the program starts. Its folder lies under config in the
    // scratch folder, and the key's space is written as %20.
    std::filesystem::create_directories(dir / "config/Local AppWizard-Generated Applications");
    std::string ini = "[Settings]\nRepetition%20time=42\n";
    WriteBytes(dir / "config/Local AppWizard-Generated Applications/WQD.ini",
               Bytes(ini.begin(), ini.end()));
    WqdtoolResult created = Run("new " + Quoted("new.wqd"));
    EXPECT_EQ(created.status, 0) << created.err;
    // A new document has this length although it holds no points.
    EXPECT_EQ(ReadBytes(dir / "new.wqd").size(), 24653u);

    WqdtoolResult info = Run("info " + Quoted("new.wqd"));
    EXPECT_EQ(info.status, 0) << info.err;
    // The text is compared whole, so the order of the fields counts too. The 42 of m_nRepetition
    // comes from the profile; the profile sets nothing else.
    EXPECT_EQ(info.out,
              "m_nActinicAmplitude 500\nm_nActinicDuration 100\nm_nProbeAmplitude 100\n"
              "m_nProbeDuration 10\nm_nPulses 10\nm_nSeparationMin 10\nm_nSeparationMax 1000\n"
              "m_nAverages 1\nm_nAveragesDone 0\nm_nRepetition 42\nm_dScale 1\nm_dOffset 0\n"
              "m_nPoints 0\nm_nIntegrationGain 0\nm_dAdcTime 5\nm_bAdcSampleLock 1\n");
}

TEST_F(Wqdtool, ExportAndSettingsWriteWhatTheCommandsWrite) {
    CWQDDoc doc;
    // Comes first, so that the scale, points and curves set below stand whatever it fills in.
    FillSettings(doc);
    doc.m_dScale = 0.1;
    doc.m_nPoints = 3;
    // The averages are 1/3, 1/4 and 1/5, the first without a finite decimal form, and the rows
    // start at -0.5, so rounding and signs are exercised in the export.
    for (int i = 0; i < 3; ++i) {
        doc.m_dTime[i] = 1e6 * (i + 1);
        doc.m_dAverage[i] = 1.0 / (i + 3);
        for (int row = 0; row < 4; ++row) {
            doc.m_dCurve[row][i] = row - 0.5;
        }
    }
    ASSERT_TRUE(doc.OnSaveDocument(dir / "data.wqd"));
    // Written by the document class itself, as the reference for the settings command at the end,
    // which must give the same bytes.
    ASSERT_TRUE(doc.SaveSettingsFile(dir / "expected.wqs"));

    WqdtoolResult info = Run("info " + Quoted("data.wqd"));
    // The value is printed with 17 significant digits, enough to get the same double back; 0.1
    // then shows its binary rounding, while a scale of 1 prints as plain 1.
    EXPECT_NE(info.out.find("m_dScale 0.10000000000000001\n"), std::string::npos) << info.out;

    WqdtoolResult toStdout = Run("export " + Quoted("data.wqd"));
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    // The export to standard output and the one to a file are both held against BuildExportText
    // for the same document, so the two ways cannot drift apart.
    EXPECT_EQ(toStdout.out, BuildExportText(doc));

    WqdtoolResult toFile = Run("export " + Quoted("data.wqd") + " -o " + Quoted("data.txt"));
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    Bytes text = ReadBytes(dir / "data.txt");
    EXPECT_EQ(std::string(text.begin(), text.end()), BuildExportText(doc));

    WqdtoolResult settings = Run("settings " + Quoted("data.wqd") + " " + Quoted("out.wqs"));
    EXPECT_EQ(settings.status, 0) << settings.err;
    EXPECT_EQ(ReadBytes(dir / "out.wqs"), ReadBytes(dir / "expected.wqs"));
}

TEST_F(Wqdtool, BadInputGivesTheProgramsMessageAndUsageErrorsTwo) {
    // Eight bytes are far too few for a document, so opening fails on the content, not on the
    // file.
    WriteBytes(dir / "bad.wqd", Bytes{0x71, 0x78, 0xAD, 0x51, 0, 0, 0, 0});
    WqdtoolResult bad = Run("info " + Quoted("bad.wqd"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Failed to open document.\n");
    EXPECT_TRUE(bad.out.empty());

    WqdtoolResult unwritable = Run("new " + Quoted("no-such-folder/a.wqd"));
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "Cannot save file " + (dir / "no-such-folder/a.wqd") +
                                  ": No such file or directory.\n");

    // An ordinary open of a FIFO for reading waits until a writer comes. There is none here, so a
    // program that did not refuse it would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo.wqd").c_str(), 0600), 0);
    WqdtoolResult fifo = Run("info " + Quoted("fifo.wqd"));
    EXPECT_EQ(fifo.status, 1);
    EXPECT_EQ(fifo.err, "Cannot open file " + (dir / "fifo.wqd") + ": not a regular file.\n");

    // A command that fails leaves the file it would have written as it was.
    ASSERT_EQ(Run("new " + Quoted("empty.wqd")).status, 0);
    WriteBytes(dir / "kept.txt", Bytes{'k'});
    // The export fails because the document has no data, the settings command because its source
    // cannot be read. Both name kept.txt as their output, and its single byte must survive both.
    EXPECT_EQ(Run("export " + Quoted("empty.wqd") + " -o " + Quoted("kept.txt")).status, 1);
    EXPECT_EQ(Run("settings " + Quoted("bad.wqd") + " " + Quoted("kept.txt")).status, 1);
    EXPECT_EQ(ReadBytes(dir / "kept.txt"), Bytes{'k'});

    // A name's control characters are written out in every message.
    WqdtoolResult oddName = Run("info " + Quoted("a\nb\x1b[2J.wqd"));
    // The newline becomes \x0a and the escape character \x1b; the b after \x0a is the name's own
    // letter. Printed raw, they would break the line or steer the terminal.
    EXPECT_EQ(oddName.err, "Cannot open file " + (dir / "a\\x0ab\\x1b[2J.wqd") +
                               ": No such file or directory.\n");
    ASSERT_EQ(Run("new " + Quoted("e\tmpty.wqd")).status, 0);
    EXPECT_EQ(Run("export " + Quoted("e\tmpty.wqd")).err,
              "wqdtool: " + (dir / "e\\x09mpty.wqd") + " holds no data; nothing to export\n");

    // Settings that would reach the instrument or the data unusable are
    // refused before anything is measured.
    Bytes settings = ReadBytes(dir / "empty.wqd");
    // A document's front part, cut to the length of a settings file and given that signature,
    // serves as a settings file. The NaN scale is then what makes it unacceptable.
    settings.resize(kSettingsFileLength);
    PutU32(settings, 0, kSettingsSignature);
    PutDouble(settings, kOffsetScale, std::nan(""));
    WriteBytes(dir / "nan.wqs", settings);
    WqdtoolResult refused =
        Run("measure --device sim --settings " + Quoted("nan.wqs") + " -o " + Quoted("run.wqd"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Incompatible file format.\n");
    // The refusal must come before the output is created, so no run.wqd may appear.
    EXPECT_FALSE(std::filesystem::exists(dir / "run.wqd"));

    // Wrong numbers of names: info without its document, export with two, settings without its
    // output. None of these files exists, yet the status is 2, so the count is checked before any
    // file is opened.
    EXPECT_EQ(Run("info").status, 2);
    EXPECT_EQ(Run("export a b").status, 2);
    EXPECT_EQ(Run("settings a").status, 2);
}

TEST_F(Wqdtool, EveryCommandAnswersHelpAndNoOptionIsAFileName) {
    for (const char* name : {"calibrate-offset", "export", "fit", "info", "measure", "new", "plot",
                             "settings", "simulate"}) {
        for (const char* help : {"--help", "-h"}) {
            WqdtoolResult answer = Run(std::string(name) + " " + help);
            EXPECT_EQ(answer.status, 0) << name << answer.err;
            // Help goes to standard output and must start with the command's own name, so one
            // command's text cannot answer for another.
            EXPECT_TRUE(answer.out.starts_with("usage: wqdtool " + std::string(name) + " "))
                << answer.out;
        }
    }
    // The new command takes a file name, so it could have taken --help or -h for one and created a
    // document there.
    EXPECT_FALSE(std::filesystem::exists(dir / "--help"));
    EXPECT_FALSE(std::filesystem::exists(dir / "-h"));
    // Input for the cases below. It holds no points, so an export that got past its arguments
    // would end with 1, not the 2 expected there.
    ASSERT_EQ(Run("new new.wqd").status, 0);
    struct Case {
        std::string arguments;
        int status;
        const char* created;  // the file the command may write, or nullptr
    };
    // A leading dash makes a word an option unless -- stands before it. The order matters: the
    // refused form of -x.wqd and -y.wqs comes before the accepted one, because the file must not
    // exist yet when the refusal is checked.
    const Case cases[] = {
        {"new -x.wqd", 2, "-x.wqd"},
        {"new -- -x.wqd", 0, "-x.wqd"},
        {"info -x.wqd", 2, nullptr},
        {"settings new.wqd -y.wqs", 2, "-y.wqs"},
        {"settings -- new.wqd -y.wqs", 0, "-y.wqs"},
        {"export new.wqd -o -z.txt", 2, "-z.txt"},
        {"plot new.wqd -o -p.svg", 2, "-p.svg"},
        {"measure --device sim -o -m.wqd", 2, "-m.wqd"},
        {"new a.wqd b.wqd", 2, "a.wqd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.arguments).status, c.status) << c.arguments;
        if (c.created) {
            // The file must exist exactly when the command succeeded: a refused command creates
            // nothing, and an accepted one writes to the dashed name.
            EXPECT_EQ(std::filesystem::exists(dir / c.created), c.status == 0) << c.arguments;
        }
    }
}

TEST_F(Wqdtool, FailedWriteToStandardOutputFailsWithTheCause) {
    ASSERT_EQ(Run("new new.wqd").status, 0);
    // Covers a command's result, the general help and a command's help, since each of them must
    // notice that its output was lost.
    for (const char* command : {"info new.wqd", "--help", "info --help"}) {
        // On Linux /dev/full opens normally but fails each write with "No space left on device".
        // Standard error is captured separately, so the message still arrives.
        WqdtoolResult full = Run(command, "/dev/full");
        EXPECT_EQ(full.status, 1) << command;
        EXPECT_EQ(full.err, "wqdtool: cannot write to standard output: No space left on device\n")
            << command;
    }
}

}  // namespace
