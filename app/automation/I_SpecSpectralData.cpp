/*
 * Lets automation clients read and replace the per-channel arrays the spectrum document holds, and
 * set the processing mode and the reference colour temperature. Each Get and Set member passes a
 * pointer to the ChannelSpectra member it works on to copyOut or copyIn. Those helpers check the
 * channel, size the transfer with spectralDataPixelCount and copy between the client's array and
 * the document. Refusals go through spectralDataRefuse, so every reason given to a client starts
 * with the same "Nothing was done:" prefix.
 */
#include "app/automation/I_SpecSpectralData.h"

#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "app/spectrum/SpectrumProcessing.h"
#include "platform/automation/FailureReports.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;

namespace {

bool spectralDataRefuse(const std::string& why)
{
    // Returns what FailureReports::refuse returns, so a caller can return this call as its own
    // answer.
    return platform::automation::FailureReports::refuse("Nothing was done: " + why);
}

// A channel outside 0 to 7 answers FALSE with why.
bool spectralDataValidChannel(int16_t channel)
{
    // The message is built from kSpectrumChannels, so its range follows the channel count; a
    // negative channel, or one at or above the count, is refused.
    if (channel >= 0 && channel < kSpectrumChannels)
        return true;
    return spectralDataRefuse("the channels are 0 to " + std::to_string(kSpectrumChannels - 1) +
                              ", not " + std::to_string(channel) + ".");
}

bool spectralDataShortArray(size_t count)
{
    // count is the number of values the copy needed, as copyOut and copyIn pass it.
    return spectralDataRefuse("the array holds fewer than " + std::to_string(count) + " values.");
}

// The spectrometer's pixel count as the copies take it, never beyond the document's arrays.
size_t spectralDataPixelCount(CHarluneSpectrumView& view)
{
    // The count is read as uint16_t before the cap: a count that is -1 as a signed value becomes
    // 65535 and is then capped to kSpectrumPoints, as is any count above it, so no copy runs past
    // the document's arrays.
    return std::min<size_t>(static_cast<uint16_t>(view.configuration().GetPixelCount()),
                            kSpectrumPoints);
}

} // namespace

const DispatchTable& I_SpecSpectralData::table()
{
    static const DispatchTable t = [] {
        using C = I_SpecSpectralData;
        DispatchBinder<C> b;
        // The two properties are bound before the shared window members, and the methods after
        // them.
        b.property("ProcessingMode", &C::GetProcessingMode, &C::SetProcessingMode)
            .property("ReferenceColorTemperature", &C::GetReferenceColorTemperature,
                      &C::SetReferenceColorTemperature);
        addWindowMembers(b);
        // kPixelCountSize is given here without an argument name, ahead of the methods that take
        // arrays.
        b.arraySize(kPixelCountSize)
            .method("GetDarkSpectrum", &C::GetDarkSpectrum, {"channel", "spectrum"})
            .method("GetReferenceSpectrum", &C::GetReferenceSpectrum, {"channel", "spectrum"})
            .method("GetSampleSpectrum", &C::GetSampleSpectrum, {"channel", "spectrum"})
            .method("GetSampleDarkSpectrum", &C::GetSampleDarkSpectrum, {"channel", "spectrum"})
            .method("GetDriftCorrectedSampleSpectrum", &C::GetDriftCorrectedSampleSpectrum,
                    {"channel", "spectrum"})
            .method("GetProcessedSpectrum", &C::GetProcessedSpectrum, {"channel", "spectrum"})
            .method("GetWavelengths", &C::GetWavelengths, {"channel", "wavelengths"})
            .method("SetDarkSpectrum", &C::SetDarkSpectrum, {"channel", "spectrum"})
            .method("SetReferenceSpectrum", &C::SetReferenceSpectrum, {"channel", "spectrum"})
            .method("SetSampleSpectrum", &C::SetSampleSpectrum, {"channel", "spectrum"})
            .method("SetDriftCorrectedSampleSpectrum", &C::SetDriftCorrectedSampleSpectrum,
                    {"channel", "spectrum"})
            .method("SetSampleDarkSpectrum", &C::SetSampleDarkSpectrum, {"channel", "spectrum"})
            .method("SetProcessedSpectrum", &C::SetProcessedSpectrum, {"channel", "spectrum"})
            .method("SetWavelengths", &C::SetWavelengths, {"channel", "wavelengths"})
            .method("ProcessedModesAvailable", &C::ProcessedModesAvailable)
            .method("ProcessSpectra", &C::ProcessSpectra)
            .method("GetIrradConvArray", &C::GetIrradConvArray, {"channel", "factors"})
            .method("SetIrradConvArray", &C::SetIrradConvArray, {"channel", "factors"});
        return b.table();
    }();
    return t;
}

