/*
 * Handlers for the spectrum frame's dialog bars. Each one first asks the script through the verify
 * callback, then takes the frame's active view and either writes into its registration record or
 * calls one of its accessory operations. Handlers that can change what the next scan asks for keep
 * a copy of the record from before the change, and startIfChanged compares that copy with the
 * record afterwards. Acquisition edits are read strictly by typedInteger, clamped to the window's
 * limits and saturated into the record's fields. The integration spin and the integration edit
 * share m_skipIntegrationEdit, so the edit does not read back the value the spin has just written.
 */
#include "app/qt/SpectrumFrameControls.h"

#include "app/res/MenuVerify.h"
#include "app/shell/AcquisitionValues.h"
#include "app/shell/NumberText.h"
#include "app/spectrum/AcquisitionBar.h"

#include <algorithm>
#include <optional>

using namespace app::res;
using app::spectrum::saturateIntegration;
using app::spectrum::saturateMicroseconds;
using app::spectrum::saturateRecordShort;

namespace {

// The text as the original controls hand it over: at most `limit` characters.
int leadingInt(const std::string& text, size_t limit)
{
    // Unlike typedInteger, this does no checking of its own: the Norrel intensity handlers pass on
    // whatever atoiC makes of the cut text.
    return app::text::atoiC(text.substr(0, limit).c_str());
}

// A whole number typed into an acquisition edit (at most `limit` characters, blanks around it
// allowed), saturated at the 64-bit range; nothing when the text is not a number, so that a
// slip ("abc", an emptied edit, "12x") keeps the value the window has.
std::optional<long long> typedInteger(const std::string& text, size_t limit)
{
    // The text is cut before it is trimmed, so with limit 10 the text "  12345678901" becomes "
    // 12345678" and then 12345678.
    const std::string cut = text.substr(0, limit);
    const size_t first = cut.find_first_not_of(" \t");
    // An empty edit, or one holding only blanks, gives nothing.
    if (first == std::string::npos)
        return std::nullopt;
    const size_t last = cut.find_last_not_of(" \t");
    const std::string number = cut.substr(first, last - first + 1);
    // One leading sign is allowed, and the digit check starts after it.
    size_t digits = number[0] == '-' || number[0] == '+' ? 1 : 0;
    // A lone "-" or "+" has no digits, so it gives nothing.
    if (digits == number.size())
        return std::nullopt;
    // Every character after the sign must be a decimal digit, so "12x" and "1 2" (a blank inside
    // the number) are both refused.
    for (size_t i = digits; i < number.size(); ++i)
        if (number[i] < '0' || number[i] > '9')
            return std::nullopt;
    return app::text::atollC(number.c_str());
}

// Ranges of the bar's other edits, the same as their spins'; the flash delay also stops at
// what the record's 16-bit field holds.
constexpr long long kAveragesMinimum = app::spectrum::kAveragesSpinMinimum;
constexpr long long kAveragesMaximum = app::spectrum::kAveragesSpinMaximum;
constexpr long long kBoxcarMaximum = app::spectrum::kBoxcarSpinMaximum;
constexpr long long kFlashDelayMaximum =
    std::min<long long>(app::spectrum::kFlashDelaySpinMaximum, 0x7FFF);

} // namespace

// Either function may be empty; view() and allowed() handle that case.
SpectrumFrameControls::SpectrumFrameControls(SpectrumFrameBarWindow& bars,
                                             std::function<SpectrumFrameView*()> activeView,
                                             std::function<int32_t(int32_t)> verify)
    : m_bars(bars), m_activeView(std::move(activeView)), m_verify(std::move(verify))
{}

SpectrumFrameView* SpectrumFrameControls::view()
{
    // With no view provider there is never a view, so every handler returns without doing
    // anything.
    return m_activeView ? m_activeView() : nullptr;
}

bool SpectrumFrameControls::allowed(int32_t action)
{
    // An empty verify callback allows every action.
    return !m_verify || m_verify(action) != 0;
}

