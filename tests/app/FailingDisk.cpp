// The calls defined here stand in front of the C library's: each asks whether the failing
// disk covers its path (or its descriptor's file) and otherwise forwards to the next
// definition, the library's own (or a sanitizer's).
#undef _FORTIFY_SOURCE
#include "tests/app/FailingDisk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The errno to inject, or 0 while no failing disk exists.
std::atomic<int> g_error{0};
// Set before g_error is, cleared after it is: a reader that sees an error sees the folder.
char g_folder[4096] = {};
std::size_t g_folderLength = 0;

// RTLD_NEXT finds the next definition after this program's, which is the C library's or a
// sanitizer's.
template <class F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool under(const char* path)
{
    if (path == nullptr || g_folderLength == 0)
        return false;
    // Needs a path-component boundary, so "/tmp/a" covers "/tmp/a/x" but not "/tmp/ab".
    return std::strncmp(path, g_folder, g_folderLength) == 0 &&
           (path[g_folderLength] == '/' || path[g_folderLength] == '\0');
}

// The error for a path, or 0 when the disk does not cover it or covers nothing.
int errorFor(const char* path)
{
    // The acquire load pairs with the constructor's release store, so once the error is seen, the
    // folder written before it is seen too.
    const int error = g_error.load(std::memory_order_acquire);
    return error != 0 && under(path) ? error : 0;
}

int readOnlyErrorFor(const char* path)
{
    // Calls that take a path fail only for a read-only disk. A full disk or used-up quota lets
    // them through, and only writes fail.
    return errorFor(path) == EROFS ? EROFS : 0;
}

bool descriptorUnder(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // readlink does not terminate its result, hence the reserved byte and the explicit terminator.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return under(target);
}

// The error a write to fd meets: a full disk or a used-up quota under the folder.
int writeErrorFor(int fd)
{
    const int error = g_error.load(std::memory_order_acquire);
    // A read-only disk is refused when a file is opened for writing, so writes to descriptors are
    // left alone for it.
    if (error == 0 || error == EROFS)
        return 0;
    return descriptorUnder(fd) ? error : 0;
}

bool writes(int flags)
{
    // O_RDONLY is zero and cannot be tested by mask. O_CREAT or O_TRUNC alone therefore count as
    // writing even without a write access mode.
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

bool writes(const char* mode)
{
    // Any "w", "a" or "+" counts, so "r+" is treated as writing.
    return mode != nullptr && std::strpbrk(mode, "wa+") != nullptr;
}

int fail(int error)
{
    errno = error;
    return -1;
}

using OpenCall = int (*)(const char*, int, ...);
using FopenCall = FILE* (*)(const char*, const char*);

int openThrough(const char* name, const char* path, int flags, mode_t mode)
{
    if (writes(flags))
        if (const int error = readOnlyErrorFor(path))
            return fail(error);
    // Each real function is looked up once, on first use, and the call goes to the one matching
    // the name it came through.
    static const OpenCall open = next<OpenCall>("open");
    static const OpenCall open64 = next<OpenCall>("open64");
    return (std::strcmp(name, "open") == 0 ? open : open64)(path, flags, mode);
}

FILE* fopenThrough(const char* name, const char* path, const char* mode)
{
    if (writes(mode))
        if (const int error = readOnlyErrorFor(path)) {
            errno = error;
            return nullptr;
        }
    static const FopenCall fopen = next<FopenCall>("fopen");
    static const FopenCall fopen64 = next<FopenCall>("fopen64");
    return (std::strcmp(name, "fopen") == 0 ? fopen : fopen64)(path, mode);
}

mode_t modeOf(int flags, va_list args)
{
    // The mode argument is only passed with O_CREAT or O_TMPFILE, so reading it otherwise would
    // take a value never given. O_TMPFILE shares bits with O_DIRECTORY, hence the full comparison.
    // A mode_t argument arrives promoted, so it is read as unsigned.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(args, unsigned))
               : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openThrough("open", path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openThrough("open64", path, flags, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    return fopenThrough("fopen", path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    return fopenThrough("fopen64", path, mode);
}

int access(const char* path, int how)
{
    if ((how & W_OK) != 0)
        if (const int error = readOnlyErrorFor(path))
            return fail(error);
    static const auto real = next<int (*)(const char*, int)>("access");
    return real(path, how);
}

int rename(const char* from, const char* to)
{
    // Fails if either the source or the target lies under the read-only folder.
    if (const int error = readOnlyErrorFor(from) ? EROFS : readOnlyErrorFor(to))
        return fail(error);
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int unlink(const char* path)
{
    if (const int error = readOnlyErrorFor(path))
        return fail(error);
    static const auto real = next<int (*)(const char*)>("unlink");
    return real(path);
}

int mkdir(const char* path, mode_t mode)
{
    if (const int error = readOnlyErrorFor(path))
        return fail(error);
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    return real(path, mode);
}

ssize_t write(int fd, const void* bytes, size_t size)
{
    // Zero-length writes pass through even on a full disk.
    if (size > 0)
        if (const int error = writeErrorFor(fd))
            return fail(error);
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return real(fd, bytes, size);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset)
{
    if (size > 0)
        if (const int error = writeErrorFor(fd))
            return fail(error);
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return real(fd, bytes, size, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count)
{
    if (count > 0)
        if (const int error = writeErrorFor(fd))
            return fail(error);
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return real(fd, parts, count);
}

} // extern "C"

FailingDisk::FailingDisk(const std::string& folder, int error)
{
    std::string path = folder;
    // Trailing slashes are trimmed so "/data/" matches as "/data", but a lone "/" is kept. Longer
    // paths are cut to the buffer.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t length = std::min(path.size(), sizeof g_folder - 1);
    std::memcpy(g_folder, path.data(), length);
    g_folder[length] = '\0';
    g_folderLength = length;
    // The folder is stored first and the error last, so a concurrent reader never pairs the error
    // with a half-written folder.
    g_error.store(error, std::memory_order_release);
}

FailingDisk::~FailingDisk()
{
    // Only the error is cleared. The stale folder is harmless, because errorFor and writeErrorFor
    // return 0 while the error is 0.
    g_error.store(0, std::memory_order_release);
}

namespace {

int countDescriptors(const std::string* folder)
{
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    int count = 0;
    // The descriptor opendir holds for the listing itself is left out of the count. The result is
    // -1 when /proc cannot be read.
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd == own)
            continue;
        if (folder == nullptr) {
            ++count;
            continue;
        }
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[4096];
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        // Uses the same component-boundary match as under(), applied to each descriptor's link
        // target.
        if (std::strncmp(target, folder->c_str(), folder->size()) == 0 &&
            (target[folder->size()] == '/' || target[folder->size()] == '\0'))
            ++count;
    }
    closedir(dir);
    return count;
}

} // namespace

int openDescriptorCount()
{
    return countDescriptors(nullptr);
}

int openDescriptorCountUnder(const std::string& folder)
{
    return countDescriptors(&folder);
}
