/*
 * Drives the analog outputs of a spectrum window's converter, which is either a Pavik-plugin
 * Mavrin or a Brontel USB DAC, chosen when the object is built. Each channel keeps a gain and an
 * offset. SetValue turns a value into counts as (value − offset) / gain, and SetVoltage turns
 * volts into counts over a 0 to 5 V span. Both go through countsOf and then SetRawValue, which
 * clamps the counts to 0..full scale and writes to the run's view or to the target view.
 * makeForRun wraps a fresh object in RunAnalogOutput, which releases it when the wrapper is
 * destroyed.
 */
#include "app/automation/I_SpecAnalogOutput.h"

#include "app/spectrum/HarluneSpectrumView.h"
#include "platform/automation/FailureReports.h"

#include <cmath>
#include <limits>
#include <string>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneSpectrumView;

namespace {

// Highest count for a Mavrin converter: SetRawValue clamps to it, and SetRange and SetVoltage
// divide spans by it plus one.
constexpr double kMavrinFullScale = 65534.0;
// The same role for a Brontel converter.
constexpr double kBrontelFullScale = 4095.0;

// The run's hold on its object: the run's eight outputs through the object's members, and the
// object's reference released with the run.
class RunAnalogOutput : public app::spectrum::TimeAnalogOutput
{
public:
    // Takes over the reference of the object created with new in makeForRun.
    explicit RunAnalogOutput(I_SpecAnalogOutput* object) : m_object(object) {}
    ~RunAnalogOutput() override { m_object->Release(); }
    RunAnalogOutput(const RunAnalogOutput&) = delete;
    RunAnalogOutput& operator=(const RunAnalogOutput&) = delete;

    // The channel is checked while still int32 so that wide values cannot wrap into valid ones;
    // for example, 65536 would narrow to 0. Failures are discarded.
    void SetRange(int32_t channel, double minimum, double maximum) override
    {
        if (channel >= 0 && channel < I_SpecAnalogOutput::kChannels)
            (void)m_object->SetRange(static_cast<int16_t>(channel), minimum, maximum);
    }
    void SetValue(int32_t channel, double value) override
    {
        if (channel >= 0 && channel < I_SpecAnalogOutput::kChannels)
            (void)m_object->SetValue(static_cast<int16_t>(channel), value);
    }

private:
    I_SpecAnalogOutput* m_object;
};

} // namespace

// The members marked unguarded are the ones whose code touches only the object's gain and offset
// arrays, never a window.
const DispatchTable& I_SpecAnalogOutput::table()
{
    static const DispatchTable t = [] {
        using C = I_SpecAnalogOutput;
        DispatchBinder<C> b;
        addWindowMembers(b);
        b.method("SetRawValue", &C::SetRawValue, {"channel", "counts"})
            .method("SetRange", &C::SetRange, {"channel", "low", "high"})
            .unguarded()
            .method("SetValue", &C::SetValue, {"channel", "value"})
            .method("SetVoltage", &C::SetVoltage, {"channel", "volts"})
            .indexedProperty("Gain", &C::GetGain, &C::SetGain, {"channel"})
            .unguarded()
            .indexedProperty("Offset", &C::GetOffset, &C::SetOffset, {"channel"})
            .unguarded();
        return b.table();
    }();
    return t;
}

std::unique_ptr<app::spectrum::TimeAnalogOutput> I_SpecAnalogOutput::makeForRun(View& view)
{
    // The unique_ptr owns the wrapper, and the wrapper's destructor releases this object.
    return std::make_unique<RunAnalogOutput>(new I_SpecAnalogOutput(&view));
}

I_SpecAnalogOutput::I_SpecAnalogOutput(View* runView)
    : SpectrumAutomationObject("I_SpecAnalogOutput"), m_runView(runView)
{
    // With gain 1 and offset 0, SetValue writes the value itself as counts until a range is set.
    m_gain.fill(1.0);
    m_offset.fill(0.0);
    // The kind is that of the window the object starts on; a run's object takes its own
    // window's, so a run in a window that is not active drives that window's converter.
    View* view = runView;
    // With no run view, the selection's target frame is used; 0 means no frame.
    if (view == nullptr) {
        const uint32_t frame = m_selection.target();
        AutomationFrame* main = automationFrame();
        view = frame != 0 && main != nullptr ? main->spectrumView(frame) : nullptr;
    }
    if (view == nullptr)
        return;
    // A Pavik plugin state of 1 is checked first, so it wins over a Brontel DAC when both are
    // present.
    if (view->pavikPluginState() == 1) {
        m_kind = kMavrin;
        m_fullScale = kMavrinFullScale;
    } else if (view->brontelDacState() == 1) {
        m_kind = kBrontelUSB;
        m_fullScale = kBrontelFullScale;
    } else {
        // With neither, kind, scale and voltage span keep their member initial values.
        return;
    }
    m_voltageMinimum = 0.0;
    m_voltageMaximum = 5.0;
}

