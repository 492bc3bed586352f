// The program asks for X11 in a Wayland session with an X server beside it, where Ctrl+Break
// can be seen, and keeps a platform the user chose.
#include "platform/qt/SessionPlatform.h"

#include "tests/platform/qt/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using platform::qt::preferX11InWaylandSession;
using platform::qt::x11WantedInSession;

namespace {

// One table row gives the four environment values, where a null pointer means the variable is
// unset. It also records whether -platform was on the command line and whether X11 is expected.
struct SessionCase
{
    const char* name;
    const char* qpaPlatform;
    const char* waylandDisplay;
    const char* sessionType;
    const char* display;
    bool platformArgument;
    bool x11;
};

TEST(SessionPlatformTest, AsksForX11OnlyInAWaylandSessionWithXWaylandAndNoChoiceMade)
{
    // A Wayland session is recognised from either WAYLAND_DISPLAY or XDG_SESSION_TYPE alone, but
    // X11 also needs a non-empty DISPLAY. An empty QT_QPA_PLATFORM counts as no choice, while any
    // non-empty value or -platform keeps the user's choice.
    const SessionCase cases[] = {
        {"Wayland session with XWayland", nullptr, "wayland-0", "wayland", ":0", false, true},
        {"Wayland display alone names the session", nullptr, "wayland-0", nullptr, ":0", false,
         true},
        {"session type alone names the session", nullptr, nullptr, "wayland", ":1", false, true},
        {"empty platform counts as none", "", "wayland-0", "wayland", ":0", false, true},
        {"the user chose Wayland", "wayland", "wayland-0", "wayland", ":0", false, false},
        {"the user chose X11", "xcb", "wayland-0", "wayland", ":0", false, false},
        {"the user chose offscreen", "offscreen", "wayland-0", "wayland", ":0", false, false},
        {"-platform on the command line", nullptr, "wayland-0", "wayland", ":0", true, false},
        {"no XWayland", nullptr, "wayland-0", "wayland", nullptr, false, false},
        {"empty DISPLAY is no XWayland", nullptr, "wayland-0", "wayland", "", false, false},
        {"an X11 session", nullptr, nullptr, "x11", ":0", false, false},
        {"no session type at all", nullptr, nullptr, nullptr, ":0", false, false},
        {"a console", nullptr, nullptr, "tty", nullptr, false, false},
        {"empty Wayland display", nullptr, "", "x11", ":0", false, false},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(x11WantedInSession(c.qpaPlatform, c.waylandDisplay, c.sessionType, c.display,
                                     c.platformArgument),
                  c.x11);
    }
}

// What the program's start does with its own environment and command line.
TEST(SessionPlatformTest, StartSetsX11ForQtAndKeepsTheUsersChoice)
{
    char program[] = "Harlune";
    char platformSwitch[] = "-platform";
    char wayland[] = "wayland";
    char* plain[] = {program, nullptr};
    char* chosen[] = {program, platformSwitch, wayland, nullptr};
    // These three objects create a Wayland session with an X display for the whole test. The
    // runner's own values come back when the test ends.
    ScopedEnv session("XDG_SESSION_TYPE", "wayland");
    ScopedEnv waylandDisplay("WAYLAND_DISPLAY", "wayland-0");
    ScopedEnv display("DISPLAY", ":0");
    {
        // Each inner block sets or clears QT_QPA_PLATFORM and restores it on exit. This stops the
        // "xcb" written by the first call from reaching the next block.
        ScopedEnv qpa("QT_QPA_PLATFORM", nullptr);
        // With argc 1 there is no -platform, so the call reports true and writes "xcb" into
        // QT_QPA_PLATFORM.
        EXPECT_TRUE(preferX11InWaylandSession(1, plain));
        ASSERT_NE(std::getenv("QT_QPA_PLATFORM"), nullptr);
        EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
    }
    {
        ScopedEnv qpa("QT_QPA_PLATFORM", nullptr);
        // argc 3 covers the program name, the switch and its value. Because -platform was given,
        // the variable stays unset.
        EXPECT_FALSE(preferX11InWaylandSession(3, chosen));
        EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
    }
    {
        ScopedEnv qpa("QT_QPA_PLATFORM", "wayland");
        // A platform the user already chose is left as it is, and the call reports false.
        EXPECT_FALSE(preferX11InWaylandSession(1, plain));
        EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "wayland");
    }
}

} // namespace
