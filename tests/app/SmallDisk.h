#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

// A small file system of its own (64 KiB in memory), mounted on a folder while the object
// lives, for tests of saves onto a disk that is full or read-only as a real one is, whoever
// makes the save (another process too). Only the superuser may mount one: mounted() tells.

// The mount points of the small disks mounted now, for the signal handler below: a test that
// ends by a signal (an abort, a crash, a time limit's SIGTERM) runs no destructor.
inline constexpr size_t kMountSlots = 4;
inline char g_mountPoints[kMountSlots][PATH_MAX];
inline volatile std::sig_atomic_t g_mountUsed[kMountSlots];

// Lazily unmounts every small disk still mounted, then dies of the signal as it would have.
// Only async-signal-safe calls.
inline void unmountAndDie(int signal)
{
    for (size_t i = 0; i < kMountSlots; ++i)
        if (g_mountUsed[i])
            ::umount2(g_mountPoints[i], MNT_DETACH);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A small file system of its own, mounted while the object lives (only the superuser may). It
// is unmounted in every ending the process can act on: the destructor (an ended or failed test,
// an exception) and a fatal signal. A process killed outright leaves it to the test runner,
// which unmounts what is left below a test's folder.
class SmallDisk
{
public:
    explicit SmallDisk(std::filesystem::path where) : m_where(std::move(where))
    {
        std::filesystem::create_directories(m_where);
        if (geteuid() != 0 || m_where.string().size() >= PATH_MAX)
            return;
        for (m_slot = 0; m_slot < kMountSlots && g_mountUsed[m_slot]; ++m_slot) {
        }
        if (m_slot == kMountSlots)
            return;
        std::snprintf(g_mountPoints[m_slot], PATH_MAX, "%s", m_where.c_str());
        g_mountUsed[m_slot] = 1;
        watchSignals(true);
        m_mounted = ::mount("tmpfs", m_where.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!m_mounted) {
            g_mountUsed[m_slot] = 0;
            watchSignals(false);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk()
    {
        if (!m_mounted)
            return;
        // Lazily: a file the code under test left open does not keep the disk mounted.
        if (::umount2(m_where.c_str(), MNT_DETACH) != 0)
            ADD_FAILURE() << "could not unmount " << m_where << ": " << std::strerror(errno);
        g_mountUsed[m_slot] = 0;
        watchSignals(false);
    }
    bool mounted() const { return m_mounted; }

    // Mounts the disk again read-only; false when that could not be done.
    bool makeReadOnly() const
    {
        return m_mounted &&
               ::mount("tmpfs", m_where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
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
    // The fatal signals unmount the disks while one is mounted; the handlers the process had
    // come back when the last one is gone.
    static void watchSignals(bool on)
    {
        static const int kSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                       SIGTERM, SIGINT,  SIGHUP, SIGQUIT};
        static struct sigaction previous[std::size(kSignals)];
        static int watching = 0;
        if (on && watching++ == 0) {
            struct sigaction action = {};
            action.sa_handler = unmountAndDie;
            sigemptyset(&action.sa_mask);
            for (size_t i = 0; i < std::size(kSignals); ++i)
                ::sigaction(kSignals[i], &action, &previous[i]);
        } else if (!on && --watching == 0) {
            for (size_t i = 0; i < std::size(kSignals); ++i)
                ::sigaction(kSignals[i], &previous[i], nullptr);
        }
    }

    std::filesystem::path m_where;
    size_t m_slot = kMountSlots;
    bool m_mounted = false;
};
