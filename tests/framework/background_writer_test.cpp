// The background writer's replacements of files by a write of the caller's:
// every one in the order asked for, and a failure with its message.

#include <gmock/gmock.h>

#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/atomic_file.h"
#include "framework/background_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using ::testing::ElementsAre;

std::string ContentOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

class BackgroundReplaceTest : public ::testing::Test {
protected:
    // Replaces name in the scratch folder as the user's files are replaced.
    void Replace(BackgroundFileWriter& writer, const std::string& name, std::string content,
                 std::function<void(const std::string&)> whenDone) {
        const std::string path = dir / name;
        writer.Replace(
            name, std::move(content),
            [path](std::string_view bytes) { return ReplaceFileAtomically(path, bytes); },
            std::move(whenDone));
    }

    // Notes "name:error" when a replacement is done.
    std::function<void(const std::string&)> Note(const std::string& name) {
        return [this, name](const std::string& error) {
            const std::lock_guard lock(mutex);
            done.push_back(name + ":" + error);
        };
    }
    std::vector<std::string> Done() {
        const std::lock_guard lock(mutex);
        return done;
    }

    TempDir dir;
    std::mutex mutex;
    std::vector<std::string> done;
};

TEST_F(BackgroundReplaceTest, CarriesOutEveryReplacementInOrder) {
    std::vector<std::string> failures;
    {
        BackgroundFileWriter writer(
            [&failures](const std::string& error) { failures.push_back(error); });
        // The first replacement holds the writer until the others are asked
        // for: the two of b, waiting one after the other, are both written.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        Replace(writer, "a", "first", [this, released](const std::string& error) {
            released.wait();
            Note("a")(error);
        });
        // Each done notes what the file holds then.
        const auto holds = [this](const std::string& name) {
            return [this, name](const std::string& error) {
                Note(name + " " + ContentOf(dir / name))(error);
            };
        };
        Replace(writer, "b", "older", holds("b"));
        Replace(writer, "b", "newer", holds("b"));
        Replace(writer, "c", "third", holds("c"));
        release.set_value();
        writer.Flush();
    }
    EXPECT_THAT(Done(), ElementsAre("a:", "b older:", "b newer:", "c third:"));
    EXPECT_EQ(ContentOf(dir / "a"), "first");
    EXPECT_EQ(ContentOf(dir / "b"), "newer");
    EXPECT_EQ(ContentOf(dir / "c"), "third");
    EXPECT_TRUE(failures.empty());
}

TEST_F(BackgroundReplaceTest, AFailureIsToldWithItsMessage) {
    std::vector<std::string> failures;
    const std::string path = dir / "missing/a.wqd";
    {
        BackgroundFileWriter writer(
            [&failures](const std::string& error) { failures.push_back(error); });
        Replace(writer, "missing/a.wqd", "bytes", Note("a"));
    }
    const std::string message = "Cannot save file " + path + ": No such file or directory.";
    EXPECT_THAT(Done(), ElementsAre("a:" + message));
    EXPECT_THAT(failures, ElementsAre(message));
}

}  // namespace