int16_t I_SpecSpectralData::GetProcessingMode()
{
    return onView(int16_t{0}, [](CHarluneSpectrumView& view) {
        const ProcessingMode mode = view.processingMode();
        // Scope with the view's scope-minus-dark flag at 1 is reported as kScopeMinusDark, a code
        // with no ProcessingMode of its own; any other mode is reported as its enum value.
        if (mode == Scope && view.scopeMinusDark() == 1)
            return kScopeMinusDark;
        return static_cast<int16_t>(mode);
    });
}

void I_SpecSpectralData::SetProcessingMode(int16_t mode)
{
    onView(false, [&](CHarluneSpectrumView& view) {
        // The value stays stored when the script's VerifyMenu refuses the command. A value that
        // is no mode is not stored: the view would process and plot with it; Scope sets 0.
        if (mode == kScopeMinusDark) {
            view.setProcessingMode(Scope);
            view.setScopeMinusDark(1);
        } else if (mode >= Scope && mode <= SpecularReflection) {
            view.setProcessingMode(static_cast<ProcessingMode>(mode));
        }
        // A command runs for every value: Scope, kScopeMinusDark and any value outside the listed
        // modes all reach the default and run the Scope command.
        switch (mode) {
        case Absorbance:
            view.OnAbsorbanceMode();
            break;
        case Transmission:
            view.OnTransmissionMode();
            break;
        case RelativeIrradiance:
            view.OnRelativeIrradianceMode();
            break;
        case Custom:
            view.OnCustomMode();
            break;
        case SpecularReflection:
            view.OnSpecularReflectionMode();
            break;
        default:
            view.OnScopeMode();
            break;
        }
        return true;
    });
}

double I_SpecSpectralData::GetReferenceColorTemperature()
{
    return onView(0.0,
                  [](CHarluneSpectrumView& view) { return view.document().colorTemperature(); });
}

void I_SpecSpectralData::SetReferenceColorTemperature(double kelvin)
{
    // The curve divides by the temperature's fifth power: 0, negatives and non-finite values
    // would write meaningless factors into every active channel.
    if (!std::isfinite(kelvin) || !(kelvin > 0.0)) {
        spectralDataRefuse("a colour temperature is a number of kelvin above 0.");
        return;
    }
    onView(false, [&](CHarluneSpectrumView& view) {
        CHarluneSpectrumDoc& document = view.document();
        document.setColorTemperature(kelvin);
        // Each entry copies that channel's enable flag from the view's record, so curves are
        // computed for the enabled channels.
        std::array<uint16_t, kSpectrumChannels> active{};
        for (int k = 0; k < kSpectrumChannels; ++k)
            active[k] = static_cast<uint16_t>(view.record().channelEnables[k]);
        // The pixel count is the same capped count the copies use; the document's
        // assume-second-order setting is passed as a bool.
        app::spectrum::computeBlackbodyCurves(document.spectra(), active,
                                              static_cast<unsigned>(spectralDataPixelCount(view)),
                                              kelvin, document.assumeSecondOrder() != 0);
        return true;
    });
}

bool I_SpecSpectralData::copyOut(int16_t channel, ChannelArrays ChannelSpectra::*kind, Spectrum out,
                                 std::source_location where)
{
    // The channel is checked before onView, so a bad channel is refused before the view is looked
    // up.
    if (!spectralDataValidChannel(channel))
        return false;
    return onView(
        false,
        [&](CHarluneSpectrumView& view) {
            const size_t n = spectralDataPixelCount(view);
            // take gives null when the client's array cannot supply n values; the document is then
            // left unread and the client is told how many values were needed.
            double* target = out.take(n);
            if (target == nullptr)
                return spectralDataShortArray(n);
            // kind points to a ChannelArrays member, so this one helper serves every Get member;
            // the first n values of the channel's array are copied.
            const SpectrumArray& source = (view.document().spectra().*kind)[channel];
            std::copy_n(source.begin(), n, target);
            return true;
        },
        where);
}

bool I_SpecSpectralData::copyIn(int16_t channel, ChannelArrays ChannelSpectra::*kind, Spectrum in,
                                ChannelFlags ChannelSpectra::*stored, std::source_location where)
{
    if (!spectralDataValidChannel(channel))
        return false;
    return onView(
        false,
        [&](CHarluneSpectrumView& view) {
            const size_t n = spectralDataPixelCount(view);
            const double* source = in.take(n);
            if (source == nullptr)
                return spectralDataShortArray(n);
            ChannelSpectra& spectra = view.document().spectra();
            // Only the first n values of the document's array change; values beyond the pixel
            // count keep what they held.
            std::copy_n(source, n, (spectra.*kind)[channel].begin());
            // Members that pass no flag leave stored null, and nothing is marked: sample,
            // drift-corrected sample, processed, wavelengths, irradiance factors and sample dark.
            if (stored != nullptr)
                (spectra.*stored)[channel] = 1;
            // A dark, reference or sample dark a script stores counts as taken as the window
            // is set now.
            if (kind == &ChannelSpectra::dark)
                view.noteTakenNow(StoredKind::Dark, channel);
            else if (kind == &ChannelSpectra::reference)
                view.noteTakenNow(StoredKind::Reference, channel);
            else if (kind == &ChannelSpectra::sampleDark)
                view.noteTakenNow(StoredKind::SampleDark, channel);
            return true;
        },
        where);
}