bool I_SpecAnalogOutput::validChannel(int16_t channel)
{
    if (channel >= 0 && channel < kChannels)
        return true;
    // refuse's result is returned, which hasConverter's || shows to be false.
    return platform::automation::FailureReports::refuse(
        "Nothing was done: the analog outputs are 0 to " + std::to_string(kChannels - 1) +
        ", not " + std::to_string(channel) + ".");
}

bool I_SpecAnalogOutput::hasConverter() const
{
    return m_kind != kNoConverter ||
           platform::automation::FailureReports::refuse(
               "Nothing was written: the window's spectrometer has no analog output.");
}

int32_t I_SpecAnalogOutput::countsOf(double quotient)
{
    // A zero gain makes the quotient infinite or NaN: nothing sensible to write but 0.
    if (!std::isfinite(quotient))
        return 0;
    // Out-of-range doubles are clamped before the cast, because converting them to int32 is
    // undefined. For example, 3e9 becomes INT32_MAX, which SetRawValue then cuts to full scale.
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    if (quotient <= kLowest)
        return std::numeric_limits<int32_t>::min();
    if (quotient >= kHighest)
        return std::numeric_limits<int32_t>::max();
    // The cast truncates toward zero, so 12.9 becomes 12.
    return static_cast<int32_t>(quotient);
}

bool I_SpecAnalogOutput::SetRawValue(int16_t channel, int32_t counts)
{
    // Without a converter there is nothing to write to: say so.
    if (!hasConverter())
        return false;
    const int32_t limit = static_cast<int32_t>(m_fullScale);
    // On a Mavrin converter, 70000 becomes 65534 and −5 becomes 0.
    if (counts > limit)
        counts = limit;
    if (counts < 0)
        counts = 0;
    // The driver answers 0 when the converter did not take the value (not open, not fitted,
    // or its firmware has no output): that is no write.
    const auto write = [&](View& v) {
        // The Mavrin call takes no channel; only the Brontel write uses it.
        const int32_t written = m_kind == kMavrin ? v.CallPavikSetMavrinDA(counts)
                                                  : v.CallBrontelUSBDACWriteValue(channel, counts);
        if (written != 0)
            return true;
        platform::automation::FailureReports::add(
            "Nothing was written: the analog output did not take the value " +
            std::to_string(counts) + ".");
        return false;
    };
    // A run writes to its own window without going through the target selection.
    return m_runView != nullptr ? write(*m_runView) : onView(false, write);
}

bool I_SpecAnalogOutput::SetRange(int16_t channel, double low, double high)
{
    if (!validChannel(channel))
        return false;
    if (!std::isfinite(low) || !std::isfinite(high))
        return platform::automation::FailureReports::refuse(
            "Nothing was done: the range's ends are not both numbers.");
    m_offset[channel] = low;
    // Example on a Brontel converter: SetRange(0, 0, 10) gives gain 10/4096. SetValue(0, 5) then
    // yields 5 / (10/4096) = 2048 counts. If low equals high, the gain is 0, and countsOf turns
    // the result into 0.
    m_gain[channel] = (high - low) / (m_fullScale + 1.0);
    return true;
}

bool I_SpecAnalogOutput::SetValue(int16_t channel, double value)
{
    if (!validChannel(channel) || !hasConverter())
        return false;
    return SetRawValue(channel, countsOf((value - m_offset[channel]) / m_gain[channel]));
}

bool I_SpecAnalogOutput::SetVoltage(int16_t channel, double volts)
{
    if (!validChannel(channel) || !hasConverter())
        return false;
    if (volts > m_voltageMaximum)
        volts = m_voltageMaximum;
    if (volts < m_voltageMinimum)
        volts = m_voltageMinimum;
    // On a Brontel converter the step is 5/4096 V, so 2.5 V gives 2048 counts. 5 V gives 4096
    // counts, which SetRawValue cuts to 4095.
    const double step = (m_voltageMaximum - m_voltageMinimum) / (m_fullScale + 1.0);
    return SetRawValue(channel, countsOf(volts / step));
}

double I_SpecAnalogOutput::GetGain(int16_t channel)
{
    // −1 marks a bad channel; validChannel has already filed the report.
    return validChannel(channel) ? m_gain[channel] : -1.0;
}

void I_SpecAnalogOutput::SetGain(int16_t channel, double gain)
{
    if (!validChannel(channel))
        return;
    // A zero gain is accepted here, and countsOf handles the infinite quotient it causes.
    if (std::isfinite(gain))
        m_gain[channel] = gain;
    else
        platform::automation::FailureReports::add("Nothing was done: the gain is not a number.");
}

double I_SpecAnalogOutput::GetOffset(int16_t channel)
{
    return validChannel(channel) ? m_offset[channel] : -1.0;
}

void I_SpecAnalogOutput::SetOffset(int16_t channel, double offset)
{
    if (!validChannel(channel))
        return;
    if (std::isfinite(offset))
        m_offset[channel] = offset;
    else
        platform::automation::FailureReports::add("Nothing was done: the offset is not a number.");
}
