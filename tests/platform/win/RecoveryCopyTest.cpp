// Recovery copies of unsaved work: new files only, one set per piece of work, the same set
// answered again for the same bytes, later changes over the set kept before, and nothing
// half-written left behind.
#include "platform/win/RecoveryCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using platform::win::keepRecoveryCopy;
using platform::win::RecoveryPart;

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string freshFolder(const std::string& name)
{
    const std::string folder = std::string(std::getenv("HARLUNE_TEST_DIR")) + "/" + name;
    std::filesystem::remove_all(folder);
    return folder;
}

} // namespace

TEST(RecoveryCopyTest, KeepsEachSetOnceAndNeverReplacesAFile)
{
    // A missing folder is made.
    const std::string folder = freshFolder("kept") + "/deeper";
    const std::vector<RecoveryPart> sheets{{".A.csv", "1,2\r\n"}, {".B.csv", "3,4\r\n"}};
    int error = -1;
    const auto first = keepRecoveryCopy(folder, "Numbers", sheets, error);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(first, (std::vector<std::string>{folder + "/Numbers (unsaved changes).A.csv",
                                               folder + "/Numbers (unsaved changes).B.csv"}));
    EXPECT_EQ(readText(first[0]), "1,2\r\n");
    EXPECT_EQ(readText(first[1]), "3,4\r\n");

    // The same bytes again (a second save phase, the session's end): the same set.
    EXPECT_EQ(keepRecoveryCopy(folder, "Numbers", sheets, error), first);

    // Other bytes, or a name of the set taken by something else: the next free set.
    const std::vector<RecoveryPart> changed{{".A.csv", "1,2\r\n"}, {".B.csv", "5,6\r\n"}};
    const auto second = keepRecoveryCopy(folder, "Numbers", changed, error);
    ASSERT_EQ(second, (std::vector<std::string>{folder + "/Numbers (unsaved changes 2).A.csv",
                                                folder + "/Numbers (unsaved changes 2).B.csv"}));
    EXPECT_EQ(readText(first[1]), "3,4\r\n") << "a kept copy is never replaced";
    EXPECT_EQ(readText(second[1]), "5,6\r\n");
}

TEST(RecoveryCopyTest, AFolderThatTakesNoFileIsAnErrorWithNothingLeft)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into a read-only folder";
    const std::string folder = freshFolder("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    int error = 0;
    EXPECT_TRUE(
        keepRecoveryCopy(folder, "Untitled", {{".bas", "Sub Main\nEnd Sub\n"}}, error).empty());
    EXPECT_EQ(error, EACCES);
    chmod(folder.c_str(), 0755);
}

TEST(RecoveryCopyTest, AFileWhereTheFolderShouldBeIsAnError)
{
    const std::string folder = freshFolder("blocked");
    std::ofstream(folder) << "a file";
    int error = 0;
    EXPECT_TRUE(keepRecoveryCopy(folder, "Untitled", {{".bas", "x"}}, error).empty());
    EXPECT_NE(error, 0);
    EXPECT_EQ(readText(folder), "a file");
}

TEST(RecoveryCopyTest, ATitleWithAFolderSeparatorStaysInTheFolder)
{
    const std::string folder = freshFolder("titled");
    int error = -1;
    EXPECT_EQ(keepRecoveryCopy(folder, "../Numbers", {{".csv", "1"}}, error),
              std::vector<std::string>{folder + "/.._Numbers (unsaved changes).csv"});
    EXPECT_EQ(error, 0);
}

// What a piece of work kept is remembered: the same parts, their files still holding them, are
// kept already; changed parts, or a copy changed or gone since, are not.
TEST(RecoveryCopyTest, KeptWorkIsRecognisedUntilItOrItsCopyChanges)
{
    const std::string folder = freshFolder("remembered");
    const std::vector<RecoveryPart> sheets{{".A.csv", "1,2\r\n"}, {".B.csv", "3,4\r\n"}};
    platform::win::KeptRecovery kept;
    EXPECT_FALSE(kept.holds(sheets)) << "nothing kept yet";
    int error = 0;
    std::vector<std::string> paths = keepRecoveryCopy(folder, "Numbers", sheets, error);
    ASSERT_EQ(paths.size(), 2u);
    kept.remember(sheets, paths);
    EXPECT_TRUE(kept.holds(sheets));

    struct Case
    {
        const char* name;
        std::vector<RecoveryPart> parts;
    };
    const Case changes[] = {
        {"a changed cell", {{".A.csv", "1,2\r\n"}, {".B.csv", "3,5\r\n"}}},
        {"a sheet more", {{".A.csv", "1,2\r\n"}, {".B.csv", "3,4\r\n"}, {".C.csv", ""}}},
        {"a sheet renamed", {{".A.csv", "1,2\r\n"}, {".D.csv", "3,4\r\n"}}},
    };
    for (const Case& change : changes)
        EXPECT_FALSE(kept.holds(change.parts)) << change.name;

    // The copy's file changed or removed since: the work is no longer kept.
    std::ofstream(paths[1], std::ios::binary) << "edited";
    EXPECT_FALSE(kept.holds(sheets));
    std::filesystem::remove(paths[1]);
    EXPECT_FALSE(kept.holds(sheets));
}

