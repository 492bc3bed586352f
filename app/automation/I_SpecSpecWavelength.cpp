/*
 * Exposes a spectrometer's wavelength calibration to automation clients. A dispatch table binds
 * member and argument names to the methods below, which read through onChannel or onView and
 * convert between pixels and wavelengths with the view's CSpectrometerConfiguration. A coefficient
 * read fetches all four of a channel's coefficients and returns one. A coefficient write reads all
 * four, replaces one and stores them back, then refills the document's wavelength array and the
 * chart's X data so both follow the new calibration. Each method passes onChannel or onView a
 * fallback answer: false, 0.0 or 0.
 */
#include "app/automation/I_SpecSpecWavelength.h"

#include "app/spectrum/HarluneSpectrumDoc.h"
#include "platform/automation/FailureReports.h"
#include "platform/chart/Xrt.h"

#include <algorithm>
#include <vector>

using platform::automation::ByRef;
using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using Configuration = CSpectrometerConfiguration;

const DispatchTable& I_SpecSpecWavelength::table()
{
    // The lambda builds the table once, on the first call, and later calls return the same static
    // object; C++ runs that first initialisation only once, even under concurrent calls.
    static const DispatchTable t = [] {
        using C = I_SpecSpecWavelength;
        DispatchBinder<C> b;
        // The members every window interface shares go in first, ahead of this interface's own.
        addWindowMembers(b);
        // arraySize ties the wavelengths argument of GetAllWavelengths to kPixelCountSize, so the
        // client is told how large an array to pass.
        b.method("GetAllWavelengths", &C::GetAllWavelengths, {"channel", "wavelengths"})
            .arraySize("wavelengths", kPixelCountSize)
            .method("GetStartingWavelength", &C::GetStartingWavelength, {"channel"})
            .method("GetEndingWavelength", &C::GetEndingWavelength, {"channel"})
            .method("GetCoefficientsFromDevice", &C::GetCoefficientsFromDevice)
            .method("GetWavelength", &C::GetWavelength, {"channel", "pixel"})
            .method("GetPixel", &C::GetPixel, {"channel", "wavelength"})
            .indexedProperty("FirstCoefficient", &C::GetFirstCoefficient, &C::SetFirstCoefficient,
                             {"channel"})
            .indexedProperty("SecondCoefficient", &C::GetSecondCoefficient,
                             &C::SetSecondCoefficient, {"channel"})
            .indexedProperty("ThirdCoefficient", &C::GetThirdCoefficient, &C::SetThirdCoefficient,
                             {"channel"})
            .indexedProperty("Intercept", &C::GetIntercept, &C::SetIntercept, {"channel"});
        return b.table();
    }();
    return t;
}

bool I_SpecSpecWavelength::GetAllWavelengths(int16_t channel, ByRef<double> wavelengths)
{
    return onChannel(channel, false, [&](Configuration& c) {
        // take asks the client's array for the configuration's pixel count of values; a null
        // answer ends the call with false before anything is written.
        double* out = wavelengths.take(c.GetPixelCount());
        if (out == nullptr)
            return false;
        c.FillWavelengths(channel, out);
        return true;
    });
}

double I_SpecSpecWavelength::GetStartingWavelength(int16_t channel)
{
    return onChannel(channel, 0.0, [&](Configuration& c) {
        // The intercept is reported as the starting wavelength, widened to double.
        return static_cast<double>(c.GetWLIntercept(channel));
    });
}

double I_SpecSpecWavelength::GetEndingWavelength(int16_t channel)
{
    return onChannel(channel, 0.0,
                     [&](Configuration& c) { return c.GetLastPixelWavelength(channel); });
}

bool I_SpecSpecWavelength::GetCoefficientsFromDevice()
{
    return onView(false, [](CHarluneSpectrumView& view) {
        // The view loads the device's coefficients only while its flag is clear; the message
        // is handled on this thread before the call returns.
        view.setCoefficientsLoaded(false);
        view.OnLoadDeviceCoefficients(0);
        if (view.deviceCoefficientsRead())
            return true;
        // The device gave none: the calibration stays, and the call says so.
        platform::automation::FailureReports::add(
            "No coefficients were loaded: the connected device did not supply them.");
        return false;
    });
}

double I_SpecSpecWavelength::GetWavelength(int16_t channel, int16_t pixel)
{
    return onChannel(channel, 0.0, [&](Configuration& c) {
        // Example: with 2048 pixels last is 2047, so pixel -3 reads the wavelength of pixel 0 and
        // pixel 3000 that of pixel 2047; a pixel out of range gives an end wavelength instead of
        // failing.
        const int last = static_cast<int>(c.GetPixelCount()) - 1;
        return c.PixelToWavelength(channel, std::clamp(int{pixel}, 0, last));
    });
}

int16_t I_SpecSpecWavelength::GetPixel(int16_t channel, double wavelength)
{
    // The wavelength is narrowed to single precision first; with no value from toSingle the call
    // answers 0 without looking up the channel, otherwise the lookup uses the narrowed value.
    const std::optional<float> single = toSingle(wavelength);
    if (!single)
        return 0;
    return onChannel(channel, int16_t{0}, [&](Configuration& c) {
        return static_cast<int16_t>(c.WavelengthToPixel(channel, static_cast<double>(*single)));
    });
}

double I_SpecSpecWavelength::coefficient(int16_t channel, int index, std::source_location where)
{
    // index selects one of the four coefficients the configuration fills; where is passed through
    // so a report names the member that was called, not this helper.
    return onChannel(
        channel, 0.0,
        [&](Configuration& c) {
            // Zeroed first, so a slot the configuration leaves unfilled reads 0.
            float coefficients[4] = {};
            c.GetWavelengthCoefs(channel, coefficients);
            return static_cast<double>(coefficients[index]);
        },
        where);
}

void I_SpecSpecWavelength::setCoefficient(int16_t channel, int index, double value,
                                          std::source_location where)
{
    // Channel and value are both checked before the view is looked up, because onView, unlike
    // onChannel, does not take the channel; either failing leaves the calibration as it was.
    const std::optional<float> single = toSingle(value);
    if (!validChannel(channel) || !single)
        return;
    onView(
        false,
        [&](CHarluneSpectrumView& view) {
            Configuration& c = view.configuration();
            // Read, change one slot, write back: the other three coefficients keep their values.
            float coefficients[4] = {};
            c.GetWavelengthCoefs(channel, coefficients);
            coefficients[index] = *single;
            c.SetWavelengthCoefs(channel, coefficients);
            // The document's wavelengths of the channel follow the new calibration, and the
            // chart takes them as the channel's X values (all 4096 points, as every plot does).
            SpectrumArray& wavelengths = view.document().spectra().wavelengths[channel];
            c.FillWavelengths(channel, wavelengths.data());
            // A chart handle of 0 means there is no chart to update; the document's wavelengths
            // are updated all the same.
            if (view.chartData() != 0)
                platform::chart::XrtDataSetXData(view.chartData(), channel, wavelengths.data(),
                                                 kSpectrumPoints, 0);
            // Only a change to the coefficient at index 0 runs the view's unscale command.
            if (index == 0)
                view.OnUnscale();
            return true;
        },
        where);
}
