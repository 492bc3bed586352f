// A one-thread client with a message window, as a plain C program is written: it registers its
// window, calls VYK_ContinuousScan on its only thread, and its window's handler stops the scan
// at the third buffer-full message. A scan that runs on the caller's thread lets the caller's
// window have its messages between scans, so the call comes back; a scan whose data comes
// from elsewhere (a board's interrupt) returns at once, and the client's own message loop
// (GetMessage, DispatchMessage) sees the messages. On the simulated device of every back-end
// family, with the library on platform/win (real windows, queues and clock).
//
// A call that never returns is ended by a second thread after a generous bound, which then
// fails the case instead of hanging the run.
#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverStartup.h"
#include "driver/core/DriverState.h"
#include "driver/include/vykdrv32.h"
#include "driver/usb/PavikSolviOperationSet.h"
#include "platform/win/c/pwin.h"
#include "tests/driver/core/SimulatedFamilies.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace driver::core {
namespace {

using test::families;
using test::Family;

constexpr std::uint32_t kKey = 31;
constexpr int kIntegrationMs = 5;
constexpr int kStopAtBufferFull = 3;
// Far above what three scans of any family take, even under a sanitizer on a loaded machine.
constexpr auto kBound = std::chrono::seconds(20);
// Posted by the second thread when the bound has passed: the client's loop gives up.
constexpr unsigned kGiveUp = PWIN_WM_USER + 1;
// Failed scans the client starts again after.
constexpr int kRestarts = 3;

// The client: its window, its buffers and what its handler saw.
struct WindowClient
{
    std::array<float, 4096> buffer{};
    PWIN_HWND window = 0;
    int bufferFull = 0;
    bool stopped = false;
    bool gaveUp = false;
    // Whether the client is inside its VYK_ContinuousScan call.
    bool inCall = false;
    int restarts = 0;

    static PWIN_LRESULT handle(void* context, PWIN_HWND, PWIN_UINT message, PWIN_WPARAM wParam,
                               PWIN_LPARAM)
    {
        auto* client = static_cast<WindowClient*>(context);
        if (message == kGiveUp) {
            client->gaveUp = true;
        } else if (message == VYK_MSG_BUFFER_FULL && wParam == 0) {
            ++client->bufferFull;
            VYK_BufferEmpty(kKey, 0);
            if (client->bufferFull == kStopAtBufferFull) {
                VYK_Stop(kKey);
                client->stopped = true;
            }
        } else if ((message == VYK_MSG_TIMEOUT || message == VYK_MSG_OVERRUN ||
                    message == VYK_MSG_ABORTED) &&
                   !client->inCall && !client->stopped && client->restarts < kRestarts) {
            // A board's scan whose interrupt a loaded machine lost ended the continuous scan
            // (its watchdog gave it up): the client starts it again from its own loop.
            ++client->restarts;
            VYK_ContinuousScan(kKey);
        }
        return 0;
    }
};

// A second thread that, unless disarmed within the bound, notes the failure, stops the scan
// and wakes the client's loop.
class Bound
{
public:
    explicit Bound(PWIN_HWND window)
        : m_thread([this, window] {
              std::unique_lock lock(m_mutex);
              if (m_changed.wait_for(lock, kBound, [&] { return m_disarmed; }))
                  return;
              m_expired = true;
              lock.unlock();
              VYK_Stop(kKey);
              pwin_PostMessage(window, kGiveUp, 0, 0);
          })
    {}
    ~Bound() { disarm(); }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

    // Ends the watch; true when the bound had passed first.
    bool disarm()
    {
        {
            std::lock_guard lock(m_mutex);
            m_disarmed = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_expired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_disarmed = false;
    bool m_expired = false;
    std::thread m_thread;
};

class WindowStopsScanTest : public testing::TestWithParam<Family>
{
protected:
    void SetUp() override
    {
        usb::resetPavikSolviState();
        m_plug = GetParam().plug();
        detachDriver();
        setDriverPlatform(nullptr);
        attachDriver();
        m_client.window = pwin_CreateMessageWindow(&WindowClient::handle, &m_client, nullptr);
        ASSERT_NE(m_client.window, 0u);
    }

    void TearDown() override
    {
        VYK_Stop(kKey);
        VYK_UnRegister(kKey);
        detachDriver();
        pwin_DestroyWindow(m_client.window);
        m_plug.reset();
    }

    std::shared_ptr<test::Plug> m_plug;
    WindowClient m_client;
};

TEST_P(WindowStopsScanTest, ContinuousScanEndsWhenTheCallersOwnWindowStopsIt)
{
    const Family& family = GetParam();
    ASSERT_EQ(VYK_ConfigEx(static_cast<int16_t>(family.spectrometer),
                           static_cast<int16_t>(family.adc), 0, 0, 1, 0),
              VYK_SUCCESS);
    {
        std::lock_guard lock(driverState().mutex);
        ASSERT_STREQ(driverState().ops.name, family.operationSet);
    }
    RegistrationRecord record{};
    record.size = static_cast<int16_t>(sizeof(RegistrationRecord));
    record.instanceKey = kKey;
    record.window = m_client.window;
    record.integration = kIntegrationMs;
    record.scansToAverage = 1;
    record.channelEnables[0] = 1;
    record.channelBuffers[0] = m_client.buffer.data();
    ASSERT_EQ(VYK_Register(&record), VYK_SUCCESS);
    ASSERT_EQ(VYK_ParamSet(&record), VYK_SUCCESS);

    Bound bound(m_client.window);
    m_client.inCall = true;
    EXPECT_EQ(VYK_ContinuousScan(kKey), VYK_SUCCESS);
    m_client.inCall = false;
    // The client's own message loop, for the scans that went on after the call returned.
    PWIN_MSG msg;
    while (!m_client.stopped && !m_client.gaveUp && pwin_GetMessage(&msg, 0, 0, 0) > 0)
        pwin_DispatchMessage(&msg);
    const bool expired = bound.disarm();
    EXPECT_FALSE(expired) << "the scan went on until a second thread stopped it after "
                          << kBound.count() << " s (" << m_client.bufferFull
                          << " buffer-full messages handled)";
    EXPECT_TRUE(m_client.stopped);
    EXPECT_GE(m_client.bufferFull, kStopAtBufferFull);
}

INSTANTIATE_TEST_SUITE_P(Families, WindowStopsScanTest, testing::ValuesIn(families()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace driver::core
