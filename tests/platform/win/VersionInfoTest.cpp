/*
 * Tests the library's Windows-style version-information calls and GetModuleFileName against the
 * library itself, the test program and files written for each test. Every version lookup goes
 * through versionString, which asks for the size, reads the data into a buffer of exactly that
 * size and then queries one sub-block. The test files hold a record: kMarker, then NUL-terminated
 * name and value strings, ended by an empty name. The tests check that such a record is found
 * anywhere in a file and that damaged ones are refused. They also check that a re-read shows the
 * file's current contents, that a remembered absence lasts until the modification time changes,
 * and that bad paths, sizes and queries fail.
 */
#include "platform/win/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace platform::win;

namespace {

// Files go to the directory named by HARLUNE_TEST_DIR, or to /tmp when it is unset; each test uses
// its own file names.
std::string testDir()
{
    const char* dir = std::getenv("HARLUNE_TEST_DIR");
    return dir != nullptr ? dir : "/tmp";
}

// The named string of the file's version information, or nothing.
std::optional<std::string> versionString(const std::string& file, const char* subBlock)
{
    // The handle starts non-zero, so the check below shows that GetFileVersionInfoSize writes zero
    // into it rather than leaving it alone.
    PWIN_DWORD handle = 7;
    const PWIN_DWORD size = GetFileVersionInfoSize(file.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<char> data(size);
    if (!GetFileVersionInfo(file.c_str(), handle, size, data.data())) {
        return std::nullopt;
    }
    void* value = nullptr;
    PWIN_UINT length = 0;
    if (!VerQueryValue(data.data(), subBlock, &value, &length)) {
        return std::nullopt;
    }
    // The value is read as a NUL-terminated string, and the reported length counts the terminator:
    // "2.5.1" must give 6.
    const std::string text(static_cast<const char*>(value));
    EXPECT_EQ(length, text.size() + 1);
    return text;
}

std::string writeFile(const std::string& name, const std::string& bytes)
{
    const std::string path = testDir() + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(VersionInfoTest, ThisLibraryCarriesItsVersionStrings)
{
    char path[4096];
    // An address inside the library is passed as the module handle, and the returned path must
    // then name the library's shared object.
    const PWIN_DWORD length =
        GetModuleFileName(reinterpret_cast<HMODULE>(&pwin_MessageBoxA), path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_NE(std::string(path).find("libplatform_win.so"), std::string::npos) << path;

    struct Case
    {
        const char* subBlock;
        const char* pattern;
    };
    // The cases show that codepages e4 and b0 both match, and that hex digits and key names match
    // regardless of case.
    const Case cases[] = {
        {"\\StringFileInfo\\040904e4\\FileVersion", "[0-9]+\\.[0-9]+\\.[0-9]+"},
        {"\\StringFileInfo\\040904b0\\FileVersion", "[0-9]+\\.[0-9]+\\.[0-9]+"},
        {"\\StringFileInfo\\040904E4\\fileversion", "[0-9]+\\.[0-9]+\\.[0-9]+"},
        {"\\StringFileInfo\\040904E4\\FileDescription", "Harlune platform library"},
        {"\\StringFileInfo\\040904E4\\ProductName", "Harlune"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subBlock);
        const auto value = versionString(path, c.subBlock);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(std::regex_match(*value, std::regex(c.pattern))) << *value;
    }
}

TEST(VersionInfoTest, ProgramPathIsKnown)
{
    char path[4096];
    ASSERT_GT(GetModuleFileName(nullptr, path, sizeof path), 0u);
    EXPECT_NE(std::string(path).find("platform_win_VersionInfoTest"), std::string::npos);
    char tiny[5];
    // A 5-byte buffer receives 4 characters and a NUL, and the call returns 4, the number of
    // characters copied.
    EXPECT_EQ(GetModuleFileName(nullptr, tiny, sizeof tiny), 4u);
    EXPECT_EQ(std::string(tiny).size(), 4u);
}

// The length is given explicitly, so all 8 bytes are kept.
const std::string kMarker("\x7fHRLVER\x01", 8);

TEST(VersionInfoTest, RecordIsFoundInAnyFileAndDamagedOnesAreRefused)
{
    // The explicit 19 keeps the embedded NULs: "FileVersion" and NUL is 12 bytes, "2.5.1" and NUL
    // is 6, and the final empty name is 1.
    const std::string good = kMarker + std::string("FileVersion\0"
                                                   "2.5.1\0"
                                                   "\0",
                                                   19);
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* fileVersion; // null: no version information
    };
    const Case cases[] = {
        {"record after binary noise", std::string(5000, '\xAA') + good + "tail", "2.5.1"},
        {"false marker before the real one",
         kMarker + "\x01\x02\x03" + std::string(100, '\0') + good, "2.5.1"},
        {"empty file", "", nullptr},
        {"no record", std::string(70000, 'x'), nullptr},
        {"marker at the very end", "abc" + kMarker, nullptr},
        {"record cut short", kMarker + "FileVersion", nullptr},
        {"record without FileVersion",
         kMarker + std::string("FileDescription\0"
                               "x\0"
                               "\0",
                               19),
         nullptr},
        {"unterminated pairs", kMarker + std::string("FileVersion\0") + std::string(9000, 'v'),
         nullptr},
    };
    // A counter gives each case its own file, so one case's bytes never remain for the next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile("version" + std::to_string(n++) + ".bin", c.bytes);
        const auto value = versionString(path, "\\StringFileInfo\\040904e4\\FileVersion");
        if (c.fileVersion == nullptr) {
            EXPECT_FALSE(value.has_value());
        } else {
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(*value, c.fileVersion);
        }
    }
}

TEST(VersionInfoTest, AFileReadAgainGivesWhatItHoldsNow)
{
    // A file is looked at again where its record was found: what is there now counts, and
    // a file whose record moved or went is searched again.
    const auto record = [](const std::string& version) {
        return kMarker + std::string("FileVersion") + '\0' + version + '\0' + '\0';
    };
    const char* query = "\\StringFileInfo\\040904e4\\FileVersion";
    const std::string path = writeFile("reread.bin", std::string(3000, 'x') + record("2.5.1"));
    EXPECT_EQ(versionString(path, query), "2.5.1");
    EXPECT_EQ(versionString(path, query), "2.5.1");
    writeFile("reread.bin", std::string(3000, 'x') + record("3.0.0"));
    EXPECT_EQ(versionString(path, query), "3.0.0");
    // Total length stays 3000 plus the record, but the record now starts at offset 10, so the old
    // offset no longer holds it and a new search must find it.
    writeFile("reread.bin", std::string(10, 'x') + record("4.1.7") + std::string(2990, 'y'));
    EXPECT_EQ(versionString(path, query), "4.1.7");
    writeFile("reread.bin", std::string(3100, 'x'));
    EXPECT_FALSE(versionString(path, query).has_value());
}

TEST(VersionInfoTest, AFileWithoutARecordIsNotSearchedAgainUntilItChanges)
{
    // The file gains a record in place, same size and inode, and its modification time is
    // set back: a second search would find the record, a remembered absence does not.
    const char* query = "\\StringFileInfo\\040904e4\\FileVersion";
    const std::string withRecord = std::string(3000, 'x') + kMarker +
                                   std::string("FileVersion\0"
                                               "2.5.1\0"
                                               "\0",
                                               19);
    // The file starts with the same size as withRecord but has no marker, so only the contents
    // differ later.
    const std::string path = writeFile("norecord.bin", std::string(withRecord.size(), 'x'));
    struct stat before
    {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_FALSE(versionString(path, query).has_value());

    writeFile("norecord.bin", withRecord);
    // Restoring the old times leaves size and modification time unchanged, so the remembered
    // absence still applies and the error is PWIN_ERROR_RESOURCE_TYPE_NOT_FOUND.
    const struct timespec restored[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), restored, 0), 0);
    PWIN_DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), PWIN_ERROR_RESOURCE_TYPE_NOT_FOUND);

    // Moving the modification time forward by 10 seconds makes the file count as changed, so it is
    // searched again.
    const struct timespec changed[2] = {before.st_atim,
                                        {before.st_mtim.tv_sec + 10, before.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), changed, 0), 0);
    EXPECT_EQ(versionString(path, query), "2.5.1");
}

