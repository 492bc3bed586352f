/*
 * Every override calls the same method on the platform given at construction, with the same
 * arguments, and returns its result unchanged. A derived class that overrides some calls therefore
 * still gets the wrapped platform's behaviour for all the others. The wrapped platform is held by
 * reference and not owned, so it must outlive this object.
 */
#pragma once

// A driver platform that hands every call to another one: a test's stand-in derives from it
// and overrides only the calls it watches or changes.
#include "driver/core/DriverPlatform.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace driver::core::test {

class ForwardingDriverPlatform : public DriverPlatform
{
public:
    // Explicit, so a DriverPlatform is never turned into a forwarder by implicit conversion.
    explicit ForwardingDriverPlatform(DriverPlatform& real) : m_real(real) {}

    bool postMessage(std::uint32_t window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override
    {
        return m_real.postMessage(window, message, wParam, lParam);
    }
    void pumpMessages() override { m_real.pumpMessages(); }
    void sleepMs(std::uint32_t ms) override { m_real.sleepMs(ms); }
    // The caller's lock, condition variable and stop predicate go through as they are, so the
    // wrapped wait runs on the caller's own mutex and is woken by the caller's notifications.
    bool waitMs(std::uint32_t ms, std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                const std::function<bool()>& stop) override
    {
        return m_real.waitMs(ms, lock, wake, stop);
    }
    bool waitMsOrMessage(std::uint32_t ms, std::unique_lock<std::mutex>& lock,
                         std::condition_variable& wake, const std::function<bool()>& stop) override
    {
        return m_real.waitMsOrMessage(ms, lock, wake, stop);
    }
    std::uint32_t timeMs() override { return m_real.timeMs(); }
    bool beginTimerPeriod() override { return m_real.beginTimerPeriod(); }
    void endTimerPeriod() override { m_real.endTimerPeriod(); }
    std::uint32_t setOneShotTimer(std::uint32_t delayMs, TimerCallback callback,
                                  std::uintptr_t user) override
    {
        return m_real.setOneShotTimer(delayMs, callback, user);
    }
    void killTimer(std::uint32_t timerId) override { m_real.killTimer(timerId); }
    int messageBox(const char* text, const char* caption, unsigned style) override
    {
        return m_real.messageBox(text, caption, style);
    }
    void messageBeep(unsigned type) override { m_real.messageBeep(type); }
    int runModalDialog(const char* name, void* param) override
    {
        return m_real.runModalDialog(name, param);
    }
    SetupDialogAnswer runSetupDialog(SetupDialogModel& model) override
    {
        return m_real.runSetupDialog(model);
    }
    void debugOutput(const char* text) override { m_real.debugOutput(text); }

protected:
    // Protected so a derived class can call the wrapped platform directly, for example to make the
    // real post after it has recorded or held one.
    DriverPlatform& m_real;
};

} // namespace driver::core::test
