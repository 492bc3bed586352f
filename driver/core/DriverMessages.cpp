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

namespace driver::core {

namespace {

// The innermost HeldPosts alive on this thread, if any.
thread_local HeldPosts* t_heldPosts = nullptr;

std::uint32_t recordReleasesLocked(const DriverState& state, const RegistrationRecord* record)
{
    const auto it = state.recordReleases.find(record);
    return it == state.recordReleases.end() ? 0u : it->second;
}

// Posts the messages, in order, but those whose record has been released since they were
// collected. The checks and the count of posts in flight are one hold of the mutex for the whole
// batch; the posts themselves hold no lock. A release waits until the posts counted before it
// are done (waitForPostsInFlight).
void postUnlessReleased(std::span<const PendingPost> posts)
{
    static_assert(4 * (kChannels + 2) <= 64, "a batch's posts fit the mask");
    DriverState& state = driverState();
    std::uint64_t toPost = 0;
    int count = 0;
    std::size_t half = 0;
    {
        std::lock_guard lock(state.mutex);
        for (std::size_t i = 0; i < posts.size(); ++i) {
            const PendingPost& post = posts[i];
            if (post.record && recordReleasesLocked(state, post.record) != post.releases)
                continue;
            toPost |= std::uint64_t{1} << i;
            ++count;
        }
        if (count == 0)
            return;
        half = state.postGeneration & 1u;
        state.postsInFlight[half] += count;
    }
    DriverPlatform& platform = driverPlatform();
    for (std::size_t i = 0; i < posts.size(); ++i)
        if (toPost & (std::uint64_t{1} << i))
            platform.postMessage(posts[i].window, posts[i].message, posts[i].wParam,
                                 posts[i].lParam);
    bool last = false;
    {
        std::lock_guard lock(state.mutex);
        // (A detach resets the counts meanwhile.)
        const int done = std::min(state.postsInFlight[half], count);
        state.postsInFlight[half] -= done;
        last = done > 0 && state.postsInFlight[half] == 0;
    }
    if (last)
        state.postsDone.notify_all();
}

} // namespace

void noteRecordReleasedLocked(DriverState& state, const RegistrationRecord* record)
{
    if (record)
        ++state.recordReleases[record];
}

void waitForPostsInFlight()
{
    DriverState& state = driverState();
    std::unique_lock lock(state.mutex);
    // Posts beginning from now on count in the other half and are not waited for: a release
    // waits only for what is already under way, however busy other scans keep posting.
    const std::size_t half = state.postGeneration++ & 1u;
    state.postsDone.wait(lock, [&] { return state.postsInFlight[half] == 0; });
}

void PendingPosts::add(std::uint32_t window, std::uint32_t message, std::uintptr_t wParam,
                       const RegistrationRecord* record)
{
    if (m_count == m_posts.size())
        return;
    m_posts[m_count++] = {window, message,
                          wParam, reinterpret_cast<std::intptr_t>(record),
                          record, record ? recordReleasesLocked(driverState(), record) : 0u};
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
