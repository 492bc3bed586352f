#include "platform/qt/KeyState.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace platform::qt {
namespace {

constexpr xcb_keysym_t kPause = 0xff13;
constexpr xcb_keysym_t kCancel = 0xff69;
constexpr xcb_keysym_t kBreak = 0xff6b;
constexpr xcb_keysym_t kControlLeft = 0xffe3;
constexpr xcb_keysym_t kControlRight = 0xffe4;

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};

// The key codes that carry the stop key's and Ctrl's symbols in the display's keyboard map.
struct StopKeyCodes
{
    std::vector<xcb_keycode_t> stop;
    std::vector<xcb_keycode_t> control;
};

StopKeyCodes keyCodesOf(xcb_connection_t* connection)
{
    StopKeyCodes codes;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (!setup || setup->max_keycode < setup->min_keycode)
        return codes;
    const xcb_keycode_t first = setup->min_keycode;
    const auto count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeReply> reply(
        xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, first, count), nullptr));
    if (!reply || reply->keysyms_per_keycode == 0)
        return codes;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    for (int i = 0; i < length; ++i) {
        const auto code = static_cast<xcb_keycode_t>(first + i / reply->keysyms_per_keycode);
        const xcb_keysym_t symbol = symbols[i];
        std::vector<xcb_keycode_t>* list = nullptr;
        if (symbol == kPause || symbol == kCancel || symbol == kBreak)
            list = &codes.stop;
        else if (symbol == kControlLeft || symbol == kControlRight)
            list = &codes.control;
        if (list && (list->empty() || list->back() != code))
            list->push_back(code);
    }
    return codes;
}

bool anyDown(const uint8_t* keys, const std::vector<xcb_keycode_t>& codes)
{
    for (const xcb_keycode_t code : codes) {
        if (keys[code / 8] & (1u << (code % 8)))
            return true;
    }
    return false;
}

xcb_connection_t* programConnection()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 =
        application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    return connection;
}

struct Disconnect
{
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// A connection of its own to the display that selects key presses on the program's top-level
// windows. The X server sends a key event to every client that selected it on the window, so
// this connection receives each press, however short, while the program's own connection
// holds it unread behind a GUI thread that a script keeps busy. It watches only while the
// GUI thread is away from its event loop: the first question arms it, and the loop's next
// pass (the end of the macro, or a DoEvents) disarms it and drops what it saw, so a press
// while the program was idle never stops a later macro. GUI thread only.
class StopKeyWatch
{
public:
    bool pressedSinceAsked()
    {
        if (m_unusable || !programConnection())
            return false;
        if (!m_connection && !connect())
            return false;
        xcb_connection_t* connection = m_connection.get();
        selectNewWindows();
        if (!m_armed) {
            m_armed = true;
            QTimer::singleShot(0, QCoreApplication::instance(), [this] { disarm(); });
        }
        bool pressed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
                if ((key->state & XCB_MOD_MASK_CONTROL) &&
                    std::find(m_codes.stop.begin(), m_codes.stop.end(), key->detail) !=
                        m_codes.stop.end())
                    pressed = true;
            }
            // Anything else (an error for a window that has gone) only needs freeing.
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            m_connection.reset();
            m_unusable = true;
        }
        return pressed;
    }

    // Stops watching and drops every press the server sent until now.
    void disarm()
    {
        m_armed = false;
        if (!m_connection)
            return;
        xcb_connection_t* connection = m_connection.get();
        const uint32_t none[] = {XCB_EVENT_MASK_NO_EVENT};
        for (const xcb_window_t id : std::exchange(m_windows, {}))
            xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, none);
        // A round trip: every press the server sent before it stopped sending is then here,
        // and is dropped with the rest.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            std::free(event);
    }

private:
    bool connect()
    {
        // The display the program's connection uses: $DISPLAY, as Qt reads it by default.
        m_connection.reset(xcb_connect(nullptr, nullptr));
        if (!m_connection || xcb_connection_has_error(m_connection.get())) {
            m_connection.reset();
            m_unusable = true;
            return false;
        }
        m_codes = keyCodesOf(m_connection.get());
        if (m_codes.stop.empty()) {
            m_connection.reset();
            m_unusable = true;
            return false;
        }
        return true;
    }

    void selectNewWindows()
    {
        const uint32_t mask[] = {XCB_EVENT_MASK_KEY_PRESS};
        bool changed = false;
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (!window->isTopLevel() || !window->handle())
                continue;
            const auto id = static_cast<xcb_window_t>(window->winId());
            if (std::find(m_windows.begin(), m_windows.end(), id) != m_windows.end())
                continue;
            // Event masks are kept per client: the program's own selection is untouched.
            xcb_change_window_attributes(m_connection.get(), id, XCB_CW_EVENT_MASK, mask);
            m_windows.push_back(id);
            changed = true;
        }
        if (changed)
            xcb_flush(m_connection.get());
    }

    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    StopKeyCodes m_codes;
    std::vector<xcb_window_t> m_windows;
    bool m_armed = false;
    // No display to watch (not X11, no connection, no stop key in the keyboard map).
    bool m_unusable = false;
};

StopKeyWatch& stopKeyWatch()
{
    static StopKeyWatch watch;
    return watch;
}

} // namespace

bool stopKeyPressedSinceAsked()
{
    return stopKeyWatch().pressedSinceAsked();
}

void forgetStopKeyPresses()
{
    stopKeyWatch().disarm();
}

bool stopKeyHeld()
{
    xcb_connection_t* connection = programConnection();
    if (!connection)
        return false;
    // A round trip to the server is not free: a tight loop asks at most every 30 ms, well
    // inside the time a key is held down.
    static std::chrono::steady_clock::time_point lastAsked;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastAsked < std::chrono::milliseconds(30))
        return false;
    lastAsked = now;
    // The keyboard map is read once per connection; a program has one.
    static std::once_flag mapped;
    static StopKeyCodes codes;
    std::call_once(mapped, [&] { codes = keyCodesOf(connection); });
    if (codes.stop.empty() || codes.control.empty())
        return false;
    std::unique_ptr<xcb_query_keymap_reply_t, FreeReply> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    if (!keymap)
        return false;
    return anyDown(keymap->keys, codes.control) && anyDown(keymap->keys, codes.stop);
}

bool isStopKey(const QKeyEvent& key)
{
    if (!(key.modifiers() & Qt::ControlModifier))
        return false;
    if (key.key() == Qt::Key_Pause || key.key() == Qt::Key_Cancel)
        return true;
    const quint32 symbol = key.nativeVirtualKey();
    return symbol == kPause || symbol == kCancel || symbol == kBreak;
}

} // namespace platform::qt