bool SpectrumFrameControls::OnIntegrationSpin(int delta)
{
    if (!allowed(mvAcquisitionParametersIntegrationTime))
        return false;
    SpectrumFrameView* v = view();
    // Without a view, the step is let through but nothing is stored.
    if (v == nullptr)
        return true;
    RegistrationRecord& record = v->record();
    const bool microseconds = record.microsecondFlag == 1;
    long long value = 0;
    // There are three step sizes. The Ulmar steps 1000 µs (its edit counts in ms), other
    // microsecond records step 10 µs, and millisecond records step 1.
    if (microseconds && v->adcType() == kAdcUlmar) {
        value = static_cast<long long>(record.microsecondIntegrationTime) + delta * 1000LL;
    } else if (microseconds) {
        // For example, 1234 µs plus one step gives 1244, which rounds down to 1240. A value of -3
        // loses ((-3 % 10) + 10) % 10 = 7 and becomes -10.
        value = static_cast<long long>(record.microsecondIntegrationTime) + delta * 10LL;
        // Down to a multiple of 10 (toward minus infinity; the clamp below takes care of
        // anything under the lower limit).
        value -= ((value % 10) + 10) % 10;
    } else {
        value = static_cast<long long>(record.integration) + delta;
    }
    // The limits are unsigned: a step below zero stays at the lower limit instead of
    // wrapping round to the upper one.
    const long long lower = v->integrationMinimum();
    // The upper limit is raised to the lower one when the maximum is below the minimum, because
    // std::clamp needs lower <= upper.
    const long long upper = std::max<long long>(lower, v->integrationMaximum());
    value = std::clamp(value, lower, upper);
    // The copy is taken before the store so that startIfChanged can compare it with the result.
    const RegistrationRecord before = record;
    if (microseconds)
        record.microsecondIntegrationTime = saturateMicroseconds(value);
    else
        record.integration = saturateIntegration(value);

    // The skip lasts for the refill only, even when the refill fails.
    struct SkipDuringRefill
    {
        bool& skip;
        explicit SkipDuringRefill(bool& flag) : skip(flag) { skip = true; }
        ~SkipDuringRefill() { skip = false; }
    } skipping(m_skipIntegrationEdit);
    // While the flag is set, the first call to OnIntegrationTimeChanged clears it and returns
    // without reading the text.
    v->UpdateAcquisitionBar();
    // The scan starts only after the bar shows the new value.
    startIfChanged(*v, before);
    return true;
}

// Each buddied spin is mapped to its script action. Spins that are not listed, the integration
// spin among them, are always allowed.
bool SpectrumFrameControls::allowSpin(unsigned spin)
{
    switch (spin) {
    case IDC_AVERAGE_SPIN:
        return allowed(mvAcquisitionParametersAverage);
    case IDC_BOXCAR_SPIN:
        return allowed(mvAcquisitionParametersBoxcar);
    case IDC_STROBE_FREQUENCY_SPIN:
        return allowed(mvAcquisitionParametersFlashDelay);
    case IDC_NORREL_VIS_SPIN:
        return allowed(mvUSBNorrelVisIntensity);
    case IDC_NORREL_UV_SPIN:
        return allowed(mvUSBNorrelUVIntensity);
    default:
        return true;
    }
}

void SpectrumFrameControls::OnIntegrationTimeChanged(const std::string& text)
{
    // The flag is used up by a single echo.
    if (m_skipIntegrationEdit) {
        // The spin has already stored this value.
        m_skipIntegrationEdit = false;
        return;
    }
    SpectrumFrameView* v = view();
    if (v == nullptr)
        return;
    const std::optional<long long> n = typedInteger(text, 30);
    if (!n)
        return;
    // Clamped to the window's limits as the spin clamps its steps; the edit then shows the
    // value kept (OnEditFinished).
    const long long lower = v->integrationMinimum();
    const long long upper = std::max<long long>(lower, v->integrationMaximum());
    RegistrationRecord& record = v->record();
    if (record.microsecondFlag == 1) {
        // The UlmarADC's edit counts in ms over a microsecond record.
        const long long us = v->adcType() == kAdcUlmar
                                 ? std::clamp<long long>(*n, -(1LL << 40), 1LL << 40) * 1000
                                 : *n;
        record.microsecondIntegrationTime = saturateMicroseconds(std::clamp(us, lower, upper));
    } else {
        // A millisecond record takes the number as it is.
        record.integration = saturateIntegration(std::clamp(*n, lower, upper));
    }
}

