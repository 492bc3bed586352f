#pragma once

#include <string>

// A disk that refuses writes under one folder while the object lives, for tests of what the
// program says and leaves behind when a save fails there. The test program defines the C
// library's file calls (open, fopen, access, write, rename ...) in front of the library's own
// (a program linking this file must export its symbols: ENABLE_EXPORTS), so the product's
// code meets the failure at the call a real disk would fail:
// - EROFS, a read-only disk: opening for writing, creating, renaming, removing and
//   access(W_OK) fail; reading works.
// - ENOSPC (a full disk) or EDQUOT (a used-up quota): files open and are created, but every
//   write to a file under the folder fails.
// One at a time; the calls of every thread see it. Outside the folder nothing changes.
class FailingDisk
{
public:
    FailingDisk(const std::string& folder, int error);
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;
};

// The number of descriptors the process has open, and of those open on files under folder.
int openDescriptorCount();
int openDescriptorCountUnder(const std::string& folder);