// Work changed after it was kept goes over its own copy, and only while that copy is still what
// was kept there: a copy edited, removed or in the way of a new part's name is left alone and
// the caller keeps a new set; a write that fails leaves the copy as it was.
TEST(RecoveryCopyTest, LaterChangesReplaceOnlyTheCopyKeptBefore)
{
    const std::vector<RecoveryPart> sheets{{".A.csv", "1,2\r\n"}, {".B.csv", "3,4\r\n"}};
    // A sheet whose name holds a folder separator: its file would be in a folder that is not
    // there, and its write fails.
    const std::string unwritable = ".in/folder.csv";
    struct Case
    {
        const char* name;
        std::vector<RecoveryPart> later;
        // What happens to the kept copy before the later keep.
        std::function<void(const std::vector<std::string>& paths)> meanwhile;
        bool replaced;
    };
    const auto nothing = [](const std::vector<std::string>&) {};
    const Case cases[] = {
        {"a changed cell", {{".A.csv", "1,2\r\n"}, {".B.csv", "3,5\r\n"}}, nothing, true},
        {"a sheet renamed", {{".A.csv", "1,2\r\n"}, {".C.csv", "3,4\r\n"}}, nothing, true},
        {"the copy edited",
         {{".A.csv", "1,2\r\n"}, {".B.csv", "3,5\r\n"}},
         [](const std::vector<std::string>& paths) {
             std::ofstream(paths[1], std::ios::binary) << "edited";
         },
         false},
        {"the copy removed",
         {{".A.csv", "1,2\r\n"}, {".B.csv", "3,5\r\n"}},
         [](const std::vector<std::string>& paths) { std::filesystem::remove(paths[0]); },
         false},
        {"a new sheet's name taken",
         {{".A.csv", "1,2\r\n"}, {".B.csv", "3,4\r\n"}, {".C.csv", "5"}},
         [](const std::vector<std::string>& paths) {
             std::ofstream(paths[0].substr(0, paths[0].size() - 6) + ".C.csv") << "someone's";
         },
         false},
        {"a write that fails after the first",
         {{".A.csv", "9\r\n"}, {unwritable, "5"}},
         nothing,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = freshFolder("replaced");
        platform::win::KeptRecovery kept;
        EXPECT_FALSE(kept.replace(sheets)) << "nothing kept yet";
        int error = 0;
        const std::vector<std::string> paths = keepRecoveryCopy(folder, "Numbers", sheets, error);
        ASSERT_EQ(paths.size(), 2u);
        kept.remember(sheets, paths);
        c.meanwhile(paths);
        const auto before = [&] {
            std::vector<std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                files.push_back(entry.path().filename().string() + ":" +
                                readText(entry.path().string()));
            std::sort(files.begin(), files.end());
            return files;
        };
        const std::vector<std::string> was = before();

        EXPECT_EQ(kept.replace(c.later), c.replaced);
        if (!c.replaced) {
            EXPECT_EQ(before(), was) << "the copy and everything beside it as they were";
            EXPECT_FALSE(kept.holds(c.later));
            continue;
        }
        // One set, under the first copy's name, holding the later parts.
        std::vector<std::string> expected;
        for (const RecoveryPart& part : c.later)
            expected.push_back("Numbers (unsaved changes)" + part.suffix + ":" + part.bytes);
        EXPECT_EQ(before(), expected);
        EXPECT_TRUE(kept.holds(c.later));
        // And back again: still one set, nothing of the later one left.
        EXPECT_TRUE(kept.replace(sheets));
        EXPECT_EQ(before(), (std::vector<std::string>{"Numbers (unsaved changes).A.csv:1,2\r\n",
                                                      "Numbers (unsaved changes).B.csv:3,4\r\n"}));
    }
}