void SpectrumFrameControls::OnAverageChanged(const std::string& text)
{
    SpectrumFrameView* v = view();
    const std::optional<long long> n = typedInteger(text, 10);
    if (v != nullptr && n)
        v->record().scansToAverage =
            saturateRecordShort(std::clamp(*n, kAveragesMinimum, kAveragesMaximum));
}

void SpectrumFrameControls::OnBoxcarChanged(const std::string& text)
{
    SpectrumFrameView* v = view();
    const std::optional<long long> n = typedInteger(text, 10);
    if (v != nullptr && n)
        v->record().boxcarHalfWidth = saturateRecordShort(std::clamp(*n, 0LL, kBoxcarMaximum));
}

void SpectrumFrameControls::OnStrobeFrequencyChanged(const std::string& text)
{
    SpectrumFrameView* v = view();
    const std::optional<long long> n = typedInteger(text, 10);
    if (v == nullptr || !n)
        return;
    // The BrontelUSB takes at most 255.
    if (v->adcType() == kAdcBrontelUsb && *n > 255) {
        v->record().flashDelay = 255;
        m_bars.setText(IDC_STROBE_FREQUENCY, "255");
        return;
    }
    v->record().flashDelay = saturateRecordShort(std::clamp(*n, 0LL, kFlashDelayMaximum));
}

void SpectrumFrameControls::OnEditCommitted(unsigned edit, const std::string& text)
{
    SpectrumFrameView* v = view();
    if (v == nullptr)
        return;
    // The copy is taken before the edit's handler runs. An unknown edit id returns before the echo
    // or a scan.
    const RegistrationRecord before = v->record();
    switch (edit) {
    case IDC_INTEGRATION_TIME:
        OnIntegrationTimeChanged(text);
        break;
    case IDC_AVERAGE:
        OnAverageChanged(text);
        break;
    case IDC_BOXCAR:
        OnBoxcarChanged(text);
        break;
    case IDC_STROBE_FREQUENCY:
        OnStrobeFrequencyChanged(text);
        break;
    default:
        return;
    }
    // The echo runs even for rejected text, so the edit goes back to showing the kept value.
    OnEditFinished(edit);
    startIfChanged(*v, before);
}

void SpectrumFrameControls::startIfChanged(SpectrumFrameView& v, const RegistrationRecord& before)
{
    if (acquisitionValuesDiffer(before, v.record()))
        v.StartNextScan();
}

void SpectrumFrameControls::OnEditFinished(unsigned edit)
{
    SpectrumFrameView* v = view();
    if (v == nullptr)
        return;
    const RegistrationRecord& record = v->record();
    std::string shown;
    switch (edit) {
    case IDC_INTEGRATION_TIME:
        if (record.microsecondFlag == 1)
            shown =
                std::to_string(v->adcType() == kAdcUlmar ? record.microsecondIntegrationTime / 1000
                                                         : record.microsecondIntegrationTime);
        else
            shown = std::to_string(record.integration);
        break;
    case IDC_AVERAGE:
        shown = std::to_string(record.scansToAverage);
        break;
    case IDC_BOXCAR:
        shown = std::to_string(record.boxcarHalfWidth);
        break;
    case IDC_STROBE_FREQUENCY:
        shown = std::to_string(record.flashDelay);
        break;
    default:
        return;
    }
    m_bars.setText(edit, shown);
}

