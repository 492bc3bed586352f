#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// A small file system of its own (64 KiB in memory), mounted on a folder while the object
// lives, for tests of saves onto a disk that is full or read-only as a real one is, whoever
// makes the save (another process too). Only the superuser may mount one: mounted() tells.
class SmallDisk
{
public:
    explicit SmallDisk(std::filesystem::path where) : m_where(std::move(where))
    {
        std::filesystem::create_directories(m_where);
        m_mounted =
            geteuid() == 0 &&
            std::system(("mount -t tmpfs -o size=64k tmpfs '" + m_where.string() + "' 2>/dev/null")
                            .c_str()) == 0;
    }
    ~SmallDisk()
    {
        // A file another process still holds open there keeps the disk busy: it is then
        // taken out of the tree at once and freed when that process lets go.
        if (m_mounted &&
            std::system(("umount '" + m_where.string() + "' 2>/dev/null").c_str()) != 0)
            (void)std::system(("umount -l '" + m_where.string() + "'").c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }

    // Mounts the disk again read-only; false when that could not be done.
    bool makeReadOnly() const
    {
        return m_mounted &&
               std::system(
                   ("mount -o remount,ro '" + m_where.string() + "' 2>/dev/null").c_str()) == 0;
    }

    // Fills the disk to its last byte.
    void fill() const
    {
        std::FILE* file = std::fopen((m_where / "filler").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
               std::fflush(file) == 0) {
        }
        std::fclose(file);
    }

private:
    std::filesystem::path m_where;
    bool m_mounted = false;
};
