/*
 * Implements the exported message functions over per-thread queues. Each window belongs to one
 * thread queue, and posted messages carry the tick count at which they were posted. A sent message
 * calls the handler directly when the caller owns the target queue; otherwise it goes on the
 * target's sent list while the sender waits. SendMessage, PeekMessage and GetMessage first run
 * handleSentLocked on their own queue under its lock, so sent messages are served before a posted
 * one is taken. Every state change is followed by updateSignalLocked and a notify of the queue's
 * condition variable.
 */
#include "platform/win/ExportGuard.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/c/pwin_messages.h"
#include "platform/win/c/pwin_timers.h"

#include <string>
#include <unordered_map>

using namespace platform::win;

namespace {

// Process-wide table of registered names; next hands out numbers upward from 0xC000, so the first
// new name gets 0xC000 and the second 0xC001.
struct RegisteredMessages
{
    std::mutex mutex;
    std::unordered_map<std::string, PWIN_UINT> numbers; // by lower-case name
    PWIN_UINT next = 0xC000;
};

RegisteredMessages& registeredMessages()
{
    // Never deleted, so no static destructor runs on the table at exit and calls made that late
    // still find it.
    static auto* messages = new RegisteredMessages;
    return *messages;
}

// A window filter is usable when it selects all, thread messages, or a window of the queue.
bool filterIsUsable(PWIN_HWND hwnd, const ThreadQueue& queue)
{
    if (hwnd == 0 || hwnd == PWIN_HWND_THREAD_MESSAGES) {
        return true;
    }
    auto window = findWindow(hwnd);
    // A window of another thread's queue makes the filter unusable, so the caller fails at once
    // instead of waiting for messages this queue never holds.
    return window && window->queue.get() == &queue;
}

} // namespace

PWIN_API PWIN_HWND pwin_CreateMessageWindow(PWIN_WNDPROC proc, void* context,
                                            PWIN_RELEASEPROC release)
{
    return exportGuard<PWIN_HWND>("pwin_CreateMessageWindow", 0, [&]() -> PWIN_HWND {
        auto window = createWindow(proc, context, release);
        if (!window) {
            // The context is released here on failure, so the caller never frees it, whichever way
            // the call ends.
            if (release) {
                release(context);
            }
            return 0;
        }
        return window->hwnd;
    });
}

PWIN_API PWIN_BOOL pwin_DestroyWindow(PWIN_HWND hwnd)
{
    return destroyWindow(hwnd) ? 1 : 0;
}

PWIN_API PWIN_BOOL pwin_IsWindow(PWIN_HWND hwnd)
{
    return findWindow(hwnd) ? 1 : 0;
}

PWIN_API PWIN_BOOL pwin_PostMessage(PWIN_HWND hwnd, PWIN_UINT message, PWIN_WPARAM wParam,
                                    PWIN_LPARAM lParam)
{
    return exportGuard<PWIN_BOOL>("pwin_PostMessage", 0, [&]() -> PWIN_BOOL {
        return postMessage(hwnd, message, wParam, lParam, pwin_GetTickCount()) ? 1 : 0;
    });
}

PWIN_API PWIN_LRESULT pwin_SendMessage(PWIN_HWND hwnd, PWIN_UINT message, PWIN_WPARAM wParam,
                                       PWIN_LPARAM lParam)
{
    auto window = findWindow(hwnd);
    if (!window) {
        return 0;
    }
    // The calling thread owns the target queue, so the handler runs at once on this stack without
    // queuing.
    if (window->queue->ownedByCaller()) {
        return callHandler(*window, message, wParam, lParam);
    }
    auto self = currentThreadQueue();
    // A thread without a queue has nowhere to wait for the reply, so the send returns 0.
    if (!self) {
        return 0;
    }
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    {
        auto& target = *window->queue;
        std::lock_guard lock(target.mutex);
        // Checked under the target's lock, so nothing is queued to a queue or window already torn
        // down, where the sender would wait with no one to answer.
        if (!target.alive || !window->alive) {
            return 0;
        }
        target.sent.push_back(sent);
        target.updateSignalLocked();
        target.cv.notify_all();
    }
    // While waiting, handle what other threads send to this thread's windows, so two
    // threads sending to each other do not wait for ever.
    std::unique_lock lock(self->mutex);
    for (;;) {
        handleSentLocked(*self, lock);
        if (sent->done) {
            return sent->result;
        }
        self->cv.wait(lock);
    }
}

