// wqdtool export --format nexus, run as the built program: a document and a
// series folder as NeXus files, written atomically, and what it refuses.
// (tests/python reads the files back with h5py against the documents, value
// for value.)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/headless/headless_host.h"
#include "record/wqddoc.h"
#include "tests/support/nexus_read.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

// Builds the string from the whole byte range, so a zero byte does not cut it short and line ends
// stay as they are on disk.
std::string ReadText(const std::string& path) {
    const recordtest::Bytes bytes = recordtest::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before a command runs. An existing file is replaced.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The temporary files an atomic write would leave behind (".NAME.PID-N.tmp").
std::size_t TemporariesIn(const std::string& folder) {
    std::size_t count = 0;
    // The walk does not go into subfolders, so a temporary left in one would not be counted.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        count += entry.path().extension() == ".tmp" ? 1 : 0;
    }
    return count;
}

// SetUp gives the tests three inputs: a.wqd with data, empty.wqd as a default document saves
// itself, and a folder without a plan. If saving fails there, the ASSERT keeps the test body from
// running.
class WqdtoolNexus : public ::testing::Test {
protected:
    void SetUp() override {
        doc.m_nPoints = 3;
        doc.m_nAverages = doc.m_nAveragesDone = 2;
        // Times are 10, 20 and 30; the two curves are 0, 0.1, 0.2 and 0, 0.3, 0.6. The average is
        // their mean, at the last point (0.2 + 0.6) / 2 = 0.4.
        for (int i = 0; i < 3; ++i) {
            doc.m_dTime[i] = 10.0 * (i + 1);
            doc.m_dCurve[0][i] = 0.1 * i;
            doc.m_dCurve[1][i] = 0.3 * i;
            doc.m_dAverage[i] = 0.2 * i;
        }
        doc.m_details.sample = "leaf 3";
        ASSERT_TRUE(doc.OnSaveDocument(dir / "a.wqd"));
        ASSERT_TRUE(CWQDDoc().OnSaveDocument(dir / "empty.wqd"));
        std::filesystem::create_directory(dir / "folder");
    }
    WqdtoolResult Export(const std::string& arguments) {
        // The tool runs inside the scratch folder, so the tests can pass bare names such as a.wqd
        // and expect them unchanged in messages.
        return RunWqdtool("export " + arguments, dir.Path());
    }

    HeadlessHost host;
    TempDir dir;
    CWQDDoc doc;
};

TEST_F(WqdtoolNexus, ADocumentReplacesTheFileWhole) {
    // The old content proves a replacement: were it kept or written around, the signature check
    // below would fail.
    WriteText(dir / "a.nxs", "old");
    const WqdtoolResult result = Export("a.wqd --format nexus -o a.nxs");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // These are the eight bytes that open an HDF5 file. If the file is shorter, substr returns
    // what there is and the comparison fails without throwing.
    EXPECT_EQ(ReadText(dir / "a.nxs").substr(0, 8), "\x89HDF\r\n\x1a\n");
    EXPECT_EQ(TemporariesIn(dir.Path()), 0u);

    const nexustest::File file(dir / "a.nxs");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Members("/"), (std::vector<std::string>{"entry"}));
    EXPECT_EQ(file.Attribute("/entry", "NX_class"), "NXentry");
    // The two curves follow one another, three points each. Exact comparison holds because
    // doubling is exact in binary: 0.1 * 2 is the same double as 0.2, and 0.3 * 2 the same as 0.6.
    EXPECT_EQ(file.Doubles("entry/data/averages"), (std::vector<double>{0, 0.1, 0.2, 0, 0.3, 0.6}));
    EXPECT_EQ(file.Text("entry/sample/name"), "leaf 3");
    EXPECT_EQ(file.Text("entry/title"), "a.wqd");
}

