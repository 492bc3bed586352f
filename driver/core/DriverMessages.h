#pragma once

#include "driver/core/DriverState.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace driver::core {

inline constexpr const char* kCaptionWarning = "VYKDrv Warning";
inline constexpr const char* kCaptionError = "VYKDrv Error";

// A message to post once the scheduler mutex is released.
struct PendingPost
{
    std::uint32_t window = 0;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    // The record it tells of, and how often that record had been released when it was
    // collected: it is not posted once the record has been released since.
    const RegistrationRecord* record = nullptr;
    std::uint32_t releases = 0;
    // Its entry among the state's posts under way (0: none, it tells of no record).
    std::uint64_t ticket = 0;
};

// A message for a record is under way from its collection (PendingPosts::add, under the mutex)
// until it has been handed to the platform or dropped, on whichever thread that happens (the
// acquisition worker holds a scan's messages until the scan has wholly ended). Each has a
// ticket, in the order of collection, so that a stop or a release waits only for what was
// collected before it, however busy other scans keep posting.

// The record was released (VYK_UnRegister): counts the release, so that no message collected
// for the record before it is posted after it. Returns the last ticket given so far, for
// waitForPostsBegun(). Call with the mutex held.
std::uint64_t noteRecordReleasedLocked(DriverState& state, const RegistrationRecord* record);
// Whether a message for `record` with a ticket up to `lastTicket` is still under way; with
// `begunOnly`, only one already checked against the releases and being posted. Call with the
// mutex held.
bool postsUnderWayLocked(const DriverState& state, const RegistrationRecord* record,
                         std::uint64_t lastTicket, bool begunOnly);
// Returns once no message for the released record with a ticket up to `lastTicket` is being
// posted: after noteRecordReleasedLocked, nothing more is posted for it. The others collected
// before the release are dropped, and not waited for. Call without the mutex held.
void waitForPostsBegun(const RegistrationRecord* record, std::uint64_t lastTicket);
// Whether the calling thread holds messages back (HeldPosts): it cannot wait for them.
bool postsHeldOnThisThread();

// Up to one post per channel plus one; fixed storage, so a scan allocates nothing.
class PendingPosts
{
public:
    PendingPosts() = default;
    // Drops (unblocks the waits for) what was collected and never posted: only an exception
    // on the way leaves any. Never destroy one while the mutex is held.
    ~PendingPosts()
    {
        if (m_count != 0)
            dropUnposted();
    }
    PendingPosts(const PendingPosts&) = delete;
    PendingPosts& operator=(const PendingPosts&) = delete;

    // Call with the mutex held.
    void add(std::uint32_t window, std::uint32_t message, std::uintptr_t wParam,
             const RegistrationRecord* record);
    // A scan's ending made a queued record current (see leaveScanLocked): postAll() hands
    // it to the queued-scan runner after the posts.
    void startQueued(RegistrationRecord* record) { m_queued = record; }
    // Posts everything collected, in order (but what tells of a record released since it was
    // collected), then starts the queued record's scan. Call without the mutex held.
    void postAll();
    std::size_t size() const { return m_count; }

private:
    void dropUnposted() noexcept;

    std::array<PendingPost, kChannels + 2> m_posts{};
    std::size_t m_count = 0;
    RegistrationRecord* m_queued = nullptr;
};

// While one is alive on a thread, the messages that thread's PendingPosts send are kept
// back, in order, until release() or its end posts them. The acquisition worker holds a
// scan's messages until the scan has wholly ended and the worker is no longer busy, so a
// client that starts its next scan from the message finds the library ready for it.
class HeldPosts
{
public:
    HeldPosts();
    ~HeldPosts();
    HeldPosts(const HeldPosts&) = delete;
    HeldPosts& operator=(const HeldPosts&) = delete;

    // Posts everything held, in order, and holds nothing more. Call without the mutex held.
    void release();

private:
    friend class PendingPosts;
    // Takes the post; false when the store is full and the caller should post it itself
    // (after release(), so that the order is kept).
    bool hold(const PendingPost& post);

    // A scan's end posts one message per channel, and a status message or a failure at most
    // as many again; fixed storage, so a scan allocates nothing.
    std::array<PendingPost, 4 * (kChannels + 2)> m_posts{};
    std::size_t m_count = 0;
    bool m_active = true;
    HeldPosts* m_outer = nullptr;
};

// Shows a driver message box when message boxes are on; otherwise answers `quietAnswer`.
// Call without the mutex held.
int showDriverBox(const char* text, const char* caption, unsigned style, int quietAnswer);

// Who asks for the set-up dialog: a client's call (VYK_Config with four zeros, a parameter
// push that asks for it), or the driver itself (its start without "Initialized", a scan
// refused because the library is not set up).
enum class SetupAsk
{
    ByClient,
    ByDriver,
};

// Runs the set-up dialog "Configure Hardware"; IDOK or IDCANCEL. A client that can show no
// dialog (no hook on its thread, no Qt GUI on it) gets IDCANCEL and one line on standard
// error that says why and how to set up the hardware without the dialog: at every ask of a
// client, once per library start for the driver's own asks (a scan loop is not flooded).
// Asks made while the library starts count as the driver's. Call without the mutex held.
int runSetupDialog(SetupAsk ask);
// Lets the driver's own asks write their line again (at each library start).
void resetSetupDialogNotice();

// The "Initialization incomplete" message for the missing start-up flags (after the
// set-up dialog when the library is not configured).
void showInitializationIncomplete();

// printf-style diagnostic output through the platform.
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace driver::core