PWIN_API PWIN_BOOL pwin_PeekMessage(PWIN_MSG* msg, PWIN_HWND hwnd, PWIN_UINT filterMin,
                                    PWIN_UINT filterMax, PWIN_UINT removeFlags)
{
    auto queue = currentThreadQueue();
    if (!msg || !queue || !filterIsUsable(hwnd, *queue)) {
        return 0;
    }
    std::unique_lock lock(queue->mutex);
    // Sent messages are handled even when the posted message is only peeked with PM_NOREMOVE.
    handleSentLocked(*queue, lock);
    return takeMessageLocked(*queue, *msg, hwnd, filterMin, filterMax,
                             (removeFlags & PWIN_PM_REMOVE) != 0)
               ? 1
               : 0;
}

PWIN_API PWIN_BOOL pwin_GetMessage(PWIN_MSG* msg, PWIN_HWND hwnd, PWIN_UINT filterMin,
                                   PWIN_UINT filterMax)
{
    auto queue = currentThreadQueue();
    if (!msg || !queue || !filterIsUsable(hwnd, *queue)) {
        return -1;
    }
    std::unique_lock lock(queue->mutex);
    for (;;) {
        handleSentLocked(*queue, lock);
        if (takeMessageLocked(*queue, *msg, hwnd, filterMin, filterMax, true)) {
            // WM_QUIT gives 0 and errors give -1, so a loop running while the result is above 0
            // stops on both.
            return msg->message == PWIN_WM_QUIT ? 0 : 1;
        }
        // A sent message's handler may have destroyed the filter window.
        if (hwnd != 0 && hwnd != PWIN_HWND_THREAD_MESSAGES && !findWindow(hwnd)) {
            return -1;
        }
        queue->cv.wait(lock);
    }
}

PWIN_API PWIN_LRESULT pwin_DispatchMessage(const PWIN_MSG* msg)
{
    if (!msg) {
        return 0;
    }
    // Looked up again, so a message whose window was destroyed after it was taken is dropped and 0
    // returned.
    auto window = findWindow(msg->hwnd);
    if (!window) {
        return 0;
    }
    return callHandler(*window, msg->message, msg->wParam, msg->lParam);
}

PWIN_API void pwin_PostQuitMessage(int exitCode)
{
    auto queue = currentThreadQueue();
    if (!queue) {
        return;
    }
    std::lock_guard lock(queue->mutex);
    // Quit is a flag rather than a queued message: repeated calls leave one pending quit holding
    // the latest code.
    queue->quit = true;
    queue->quitCode = exitCode;
    queue->updateSignalLocked();
    queue->cv.notify_all();
}

PWIN_API PWIN_UINT pwin_RegisterWindowMessage(const char* name)
{
    return exportGuard<PWIN_UINT>("pwin_RegisterWindowMessage", 0, [&]() -> PWIN_UINT {
        if (!name || !*name) {
            return 0;
        }
        std::string key(name);
        // ASCII case folding, independent of the process's locale.
        for (char& c : key) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        auto& messages = registeredMessages();
        std::lock_guard lock(messages.mutex);
        // Names compare case-insensitively, so "MyMsg" and "MYMSG" get the same number.
        auto it = messages.numbers.find(key);
        if (it != messages.numbers.end()) {
            return it->second;
        }
        // 0xC000 through 0xFFFF gives 0x4000 numbers; after that, new names get 0 while names
        // already known still get theirs.
        if (messages.next > 0xFFFF) {
            return 0;
        }
        const PWIN_UINT number = messages.next++;
        messages.numbers.emplace(std::move(key), number);
        return number;
    });
}

PWIN_API int pwin_GetQueueWaitHandle(void)
{
    return exportGuard<int>("pwin_GetQueueWaitHandle", -1, [&]() -> int {
        auto queue = currentThreadQueue();
        return queue ? queue->fd : -1;
    });
}

PWIN_API int pwin_GetQueueLength(void)
{
    return exportGuard<int>("pwin_GetQueueLength", 0, [&]() -> int {
        auto queue = currentThreadQueue();
        if (!queue)
            return 0;
        std::lock_guard lock(queue->mutex);
        // Posted messages plus one for a pending quit; sent messages are not counted.
        return static_cast<int>(queue->posted.size()) + (queue->quit ? 1 : 0);
    });
}
