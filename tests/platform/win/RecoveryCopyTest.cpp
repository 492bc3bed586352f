// Recovery copies of unsaved work: new files only, one set per piece of work, the same set
// answered again for the same bytes, and nothing half-written left behind.
#include "platform/win/RecoveryCopy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
