// Every file the document writes (the document itself, a settings file, the
// exported text) keeps its old content when the save fails at any step, and
// the user is told which file and why.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "framework/atomic_file.h"
#include "framework/headless/headless_host.h"
#include "record/record_ids.h"
#include "record/wqddoc.h"
#include "tests/support/record_files.h"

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

}  // namespace
