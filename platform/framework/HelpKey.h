#pragma once

#include <cstdint>
#include <functional>

class QWidget;

namespace platform::framework {

// Help contexts of resources: the context of a dialog, a property page or a frame is its
// resource id plus this base, as the help map numbers them.
inline constexpr uint32_t HID_BASE_RESOURCE = 0x20000;
// The help context of a command is its id plus this base.
inline constexpr uint32_t HID_BASE_COMMAND = 0x10000;

// Gives a window its F1 key: pressed anywhere in the window (whatever control has the focus),
// it hands the context that `context` answers to the application's help (Application::WinHelp,
// which routes it to the main frame). The key's shortcut is a child of the window. GUI thread
// only.
void installHelpKey(QWidget* window, std::function<uint32_t()> context);

} // namespace platform::framework
