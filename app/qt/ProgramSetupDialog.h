#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// The driver's "Configure Hardware" dialog as the program shows it, installed as the driver's
// set-up hook for as long as the object lives: the driver's own dialog, except that while the
// program runs without hardware ("/none") the A/D converter the user chooses is kept for the
// program and the driver is handed none with the rest of the answer. So the driver connects no
// hardware, and no scan of any window runs on the converter chosen, while the choice still
// reaches the window's configuration (takeWithheldAdcType). GUI thread.
class ProgramSetupDialogHook
{
public:
    // withoutHardware: asked at each dialog's OK, whether the program runs without hardware.
    explicit ProgramSetupDialogHook(std::function<bool()> withoutHardware);
    ~ProgramSetupDialogHook();
    ProgramSetupDialogHook(const ProgramSetupDialogHook&) = delete;
    ProgramSetupDialogHook& operator=(const ProgramSetupDialogHook&) = delete;

    // The A/D converter the last dialog answered with OK chose while the driver was handed none
    // in its place; empty when there was none since the last call. Clears it.
    std::optional<uint16_t> takeWithheldAdcType();

private:
    static intptr_t run(void* context, const char* dialogName, void* param);

    std::function<bool()> m_withoutHardware;
    std::optional<uint16_t> m_withheld;
};
