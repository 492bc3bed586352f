#include "driver/core/DriverMessages.h"

#include "driver/core/DriverConfig.h"
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverStartup.h"
#include "driver/core/Sequencer.h"
#include "driver/core/SetupDialog.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace driver::core {

namespace {

// The innermost HeldPosts alive on this thread, if any.
thread_local HeldPosts* t_heldPosts = nullptr;

std::uint32_t recordReleasesLocked(const DriverState& state, const RegistrationRecord* record)
{
    const auto it = state.recordReleases.find(record);
    return it == state.recordReleases.end() ? 0u : it->second;
}

// The entry of a post under way; the entries are in ticket order.
std::vector<PostUnderWay>::iterator findPostLocked(DriverState& state, std::uint64_t ticket)
{
    std::vector<PostUnderWay>& posts = state.postsUnderWay;
    const auto it =
        std::lower_bound(posts.begin(), posts.end(), ticket,
                         [](const PostUnderWay& post, std::uint64_t t) { return post.ticket < t; });
    return it != posts.end() && it->ticket == ticket ? it : posts.end();
}

// Removes the entries of the posts in `mask` (made or dropped); true when a stop or a release
// waits for posts and should be told.
bool forgetPostsLocked(DriverState& state, std::span<const PendingPost> posts, std::uint64_t mask)
{
    bool forgot = false;
    for (std::size_t i = 0; i < posts.size(); ++i) {
        if (!(mask & (std::uint64_t{1} << i)) || posts[i].ticket == 0)
            continue;
        const auto it = findPostLocked(state, posts[i].ticket);
        if (it != state.postsUnderWay.end()) {
            state.postsUnderWay.erase(it);
            forgot = true;
        }
    }
    return forgot && state.postWaiters > 0;
}

void forgetPosts(std::span<const PendingPost> posts, std::uint64_t mask)
{
    DriverState& state = driverState();
    bool tell = false;
    {
        std::lock_guard lock(state.mutex);
        tell = forgetPostsLocked(state, posts, mask);
    }
    if (tell)
        state.scanFinished.notify_all();
}

// Posts the messages, in order, but those whose record has been released since they were
// collected. The checks are one hold of the mutex for the whole batch, and the end of the posts
// one more; the posts themselves hold no lock.
void postUnlessReleased(std::span<const PendingPost> posts)
{
    static_assert(4 * (kChannels + 2) <= 64, "a batch's posts fit the mask");
    DriverState& state = driverState();
    std::uint64_t toPost = 0;
    std::uint64_t dropped = 0;
    bool tell = false;
    {
        std::lock_guard lock(state.mutex);
        for (std::size_t i = 0; i < posts.size(); ++i) {
            const PendingPost& post = posts[i];
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (post.record && recordReleasesLocked(state, post.record) != post.releases) {
                dropped |= bit;
                continue;
            }
            toPost |= bit;
            if (post.ticket != 0) {
                const auto it = findPostLocked(state, post.ticket);
                if (it != state.postsUnderWay.end())
                    it->begun = true;
            }
        }
        if (dropped != 0)
            tell = forgetPostsLocked(state, posts, dropped);
    }
    if (tell)
        state.scanFinished.notify_all();
    if (toPost == 0)
        return;
    DriverPlatform& platform = driverPlatform();
    try {
        for (std::size_t i = 0; i < posts.size(); ++i)
            if (toPost & (std::uint64_t{1} << i))
                platform.postMessage(posts[i].window, posts[i].message, posts[i].wParam,
                                     posts[i].lParam);
    } catch (...) {
        forgetPosts(posts, toPost);
        throw;
    }
    forgetPosts(posts, toPost);
}

} // namespace

std::uint64_t noteRecordReleasedLocked(DriverState& state, const RegistrationRecord* record)
{
    if (record)
        ++state.recordReleases[record];
    return state.lastPostTicket;
}

bool postsUnderWayLocked(const DriverState& state, const RegistrationRecord* record,
                         std::uint64_t lastTicket, bool begunOnly)
{
    for (const PostUnderWay& post : state.postsUnderWay) {
        if (post.ticket > lastTicket)
            return false;
        if (post.record == record && (post.begun || !begunOnly))
            return true;
    }
    return false;
}

void waitForPostsBegun(const RegistrationRecord* record, std::uint64_t lastTicket)
{
    DriverState& state = driverState();
    const auto done = [&] { return !postsUnderWayLocked(state, record, lastTicket, true); };
    {
        std::lock_guard lock(state.mutex);
        if (done())
            return;
        ++state.postWaiters;
    }
    // Through the platform's wait, in short steps: every wait of the driver is the platform's.
    // The posts end in moments (a post never blocks), and those collected later are not
    // waited for: no bound is needed.
    DriverPlatform& platform = driverPlatform();
    for (;;) {
        std::unique_lock lock(state.mutex);
        if (done() || platform.waitMs(1, lock, state.scanFinished, done)) {
            --state.postWaiters;
            return;
        }
    }
}

bool postsHeldOnThisThread()
{
    return t_heldPosts != nullptr;
}

