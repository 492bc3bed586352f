#pragma once

namespace app::automation {

// While the object lives, the user's own input (keys, mouse buttons and wheel, touch, tablet,
// shortcuts, context menus, drops and the window manager's close of a window) that the GUI
// thread delivers is delivered with the thread's
// nobody-at-the-screen scopes lifted (platform::win::AttendedScope): a box or dialog the user
// asks for while an outside client's call waits (its scan, say) shows to the user and waits
// for the user's answer, while what the call itself raises stays unshown. The filter goes in
// front of every application event filter made before the outermost object, so that no other
// sees the input first. Nests. GUI thread only.
class UserInputAttended
{
public:
    UserInputAttended();
    ~UserInputAttended();
    UserInputAttended(const UserInputAttended&) = delete;
    UserInputAttended& operator=(const UserInputAttended&) = delete;
};

} // namespace app::automation
