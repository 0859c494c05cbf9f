// The file types the package installs: a document and a settings file, as
// the program writes them, are recognised by their content under any name
// and by their extension, through the shared MIME database as a file manager
// reads it.

#include <gtest/gtest.h>
#include <QMimeDatabase>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "record/wqddoc.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(MimeTypesTest, DocumentsAndSettingsAreKnownByContentAndName) {
    TempDir dir;
    // Only the package's definition, as installed below share/.
    const fs::path packages = dir.Path() / "share/mime/packages";
    fs::create_directories(packages);
    fs::copy_file(WQD_MIME_XML, packages / "org.wqd.WQD.xml");
    ::setenv("XDG_DATA_DIRS", (dir.Path() / "share").c_str(), 1);

    CWQDDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(dir / "run.wqd"));
    ASSERT_TRUE(doc.SaveSettingsFile(dir / "setup.wqs"));
    fs::copy_file(dir / "run.wqd", dir / "run.bin");
    fs::copy_file(dir / "setup.wqs", dir / "setup.bin");

    struct Case {
        std::string file;
        QMimeDatabase::MatchMode mode;
        const char* type;
    };
    const QMimeDatabase mime;
    for (const Case& c :
         {Case{"run.bin", QMimeDatabase::MatchContent, "application/x-wqd-document"},
          Case{"setup.bin", QMimeDatabase::MatchContent, "application/x-wqd-settings"},
          Case{"run.wqd", QMimeDatabase::MatchExtension, "application/x-wqd-document"},
          Case{"setup.wqs", QMimeDatabase::MatchExtension, "application/x-wqd-settings"}}) {
        EXPECT_EQ(
            mime.mimeTypeForFile(QString::fromStdString(dir / c.file), c.mode).name().toStdString(),
            c.type)
            << c.file;
    }
}

}  // namespace
