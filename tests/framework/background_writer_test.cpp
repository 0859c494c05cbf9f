// The background writer's replacements of the user's files: in the order
// asked for, a waiting replacement of the same file taking the newer content
// with both told, and a failure with its message.

#include <gmock/gmock.h>

#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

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

TEST_F(BackgroundReplaceTest, ReplacesInOrderAndTheNewestWaitingContentWins) {
    std::vector<std::string> failures;
    {
        BackgroundFileWriter writer(
            [&failures](const std::string& error) { failures.push_back(error); });
        // The first replacement holds the writer until the others are asked for.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        writer.Replace(dir / "a", "first", [this, released](const std::string& error) {
            released.wait();
            Note("a")(error);
        });
        writer.Replace(dir / "b", "older", Note("b1"));
        writer.Replace(dir / "b", "newer", Note("b2"));
        writer.Replace(dir / "c", "third", Note("c"));
        release.set_value();
        writer.Flush();
    }
    EXPECT_THAT(Done(), ElementsAre("a:", "b1:", "b2:", "c:"));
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
        writer.Replace(path, "bytes", Note("a"));
    }
    const std::string message = "Cannot save file " + path + ": No such file or directory.";
    EXPECT_THAT(Done(), ElementsAre("a:" + message));
    EXPECT_THAT(failures, ElementsAre(message));
}

}  // namespace
