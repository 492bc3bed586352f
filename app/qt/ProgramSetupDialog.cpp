#include "app/qt/ProgramSetupDialog.h"

#include "driver/core/SetupDialogModel.h"
#include "driver/include/vykdrv32.h"
#include "driver/ui/SetupDialogWindow.h"
#include "platform/win/c/pwin_system.h"

#include <utility>

ProgramSetupDialogHook::ProgramSetupDialogHook(std::function<bool()> withoutHardware)
    : m_withoutHardware(std::move(withoutHardware))
{
    pwin_SetDialogHook("Setup", &ProgramSetupDialogHook::run, this);
}

ProgramSetupDialogHook::~ProgramSetupDialogHook()
{
    pwin_SetDialogHook("Setup", nullptr, nullptr);
}

std::optional<uint16_t> ProgramSetupDialogHook::takeWithheldAdcType()
{
    return std::exchange(m_withheld, std::nullopt);
}

intptr_t ProgramSetupDialogHook::run(void* context, const char*, void* param)
{
    if (!context || !param)
        return PWIN_IDCANCEL;
    auto& hook = *static_cast<ProgramSetupDialogHook*>(context);
    using driver::core::SetupList;
    auto& model = *static_cast<driver::core::SetupDialogModel*>(param);
    const int answer = driver::ui::execSetupDialog(model);
    if (answer != PWIN_IDOK || !hook.m_withoutHardware || !hook.m_withoutHardware())
        return answer;
    // Without hardware the driver is given none: what the user chose is the program's to keep.
    hook.m_withheld = model.adcTypeOfRow(model.selection(SetupList::Adc)).value_or(VYK_ADC_NONE);
    const int none = model.rowOfAdcType(VYK_ADC_NONE);
    if (none < 0)
        return PWIN_IDCANCEL; // no way to hand the driver none: it keeps what it had
    model.select(SetupList::Adc, none);
    return answer;
}
