#pragma once

#include "platform/framework/CommandTarget.h"

#include <optional>
#include <string>

namespace platform::framework {

// The state of a command as its update handler leaves it. A command without an update handler
// is enabled exactly when some command handler is reachable.
struct CommandState
{
    bool enabled = false;
    std::optional<int> check;
    std::optional<std::string> text;
};

CommandState queryCommandState(CommandTarget& route, unsigned id);

// Runs a command from a menu, a tool-bar button, an accelerator or a dialog-bar control: a
// value typed into the focused edit and not yet committed is committed first (commitPendingEdit),
// then the command's update handler is asked and nothing runs when the command is disabled.
// Exceptions of the handler are caught (they must not reach the event loop). True when a
// handler ran.
bool executeCommand(CommandTarget& route, unsigned id);

// Commits a value typed into the application's focused line edit and not yet committed (its
// text changed since it was last set): the edit reports editingFinished, as Enter or leaving
// it would, so the value counts before a command that does not take the focus (a tool-bar
// button, an accelerator, a script's call) runs. Nothing happens without such an edit, so
// calling it again is harmless. GUI thread only.
void commitPendingEdit();

} // namespace platform::framework