TEST_F(WqdtoolNexus, RefusesWithoutWritingAnything) {
    struct Case {
        const char* arguments;
        int status;
        const char* error;  // the start of standard error
    };
    // Status 2 stands for a command line that cannot be carried out as written, 1 for a
    // well-formed one whose input or output fails. The error is compared by its start, since the
    // usage text goes on.
    const Case cases[] = {
        {"a.wqd --format nexus", 2, "usage: wqdtool"},  // a binary file needs -o
        {"a.wqd --format nexus -d .", 2, "usage: wqdtool"},
        {"a.wqd a.wqd --format nexus -o out.nxs", 2, "usage: wqdtool"},
        {"empty.wqd --format nexus -o out.nxs", 1, "wqdtool: empty.wqd holds no data"},
        {"folder --format nexus -o out.nxs", 1,
         "folder holds no series: plan.json cannot be read."},
        {"a.wqd --format nexus -o missing/out.nxs", 1,
         "Cannot save file missing/out.nxs: No such file or directory."},
    };
    for (const Case& c : cases) {
        const WqdtoolResult result = Export(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_TRUE(result.err.starts_with(c.error)) << c.arguments << ": " << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.nxs")) << c.arguments;
    }
}

TEST(WqdtoolNexusSeries, TheFolderOfASeriesIsOneFileWithAnEntryPerStep) {
    TempDir dir;
    // A ladder from 100 to 300 with a count of 2 gives the amplitudes 100 and 300. The plan's name
    // becomes the start of the step files, light-001.wqd and light-002.wqd.
    WriteText(dir / "light.wqdseries", R"({"name": "light",
        "settings": {"m_nAverages": 1, "m_nRepetition": 1, "m_nPulses": 20},
        "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 100, "to": 300,
                              "count": 2}}]})");
    const WqdtoolResult measured =
        RunWqdtool("series light.wqdseries -d out --device sim --quiet", dir.Path());
    ASSERT_EQ(measured.status, 0) << measured.err;

    // A step not measured yet has no entry.
    std::filesystem::copy(dir / "out", dir / "half");
    // The copy keeps its plan but loses the second step's document, as in a series stopped after
    // one step.
    std::filesystem::remove(dir / "half/light-002.wqd");
    // Both rounds write s.nxs, the second over the first, so the file has to be read within its
    // own round.
    for (const auto& [folder, entries] :
         {std::pair{"out", std::vector<std::string>{"step_001", "step_002", "series"}},
          std::pair{"half", std::vector<std::string>{"step_001", "series"}}}) {
        const WqdtoolResult result =
            RunWqdtool(std::string("export ") + folder + " --format nexus -o s.nxs", dir.Path());
        ASSERT_EQ(result.status, 0) << result.err;
        const nexustest::File file(dir / "s.nxs");
        ASSERT_TRUE(file.IsOpen());
        // The comparison includes the order: steps first, then series, which is not alphabetical.
        EXPECT_EQ(file.Members("/"), entries) << folder;
        EXPECT_EQ(file.Text("series/plan"), ReadText(dir / (std::string(folder) + "/plan.json")));
        // The summary lists steps 1 and 2 for the half series too, although step 2 has no entry
        // there.
        EXPECT_EQ(file.Doubles("series/summary/step"), (std::vector<double>{1, 2}));
        EXPECT_EQ(file.Doubles("step_001/parameters/actinic_amplitude"), std::vector<double>{100});
    }

    // What stands at a step's name is read only when it is a regular file.
    std::filesystem::remove(dir / "half/light-001.wqd");
    // A missing step is passed over, as the loop above shows, but a directory at its name fails
    // the export. The document must be removed first, because a directory cannot be created over a
    // file.
    std::filesystem::create_directory(dir / "half/light-001.wqd");
    const WqdtoolResult folderAtStep =
        RunWqdtool("export half --format nexus -o u.nxs", dir.Path());
    EXPECT_EQ(folderAtStep.status, 1);
    EXPECT_EQ(folderAtStep.err, "Cannot read half/light-001.wqd: it is not a regular file.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "u.nxs"));

    // Done last, since it spoils the folder that the loop exported. The plan is readable JSON
    // without content, so the message names plan.json itself, unlike the folder above where it
    // cannot be read.
    WriteText(dir / "out/plan.json", "{}");
    const WqdtoolResult broken = RunWqdtool("export out --format nexus -o t.nxs", dir.Path());
    EXPECT_EQ(broken.status, 1);
    EXPECT_TRUE(broken.err.starts_with("out/plan.json: ")) << broken.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "t.nxs"));
}

}  // namespace
