#include "platform/framework/Commands.h"

#include <QApplication>
#include <QLineEdit>

namespace platform::framework {

void commitPendingEdit()
{
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // isModified: typed since the text was last set; a committed value is shown anew, which
    // clears the flag, and so does this commit for an edit whose handler shows nothing.
    if (edit == nullptr || !edit->isModified() || edit->isReadOnly())
        return;
    edit->setModified(false);
    emit edit->editingFinished();
}

CommandState queryCommandState(CommandTarget& route, unsigned id)
{
    CommandState state;
    CmdUI ui(id);
    route.OnCmdMsg(id, &ui);
    if (ui.handled) {
        state.enabled = ui.enabled().value_or(true);
    } else {
        state.enabled = route.hasCommandHandler(id);
    }
    state.check = ui.check();
    state.text = ui.text();
    return state;
}

bool executeCommand(CommandTarget& route, unsigned id)
{
    try {
        commitPendingEdit();
        if (!queryCommandState(route, id).enabled) {
            return false;
        }
        return route.OnCmdMsg(id, nullptr);
    } catch (...) {
        return false;
    }
}

} // namespace platform::framework
