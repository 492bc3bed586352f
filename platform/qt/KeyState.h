#pragma once

class QKeyEvent;

namespace platform::qt {

// Whether a key event the program's event loop delivers is Ctrl+Break: Ctrl held with Pause or
// Cancel, or, on X11, with the Break symbol the Pause key gives while Ctrl is held, which Qt
// names no key.
bool isStopKey(const QKeyEvent& key);

// Whether Ctrl+Break is held down on the keyboard at this moment, asked of the display server
// directly, so it is seen while the GUI thread is busy and no key event has been read yet
// (a script looping without DoEvents). Break is the Pause key with Ctrl, on some keyboards
// Cancel. Always false where the platform is not X11 (offscreen, Wayland). The server is
// asked at most every 30 ms; calls in between answer false.
bool stopKeyHeld();

// Whether Ctrl+Break was pressed on one of the program's windows since the last call, however
// briefly, while the GUI thread was kept from its event loop (a script looping without
// DoEvents). Presses made while the event loop ran are the loop's own and are not counted.
// Always false where the platform is not X11. GUI thread only.
bool stopKeyPressedSinceAsked();

// Drops every Ctrl+Break press the watch behind stopKeyPressedSinceAsked holds, once a press
// has been taken: the same tap, also seen held down, must not stop the next script, which may
// start before the event loop runs again. GUI thread only.
void forgetStopKeyPresses();

} // namespace platform::qt