bool I_SpecSpectralData::GetDarkSpectrum(int16_t channel, Spectrum out)
{
    return copyOut(channel, &ChannelSpectra::dark, out);
}

bool I_SpecSpectralData::GetReferenceSpectrum(int16_t channel, Spectrum out)
{
    return copyOut(channel, &ChannelSpectra::reference, out);
}

bool I_SpecSpectralData::GetSampleSpectrum(int16_t channel, Spectrum out)
{
    return copyOut(channel, &ChannelSpectra::sample, out);
}

bool I_SpecSpectralData::GetSampleDarkSpectrum(int16_t channel, Spectrum out)
{
    return copyOut(channel, &ChannelSpectra::sampleDark, out);
}

bool I_SpecSpectralData::GetDriftCorrectedSampleSpectrum(int16_t channel, Spectrum out)
{
    return copyOut(channel, &ChannelSpectra::driftCorrectedSample, out);
}

bool I_SpecSpectralData::GetProcessedSpectrum(int16_t channel, Spectrum out)
{
    return copyOut(channel, &ChannelSpectra::processed, out);
}

bool I_SpecSpectralData::GetWavelengths(int16_t channel, Spectrum out)
{
    return copyOut(channel, &ChannelSpectra::wavelengths, out);
}

bool I_SpecSpectralData::SetDarkSpectrum(int16_t channel, Spectrum in)
{
    // Dark and reference are the kinds whose stored flag a script's write sets, and
    // ProcessedModesAvailable counts those flags.
    return copyIn(channel, &ChannelSpectra::dark, in, &ChannelSpectra::darkStored);
}

bool I_SpecSpectralData::SetReferenceSpectrum(int16_t channel, Spectrum in)
{
    return copyIn(channel, &ChannelSpectra::reference, in, &ChannelSpectra::referenceStored);
}

bool I_SpecSpectralData::SetSampleSpectrum(int16_t channel, Spectrum in)
{
    return copyIn(channel, &ChannelSpectra::sample, in);
}

bool I_SpecSpectralData::SetDriftCorrectedSampleSpectrum(int16_t channel, Spectrum in)
{
    return copyIn(channel, &ChannelSpectra::driftCorrectedSample, in);
}

bool I_SpecSpectralData::SetSampleDarkSpectrum(int16_t channel, Spectrum in)
{
    // The sample-dark-stored flag is the view's own store and open commands' to set.
    return copyIn(channel, &ChannelSpectra::sampleDark, in);
}

bool I_SpecSpectralData::SetProcessedSpectrum(int16_t channel, Spectrum in)
{
    return copyIn(channel, &ChannelSpectra::processed, in);
}

bool I_SpecSpectralData::SetWavelengths(int16_t channel, Spectrum in)
{
    return copyIn(channel, &ChannelSpectra::wavelengths, in);
}

bool I_SpecSpectralData::ProcessedModesAvailable()
{
    return onView(false, [](CHarluneSpectrumView& view) {
        const ChannelSpectra& spectra = view.document().spectra();
        bool darks = true;
        bool references = true;
        bool sampleDarks = true;
        for (int k = 0; k < kSpectrumChannels; ++k) {
            // Only channels whose enable flag is exactly 1 count; with none enabled, all three
            // stay true and the call answers true.
            if (view.record().channelEnables[k] != 1)
                continue;
            darks = darks && spectra.darkStored[k] != 0;
            references = references && spectra.referenceStored[k] != 0;
            sampleDarks = sampleDarks && spectra.sampleDarkStored[k] != 0;
        }
        // Example: with time normalization at 1, an enabled channel with a dark and a reference
        // but no sample dark makes the answer false; with time normalization at any other value,
        // sample darks are not needed.
        if (view.timeNormalization() == 1)
            return darks && references && sampleDarks;
        return darks && references;
    });
}

bool I_SpecSpectralData::ProcessSpectra()
{
    return onView(false, [](CHarluneSpectrumView& view) {
        // Once the view is found the answer is true; the processing itself reports nothing back
        // here.
        view.ProcessSpectra();
        return true;
    });
}

bool I_SpecSpectralData::GetIrradConvArray(int16_t channel, Spectrum out)
{
    // The irradiance conversion factors go through the same copy path as the spectra, sized by the
    // capped pixel count.
    return copyOut(channel, &ChannelSpectra::irradianceConversion, out);
}

bool I_SpecSpectralData::SetIrradConvArray(int16_t channel, Spectrum in)
{
    return copyIn(channel, &ChannelSpectra::irradianceConversion, in);
}