void PendingPosts::add(std::uint32_t window, std::uint32_t message, std::uintptr_t wParam,
                       const RegistrationRecord* record)
{
    if (m_count == m_posts.size())
        return;
    DriverState& state = driverState();
    std::uint64_t ticket = 0;
    if (record) {
        ticket = ++state.lastPostTicket;
        state.postsUnderWay.push_back({ticket, record, false});
    }
    m_posts[m_count++] = {window, message,
                          wParam, reinterpret_cast<std::intptr_t>(record),
                          record, record ? recordReleasesLocked(state, record) : 0u,
                          ticket};
}

void PendingPosts::dropUnposted() noexcept
{
    try {
        forgetPosts({m_posts.data(), m_count}, ~std::uint64_t{0});
    } catch (...) {
        // Left under way, a stop of their record waits for them until its bound.
    }
}

void PendingPosts::postAll()
{
    if (t_heldPosts == nullptr) {
        postUnlessReleased({m_posts.data(), m_count});
    } else {
        for (std::size_t i = 0; i < m_count; ++i) {
            const PendingPost& post = m_posts[i];
            if (HeldPosts* held = t_heldPosts) {
                if (held->hold(post))
                    continue;
                held->release();
            }
            postUnlessReleased({&post, 1});
        }
    }
    m_count = 0;
    if (RegistrationRecord* queued = std::exchange(m_queued, nullptr))
        startQueuedScan(queued);
}

HeldPosts::HeldPosts() : m_outer(t_heldPosts)
{
    t_heldPosts = this;
}

HeldPosts::~HeldPosts()
{
    try {
        release();
    } catch (...) {
        // A post that fails here is lost as one that fails anywhere else would be.
    }
}

bool HeldPosts::hold(const PendingPost& post)
{
    if (!m_active || m_count == m_posts.size())
        return false;
    m_posts[m_count++] = post;
    return true;
}

void HeldPosts::release()
{
    if (!m_active)
        return;
    m_active = false;
    if (t_heldPosts == this)
        t_heldPosts = m_outer;
    postUnlessReleased({m_posts.data(), m_count});
    m_count = 0;
}

int showDriverBox(const char* text, const char* caption, unsigned style, int quietAnswer)
{
    DriverState& state = driverState();
    bool enabled = false;
    {
        std::lock_guard lock(state.mutex);
        enabled = state.messagesEnabled;
    }
    if (!enabled)
        return quietAnswer;
    return driverPlatform().messageBox(text, caption, style);
}

namespace {

std::atomic<bool> g_driverAskNoticed{false};

// The line a client that cannot show the dialog gets on standard error (not the diagnostic
// log: the user must see it to know what to do instead).
void writeSetupDialogNotice(const std::string& why)
{
    const std::string line = "VYKDRV32: the \"Configure Hardware\" dialog was not shown (" + why +
                             ") and answered Cancel; set the hardware up without it in section "
                             "[Setup] of \"VYKDRV.INI\" (" +
                             driverConfigPath() +
                             ": \"SpectrometerType\", \"ADCType\", \"Initialized=1\" ...) "
                             "or with VYK_ConfigEx.\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void resetSetupDialogNotice()
{
    g_driverAskNoticed.store(false, std::memory_order_relaxed);
}

int runSetupDialog(SetupAsk ask)
{
    // The dialog edits the model's copy; only its OK writes the configuration back.
    SetupDialog model;
    const SetupDialogAnswer shown = driverPlatform().runSetupDialog(model);
    const int answer = shown.answer;
    if (!shown.shown) {
        const bool byDriver = ask == SetupAsk::ByDriver || driverStartingOnThisThread();
        if (!byDriver || !g_driverAskNoticed.exchange(true, std::memory_order_relaxed))
            writeSetupDialogNotice(shown.whyNotShown);
    }
    if (answer == kIdOk)
        model.apply();
    else
        model.cancel();
    return answer;
}

void showInitializationIncomplete()
{
    DriverState& state = driverState();
    bool configured = false;
    {
        std::lock_guard lock(state.mutex);
        configured = (state.startupFlags & kStartupConfigured) != 0;
    }
    if (!configured)
        runSetupDialog(SetupAsk::ByDriver);

    std::uint16_t flags = 0;
    bool enabled = false;
    {
        std::lock_guard lock(state.mutex);
        flags = state.startupFlags;
        enabled = state.messagesEnabled;
    }
    std::string text = "Initialization incomplete:\r";
    if (!(flags & kStartupInterruptHandler))
        text += "ISR not installed\r";
    if (!(flags & kStartupParametersSet))
        text += "Parameters not set\r";
    if (!(flags & kStartupDataBuffer))
        text += "Data buffer allocate failed\r";
    if (!(flags & kStartupFloatBuffers))
        text += "Floating point buffers not available\r";
    if (!(flags & kStartupTimerSet))
        text += "Timer not set\r";
    text += "Execution not permitted.";
    if (!enabled)
        return;
    DriverPlatform& platform = driverPlatform();
    platform.messageBeep(kMbIconExclamation);
    platform.messageBox(text.c_str(), kCaptionWarning, kMbOk | kMbIconWarning);
}

void debugLog(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    driverPlatform().debugOutput(text);
}

} // namespace driver::core