void SpectrumFrameControls::OnTecSetPointKillFocus(const std::string& text)
{
    if (SpectrumFrameView* v = view()) {
        // Only the first 10 characters are parsed. There is no script check here, and the set
        // point is marked pending for the view to act on.
        v->setCoolerSetPoint(app::text::atofC(text.substr(0, 10).c_str()));
        v->setSetPointPending(1);
    }
}

void SpectrumFrameControls::OnNorrelVisIntensityChanged(const std::string& text)
{
    if (!allowed(mvUSBNorrelVisIntensity))
        return;
    if (SpectrumFrameView* v = view())
        v->CallPavikNorrelSetVisLampIntensity(leadingInt(text, 10));
}

void SpectrumFrameControls::OnNorrelUvIntensityChanged(const std::string& text)
{
    if (!allowed(mvUSBNorrelUVIntensity))
        return;
    if (SpectrumFrameView* v = view())
        v->CallPavikNorrelSetUVLampIntensity(leadingInt(text, 10));
}

void SpectrumFrameControls::OnCorrectForDark(bool checked)
{
    if (!allowed(mvAcquisitionParametersCorrectForElectricalDark))
        return;
    if (SpectrumFrameView* v = view()) {
        const RegistrationRecord before = v->record();
        v->record().correctForDark = checked ? 1 : 0;
        startIfChanged(*v, before);
    }
}

// The view's strobe flag and the record's strobeFlashSelect are kept in step. Strobe enable, the
// Mavrin LED and the Norrel shutter all go through here.
void SpectrumFrameControls::setStrobe(SpectrumFrameView& v, bool on)
{
    v.setStrobeEnable(on ? 1 : 0);
    v.record().strobeFlashSelect = on ? 1 : 0;
}

void SpectrumFrameControls::OnStrobeEnable(bool checked)
{
    if (!allowed(mvAcquisitionParametersStrobeEnable))
        return;
    if (SpectrumFrameView* v = view()) {
        const RegistrationRecord before = v->record();
        setStrobe(*v, checked);
        // The Mavrin LED check box mirrors the strobe check box, and OnMavrinLedOn mirrors it
        // back.
        m_bars.setCheck(IDC_MAVRIN_LED_ON, checked);
        startIfChanged(*v, before);
    }
}

void SpectrumFrameControls::OnMicroseconds()
{
    SpectrumFrameView* v = view();
    if (v == nullptr)
        return;
    const RegistrationRecord before = v->record();
    // The limits are set on the view and on the spin before the bar is refilled, so that the
    // refill uses the 10–655000 µs range.
    v->setIntegrationLimits(10, 655000);
    m_bars.setSpinRange(IDC_INTEGRATION_SPIN, 10, 655000);
    v->record().microsecondFlag = 1;
    v->UpdateAcquisitionBar();
    startIfChanged(*v, before);
}

void SpectrumFrameControls::ResetIntegrationTimeRange()
{
    SpectrumFrameView* v = view();
    if (v == nullptr)
        return;
    // There is no comparison and no scan here; OnMilliseconds adds them around this call.
    v->setIntegrationLimits(1, 65500);
    m_bars.setSpinRange(IDC_INTEGRATION_SPIN, 1, 65500);
    v->record().microsecondFlag = 0;
    v->UpdateAcquisitionBar();
}

void SpectrumFrameControls::OnMilliseconds()
{
    SpectrumFrameView* v = view();
    if (v == nullptr)
        return;
    const RegistrationRecord before = v->record();
    ResetIntegrationTimeRange();
    startIfChanged(*v, before);
}

int SpectrumFrameControls::microsecondsChecked()
{
    SpectrumFrameView* v = view();
    // -1 means no view; otherwise the check follows microsecondFlag. millisecondsChecked gives the
    // opposite answer.
    return v == nullptr ? -1 : (v->record().microsecondFlag == 1 ? 1 : 0);
}

int SpectrumFrameControls::millisecondsChecked()
{
    SpectrumFrameView* v = view();
    return v == nullptr ? -1 : (v->record().microsecondFlag == 1 ? 0 : 1);
}

