/*
 * Writes a piece of work's parts as a set of recovery files, then later rewrites that set in
 * place. keepRecoveryCopy tries the plain name and then numbered names up to 99. It reuses a set
 * whose files already hold the same bytes, and writes only where none of the set's paths exists.
 * KeptRecovery stores what remember is given: holds checks it against the parts and the disk, and
 * replace writes over the set under its own name, undoing its writes when one fails.
 */
#include "platform/win/RecoveryCopy.h"

#include "platform/win/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::win {
namespace {

// Whether nothing is at path (a dangling symbolic link counts as something).
bool nothingAt(const std::string& path)
{
    struct stat info
    {};
    // lstat rather than stat, so a dangling link still occupies the name; any failure other than
    // ENOENT also counts as something there.
    return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

bool fileHolds(const std::string& path, const std::string& bytes)
{
    std::string present;
    FileStamp stamp;
    // A file that cannot be read counts as not holding the bytes.
    return readWholeFile(path, present, stamp) == 0 && present == bytes;
}

} // namespace

std::vector<std::string> keepRecoveryCopy(const std::string& folder, const std::string& title,
                                          const std::vector<RecoveryPart>& parts, int& error)
{
    error = 0;
    // A window's title may hold a folder separator: the copy stays in the folder named.
    std::string base = title;
    for (char& c : base)
        if (c == '/')
            c = '_';
    // No parts: no paths and error stays 0.
    if (parts.empty())
        return {};
    if ((error = makeFolders(folder)) != 0)
        return {};
    constexpr int kMostCopies = 99;
    for (int n = 1; n <= kMostCopies; ++n) {
        const std::string name = n == 1 ? base + " (unsaved changes)"
                                        : base + " (unsaved changes " + std::to_string(n) + ")";
        std::vector<std::string> paths;
        bool free = true;
        // kept survives only when every path exists and holds its bytes; free only when no path
        // exists. With parts ".bas" and ".csv" and only the ".bas" file present, the name is
        // neither and n moves on to 2.
        bool kept = true;
        for (const RecoveryPart& part : parts) {
            paths.push_back(folder + "/" + name + part.suffix);
            if (!nothingAt(paths.back())) {
                free = false;
                kept = kept && fileHolds(paths.back(), part.bytes);
            } else {
                kept = false;
            }
        }
        if (kept)
            return paths;
        if (!free)
            continue;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            FileStamp stamp;
            if ((error = replaceFile(paths[i], parts[i].bytes, stamp)) != 0) {
                // Only the files this call wrote are removed, since free proved none of them
                // existed before.
                for (std::size_t j = 0; j < i; ++j)
                    std::remove(paths[j].c_str());
                return {};
            }
        }
        return paths;
    }
    // Every one of the 99 names holds something else.
    error = EEXIST;
    return {};
}

bool KeptRecovery::holds(const std::vector<RecoveryPart>& parts) const
{
    if (m_paths.empty() || m_paths.size() != parts.size() || m_parts.size() != parts.size())
        return false;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].suffix != m_parts[i].suffix || parts[i].bytes != m_parts[i].bytes ||
            !fileHolds(m_paths[i], parts[i].bytes))
            return false;
    return true;
}

bool KeptRecovery::replace(const std::vector<RecoveryPart>& parts)
{
    if (parts.empty() || m_paths.empty() || m_paths.size() != m_parts.size())
        return false;
    // The set's name: its first file's path without that part's suffix.
    const std::string& first = m_paths.front();
    const std::string& firstSuffix = m_parts.front().suffix;
    // Refuses a first path that does not end in its remembered suffix, so the substr below cannot
    // underflow.
    if (first.size() < firstSuffix.size() ||
        first.compare(first.size() - firstSuffix.size(), firstSuffix.size(), firstSuffix) != 0)
        return false;
    const std::string name = first.substr(0, first.size() - firstSuffix.size());
    // Only a copy that still is what this run wrote is replaced: anything else there (the
    // copy edited, or gone and its name taken since) is somebody's file.
    for (std::size_t i = 0; i < m_paths.size(); ++i)
        if (!fileHolds(m_paths[i], m_parts[i].bytes))
            return false;
    // Maps a path of the old set to the part written there, so old paths may be overwritten while
    // any other path must be free.
    const auto earlier = [this](const std::string& path) -> const RecoveryPart* {
        for (std::size_t i = 0; i < m_paths.size(); ++i)
            if (m_paths[i] == path)
                return &m_parts[i];
        return nullptr;
    };
    std::vector<std::string> paths;
    for (const RecoveryPart& part : parts) {
        paths.push_back(name + part.suffix);
        if (earlier(paths.back()) == nullptr && !nothingAt(paths.back()))
            return false;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        FileStamp stamp;
        if (replaceFile(paths[i], parts[i].bytes, stamp) == 0)
            continue;
        // The set as it was: the files already written get their earlier bytes back, or go.
        for (std::size_t j = 0; j < i; ++j) {
            if (const RecoveryPart* before = earlier(paths[j]))
                replaceFile(paths[j], before->bytes, stamp);
            else
                std::remove(paths[j].c_str());
        }
        return false;
    }
    // Old files missing from the new set are removed only once every write has succeeded.
    for (const std::string& path : m_paths)
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            std::remove(path.c_str());
    m_parts = parts;
    m_paths = std::move(paths);
    return true;
}

void KeptRecovery::remember(std::vector<RecoveryPart> parts, std::vector<std::string> paths)
{
    m_parts = std::move(parts);
    m_paths = std::move(paths);
}

} // namespace platform::win
