// Every file the document writes (the document itself, a settings file, the
// exported text) keeps its old content when the save fails at any step, and
// the user is told which file and why; a save killed at any step of writing
// in place leaves a file that reads as the old content or the new one, or
// (text) as broken.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include "framework/atomic_file.h"
#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "record/export_text.h"
#include "record/record_ids.h"
#include "record/wqddoc.h"
#include "tests/support/kill_points.h"
#include "tests/support/record_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace recordtest;

TEST(InterruptedSave, EveryWriterKeepsTheOldFileAtEveryStep) {
    HeadlessHost host;
    TempDir dir;
    CWQDDoc doc;
    FillSettings(doc);
    doc.m_nPoints = 2;
    struct Writer {
        const char* what;
        std::string path;
        std::function<void()> save;
    };
    const Writer writers[] = {
        {"document", dir / "a.wqd", [&] { doc.OnSaveDocument(dir / "a.wqd"); }},
        {"settings", dir / "a.wqs",
         [&] {
             host.QueueFileDialogAnswer(dir / "a.wqs");
             doc.OnCmdMsg(ID_SAVE_SETTINGS, nullptr);
         }},
        {"export", dir / "a.txt",
         [&] {
             host.QueueFileDialogAnswer(dir / "a.txt");
             doc.OnCmdMsg(ID_EXPORT_DATA, nullptr);
         }},
    };
    const std::pair<FileStep, int> faults[] = {
        {FileStep::CreateTemporary, ENOSPC},
        {FileStep::Write, ENOSPC},
        {FileStep::Sync, EIO},
        {FileStep::Rename, EIO},
    };
    const Bytes old{'o', 'l', 'd'};
    for (const Writer& writer : writers) {
        for (const auto& [step, error] : faults) {
            SCOPED_TRACE(std::string(writer.what) + " step " + std::to_string(int(step)));
            WriteBytes(writer.path, old);
            std::size_t shown = host.Messages().size();
            InjectFileFaultForTesting(step, 1, error);
            writer.save();
            ClearFileFaultsForTesting();
            EXPECT_EQ(ReadBytes(writer.path), old);
            ASSERT_EQ(host.Messages().size(), shown + 1);
            EXPECT_EQ(host.Messages().back().text,
                      "Cannot save file " + writer.path + ": " + std::strerror(error) + ".");
        }
        writer.save();  // and without a fault the file gets the new content
        EXPECT_NE(ReadBytes(writer.path), old) << writer.what;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                                std::filesystem::directory_iterator()),
                  &writer - writers + 1)
            << "a temporary file was left behind";
    }
}

// A file with another name (a hard link) is written in place. Each writer
// replaces an old file longer than what it writes; the process is killed at
// each step in turn, and the file is then read as the program reads it.
TEST(InterruptedSave, AKillWhileWritingInPlaceLeavesTheOldOrTheNewContent) {
    HeadlessHost host;
    TempDir dir;
    CWQDDoc before;
    FillSettings(before);
    before.m_nAveragesDone = 1;
    before.m_dAverage[0] = 1.5;
    CWQDDoc after;
    FillSettings(after);
    after.m_nPulses = 55;
    after.m_dAverage[0] = 2.5;
    const std::string path = dir / "file.txt";  // the export dialog adds .txt otherwise
    // What a reader takes from the file: a document's and a settings file's
    // values, or an export's text ("broken" when the file does not read).
    struct Writer {
        const char* what;
        Bytes old;  // longer than what is written
        std::function<void()> save;
        std::function<std::string()> read;
        std::vector<std::string> allowed;
    };
    auto documentRead = [&] {
        auto doc = OpenDocumentFile(path);
        return doc ? std::to_string(doc->m_nPulses) + " " + std::to_string(doc->m_dAverage[0])
                   : std::string("broken");
    };
    auto settingsRead = [&] {
        CWQDDoc doc;
        return doc.LoadSettingsFile(path) ? std::to_string(doc.m_nPulses) : "broken";
    };
    std::string beforeBytes;
    ASSERT_TRUE(before.StoreToMemory(beforeBytes));
    Bytes oldDocument(beforeBytes.begin(), beforeBytes.end());
    oldDocument.insert(oldDocument.end(), 100, 0xAB);  // details a later version may add
    const std::string oldText = BuildExportText(before) + BuildExportText(before);
    const std::string newText = BuildExportText(after);
    const Writer writers[] = {
        {"document",
         oldDocument,
         [&] { after.OnSaveDocument(path); },
         documentRead,
         {"44 1.500000", "55 2.500000"}},
        {"settings",
         oldDocument,
         [&] { after.SaveSettingsFile(path); },
         settingsRead,
         {"44", "55"}},
        {"export",
         Bytes(oldText.begin(), oldText.end()),
         [&] {
             host.QueueFileDialogAnswer(path);
             after.OnExportData();
         },
         [&] {
             Bytes bytes = ReadBytes(path);
             return std::string(bytes.begin(), bytes.end());
         },
         {oldText, "", newText}},
    };
    const FileStep steps[] = {FileStep::CreateTemporary, FileStep::Write, FileStep::Sync,
                              FileStep::Truncate};
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.what);
        bool whole = true;  // the first save runs whole
        testsupport::KillAtEveryStep(
            {std::begin(steps), std::end(steps)},
            [&] {
                std::filesystem::remove(dir / "other name");
                WriteBytes(path, writer.old);
                std::filesystem::create_hard_link(path, dir / "other name");
            },
            writer.save,
            [&] {
                const std::string read = writer.read();
                if (std::exchange(whole, false)) {
                    EXPECT_EQ(read, writer.allowed.back());
                }
                EXPECT_NE(std::find(writer.allowed.begin(), writer.allowed.end(), read),
                          writer.allowed.end())
                    << read;
            });
    }
}

}  // namespace