void SpectrumFrameControls::OnMavrinLedOn(bool checked)
{
    if (!allowed(mvUSBMavrinLEDOn))
        return;
    if (SpectrumFrameView* v = view()) {
        const RegistrationRecord before = v->record();
        v->setMavrinLampOn(checked ? 1 : 0);
        m_bars.setCheck(IDC_STROBE_ENABLE, checked);
        setStrobe(*v, checked);
        startIfChanged(*v, before);
    }
}

void SpectrumFrameControls::OnMavrinModulate(bool checked)
{
    if (!allowed(mvUSBMavrinModulateLED))
        return;
    if (SpectrumFrameView* v = view())
        v->setMavrinModulation(checked ? 1 : 0);
}

void SpectrumFrameControls::OnMavrinGetTemperature(bool checked)
{
    if (!allowed(mvUSBMavrinGetTemperature))
        return;
    if (SpectrumFrameView* v = view())
        v->setMavrinTemperatureReadOut(checked ? 1 : 0);
}

void SpectrumFrameControls::OnMavrinDegree(bool celsius)
{
    if (!allowed(celsius ? mvUSBMavrinDegreeC : mvUSBMavrinDegreeF))
        return;
    if (SpectrumFrameView* v = view()) {
        v->setTemperatureInCelsius(celsius ? 1 : 0);
        // Both radio buttons are set, so that exactly one of them stays checked.
        m_bars.setCheck(IDC_MAVRIN_DEGREE_C, celsius);
        m_bars.setCheck(IDC_MAVRIN_DEGREE_F, !celsius);
    }
}

void SpectrumFrameControls::OnTecOn(bool checked)
{
    if (!allowed(mvWessorTECOn))
        return;
    if (SpectrumFrameView* v = view()) {
        v->setCoolerOn(checked ? 1 : 0);
        // Only the Xandel and the Ulmar have their sent cooler state reset.
        if (const uint16_t adc = v->adcType(); adc == kAdcXandel || adc == kAdcUlmar)
            v->setCoolerStateSent(kCoolerStateUnknown);
    }
}

void SpectrumFrameControls::OnGain(bool high)
{
    if (!allowed(high ? mvWessorHighGain : mvWessorLowGain))
        return;
    if (SpectrumFrameView* v = view()) {
        v->setHighGainMode(high ? 1 : 0);
        m_bars.setCheck(IDC_HIGH_GAIN, high);
        m_bars.setCheck(IDC_LOW_GAIN, !high);
        // The Xandel also receives the gain directly; other A/D types only get the mode flag.
        if (v->adcType() == kAdcXandel)
            v->SetXandelHighGain(high ? 1 : 0);
    }
}

void SpectrumFrameControls::OnNorrelVisLampOn(bool checked)
{
    if (!allowed(mvUSBNorrelVisOn))
        return;
    if (SpectrumFrameView* v = view())
        v->CallPavikNorrelSetVisLampOn(checked ? 1 : 0);
}

void SpectrumFrameControls::OnNorrelLampOn(bool checked)
{
    if (!allowed(mvUSBNorrelLampOn))
        return;
    if (SpectrumFrameView* v = view())
        v->CallPavikNorrelLampOn(checked ? 1 : 0);
}

void SpectrumFrameControls::OnNorrelShutterOpen(bool checked)
{
    if (!allowed(mvUSBNorrelShutterOpen))
        return;
    if (SpectrumFrameView* v = view()) {
        const RegistrationRecord before = v->record();
        v->CallPavikNorrelSetShutterOpened(checked ? 1 : 0);
        // Opening the Norrel shutter drives the strobe, just as the Mavrin LED does.
        m_bars.setCheck(IDC_STROBE_ENABLE, checked);
        setStrobe(*v, checked);
        startIfChanged(*v, before);
    }
}

void SpectrumFrameControls::OnNorrelSave()
{
    if (!allowed(mvUSBNorrelSave))
        return;
    if (SpectrumFrameView* v = view())
        v->CallPavikNorrelStoreCurrentPotValues();
}
