#include "app/qt/ProgramSetupDialog.h"

#include "driver/core/SetupDialogModel.h"
#include "driver/include/vykdrv32.h"
#include "driver/ui/SetupDialogWindow.h"
#include "platform/win/c/pwin_system.h"

#include <string>
#include <utility>

namespace {

using driver::core::SetupList;

struct NamedAdc
{
    const char* text;
    uint16_t adcType;
};

// The A/D converters of the driver's dialog, by the text its list shows.
constexpr NamedAdc kDialogAdcs[] = {
    {"Dovrin/Elvast", VYK_ADC_DOVRIN},
    {"Brontel-ISA/Fornic", VYK_ADC_BRONTEL},
    {"Brontel-USB", VYK_ADC_BRONTELUSB},
    {"Cadrel-PCI", VYK_ADC_CADRELPCI},
    {"DAQ700", VYK_ADC_DAQ700},
    {"Solvi", VYK_ADC_SOLVI},
    {"Xandel", VYK_ADC_XANDEL},
    {"Fornic-PC104", VYK_ADC_FORNICPC104},
    {"Serial (RS-232) A/D", VYK_ADC_SERIAL},
    {"Pavik", VYK_ADC_PAVIK},
    {"Trevan", VYK_ADC_TREVAN},
    {"Solvi+", VYK_ADC_SOLVIPLUS},
    {"Ulmar", VYK_ADC_ULMARADC},
    {"Pavik+", VYK_ADC_PAVIKPLUS},
    {"Quarn", VYK_ADC_QUARN},
    {"NONE", VYK_ADC_NONE},
};

const char* const kNone = "NONE";

// The row of the list that reads `text`; -1 when there is none.
int rowOf(const driver::core::SetupDialogModel& model, SetupList list, const std::string& text)
{
    for (int row = 0; row < model.count(list); ++row)
        if (model.item(list, row) == text)
            return row;
    return -1;
}

} // namespace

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
    auto& model = *static_cast<driver::core::SetupDialogModel*>(param);
    const int answer = driver::ui::execSetupDialog(model);
    if (answer != PWIN_IDOK || !hook.m_withoutHardware || !hook.m_withoutHardware())
        return answer;
    // Without hardware the driver is given none: what the user chose is the program's to keep.
    const int chosen = model.selection(SetupList::Adc);
    const std::string text = chosen >= 0 ? model.item(SetupList::Adc, chosen) : std::string();
    hook.m_withheld = VYK_ADC_NONE;
    for (const NamedAdc& adc : kDialogAdcs)
        if (text == adc.text)
            hook.m_withheld = adc.adcType;
    const int none = rowOf(model, SetupList::Adc, kNone);
    if (none < 0)
        return PWIN_IDCANCEL; // no way to hand the driver none: it keeps what it had
    model.select(SetupList::Adc, none);
    return answer;
}
