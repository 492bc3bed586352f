#pragma once

// Copies of unsaved work that the program keeps when nobody can be asked about it (the
// desktop session ends and lets no box show): one set of files per piece of work, named
// "<base> (unsaved changes)<suffix>" in a folder, written through the atomic writer.

#include <string>
#include <utility>
#include <vector>

namespace platform::win {

// One file of a piece of work: the end of its name after the base (".bas", ".Sheet1.csv")
// and its bytes.
struct RecoveryPart
{
    std::string suffix;
    std::string bytes;
};

// Writes the parts into folder (made when missing) under "<base> (unsaved changes)<suffix>",
// or "<base> (unsaved changes N)<suffix>" (N from 2) where such a name holds something else
// (a '/' of base is written '_'):
// an existing file is never replaced, and a set that is already there with the same bytes is
// answered again instead of a second copy. Returns the paths of the set, or none with error
// set to the errno of the failure (no file of the set left behind).
std::vector<std::string> keepRecoveryCopy(const std::string& folder, const std::string& base,
                                          const std::vector<RecoveryPart>& parts, int& error);

// The copy a piece of work last kept in this run: the same work asked again (the session's
// save phase, then its end) is not kept (nor reported) a second time when it has not changed,
// and goes over that copy when it has, so that one piece of work leaves one copy.
class KeptRecovery
{
public:
    // Whether these parts are the ones last kept and their files still hold them.
    bool holds(const std::vector<RecoveryPart>& parts) const;
    // Writes parts over the copy last kept, under its name, where each of its files still holds
    // what was kept there (nobody changed, moved or removed it since), and remembers them; a
    // file of the old set that the new one no longer has (a sheet renamed) is removed. False,
    // with the copy left as it was, when there is no such copy, a new part's name is taken by
    // something else, or a write fails: the caller keeps a new set instead.
    bool replace(const std::vector<RecoveryPart>& parts);
    // Remembers the parts just kept in the files at paths (as keepRecoveryCopy answered).
    void remember(std::vector<RecoveryPart> parts, std::vector<std::string> paths);

private:
    std::vector<RecoveryPart> m_parts;
    std::vector<std::string> m_paths;
};

} // namespace platform::win