TEST(VersionInfoTest, MissingFilesAndBadQueriesFail)
{
    PWIN_DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSize((testDir() + "/missing.so").c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), PWIN_ERROR_FILE_NOT_FOUND);
    // A null path and a directory also give size 0.
    EXPECT_EQ(GetFileVersionInfoSize(nullptr, &handle), 0u);
    EXPECT_EQ(GetFileVersionInfoSize(testDir().c_str(), &handle), 0u) << "a folder";

    const std::string path = writeFile("v.bin", kMarker + std::string("FileVersion\0"
                                                                      "1.2.3\0"
                                                                      "\0",
                                                                      19));
    const PWIN_DWORD size = GetFileVersionInfoSize(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    // A buffer one byte smaller than the reported size is refused.
    EXPECT_FALSE(GetFileVersionInfo(path.c_str(), 0, size - 1, data.data()));
    ASSERT_TRUE(GetFileVersionInfo(path.c_str(), 0, size, data.data()));
    void* value = nullptr;
    PWIN_UINT length = 0;
    // The queries fail for these reasons: the key is absent, the path names only the root, it is
    // empty, it lacks the language segment, it has an empty segment, or it lacks the leading
    // separator.
    for (const char* query :
         {"\\StringFileInfo\\040904e4\\ProductName", "\\", "", "\\StringFileInfo\\FileVersion",
          "\\StringFileInfo\\\\FileVersion", "FileVersion"}) {
        SCOPED_TRACE(query);
        EXPECT_FALSE(VerQueryValue(data.data(), query, &value, &length));
    }
    // Forward slashes are accepted as separators, the same as backslashes.
    EXPECT_TRUE(
        VerQueryValue(data.data(), "/StringFileInfo/040904e4/FileVersion", &value, &length));
}

} // namespace
