/*
 * Turns raw and stored per-channel scans into the spectra that are shown, and supplies the axis
 * and full-scale values that go with them. PrepareChannelSpectra fills each channel's
 * reference-monitoring factor from its reference channel's sample, dark and reference, then
 * divides that factor out of the dark-subtracted sample to give driftCorrectedSample.
 * ProcessSpectra calls it first and then derives each enabled channel's processed spectrum for the
 * mode, optionally as log10. copyRawScan and storeScans fill the arrays those steps read. Pixel
 * loops stop at pixelCount capped at kSpectrumPoints, except the interleaved copy of copyRawScan.
 */
#include "app/spectrum/SpectrumProcessing.h"

#include <algorithm>
#include <cmath>

using namespace app::spectrum;

namespace {

// Caps a pixel count so that no loop indexes past a SpectrumArray; a larger count becomes
// kSpectrumPoints.
unsigned boundedPixels(unsigned pixelCount)
{
    return std::min<unsigned>(pixelCount, kSpectrumPoints);
}

// s / r, or 1.0 when either is zero: a monitoring ratio never divides by zero.
double monitoringRatio(double s, double r)
{
    // Example: s = 50 and r = 100 give 0.5; s = 0 gives 1.0, which leaves the corrected sample
    // unchanged.
    return (s == 0.0 || r == 0.0) ? 1.0 : s / r;
}

// Only the first n entries change; pixels past n keep their earlier values.
void fillFactor(SpectrumArray& factor, unsigned n, double value)
{
    std::fill_n(factor.begin(), n, value);
}

// The monitoring factor of channel k from its reference channel q.
void monitorChannel(ChannelSpectra& spectra, const ChannelMonitoring& monitoring, int k, unsigned n)
{
    SpectrumArray& factor = spectra.referenceMonitoringFactor[k];
    const uint32_t q = monitoring.referenceChannel;
    // A referenceType of 0 means no monitoring, so the factor is 1 at every pixel.
    if (monitoring.referenceType == 0 || q >= kSpectrumChannels) {
        // A reference channel outside the eight cannot be monitored: no correction.
        fillFactor(factor, n, 1.0);
        return;
    }
    // Channel k's factor is built from the spectra of its reference channel q, which may be k
    // itself.
    const SpectrumArray& a = spectra.sample[q];
    const SpectrumArray& d = spectra.dark[q];
    const SpectrumArray& r = spectra.reference[q];
    switch (monitoring.referenceType) {
    // Type 1 takes the ratio at one pixel and applies it to every pixel of channel k; a pixel
    // outside the array gives 1.
    case 1: {
        const unsigned p = monitoring.wavelengthPixel;
        const double ratio = p < kSpectrumPoints ? monitoringRatio(a[p] - d[p], r[p] - d[p]) : 1.0;
        fillFactor(factor, n, ratio);
        break;
    }
    // Type 2 maps each pixel i to its own reference pixel, so the factor may vary across the
    // spectrum.
    case 2:
        for (unsigned i = 0; i < n; ++i) {
            const unsigned p = monitoring.pixelMap[i];
            factor[i] = p < kSpectrumPoints ? monitoringRatio(a[p] - d[p], r[p] - d[p]) : 1.0;
        }
        break;
    case 3: {
        double sumA = 0.0;
        double sumD = 0.0;
        double sumR = 0.0;
        const unsigned first = monitoring.bandStartPixel;
        // When bandStartPixel exceeds the clamped end, the loop does not run, all sums stay 0 and
        // monitoringRatio yields 1.
        const unsigned last = std::min<unsigned>(monitoring.bandEndPixel, kSpectrumPoints - 1);
        for (unsigned i = first; i <= last; ++i) {
            sumA += a[i];
            sumD += d[i];
            sumR += r[i];
        }
        // Example: sums 300, 100 and 500 for sample, dark and reference give (300 - 100) / (500 -
        // 100) = 0.5.
        fillFactor(factor, n, monitoringRatio(sumA - sumD, sumR - sumD));
        break;
    }
    // An unknown type leaves the factor from the previous call, so the correction that follows
    // uses stale values.
    default:
        // Unknown types keep the previous factor.
        break;
    }
}

// True only when both a dark and a reference scan have been stored for channel k.
bool hasDarkAndReference(const ChannelSpectra& spectra, int k)
{
    return spectra.darkStored[k] != 0 && spectra.referenceStored[k] != 0;
}

enum class Ratio
{
    Absorbance,
    Percent,
    Irradiance,
};

// Absorbance, Transmission, Relative Irradiance and Specular Reflection of one channel.
void processRatio(ChannelSpectra& spectra, int k, unsigned n, bool timeNormalized, Ratio kind)
{
    const SpectrumArray& s = spectra.driftCorrectedSample[k];
    const SpectrumArray& d = spectra.dark[k];
    // With time normalization the sample is corrected by its own dark scan, while the reference
    // always uses the stored dark.
    const SpectrumArray& sampleDark = timeNormalized ? spectra.sampleDark[k] : spectra.dark[k];
    const SpectrumArray& r = spectra.reference[k];
    const SpectrumArray& b = spectra.irradianceConversion[k];
    SpectrumArray& p = spectra.processed[k];
    for (unsigned i = 0; i < n; ++i) {
        const double sv = s[i] - sampleDark[i];
        const double rv = r[i] - d[i];
        double value = 0.0;
        switch (kind) {
        case Ratio::Absorbance:
            // Example: rv = 1000 and sv = 100 give log10(10) = 1.0; a non-positive input that is
            // not NaN gives 0.
            if (rv > 0.0 && sv > 0.0)
                value = std::log10(rv / sv);
            else if (std::isnan(rv) || std::isnan(sv))
                value = rv + sv; // keeps a NaN scan visible as NaN
            break;
        case Ratio::Percent:
            // Example: sv = 250 and rv = 1000 give 25 percent; a zero on either side gives 0
            // instead of a division.
            if (rv != 0.0 && sv != 0.0)
                value = sv / rv * 100.0;
            break;
        case Ratio::Irradiance:
            // The ratio is scaled by the channel's conversion curve, such as the blackbody values
            // of computeBlackbodyCurves.
            if (rv != 0.0 && sv != 0.0)
                value = b[i] * sv / rv;
            break;
        }
        p[i] = value;
    }
}

} // namespace

void PrepareChannelSpectra(ChannelSpectra& spectra, const ProcessingSetup& setup)
{
    const unsigned n = boundedPixels(setup.pixelCount);
    for (int k = 0; k < kSpectrumChannels; ++k) {
        const ChannelMonitoring& monitoring = setup.channels[k];
        // A channel's factor is recomputed when it is off in the configuration or has both dark
        // and reference; otherwise it keeps its earlier value.
        if (monitoring.enabledInConfiguration == 0 || hasDarkAndReference(spectra, k))
            monitorChannel(spectra, monitoring, k, n);
    }
    for (int k = 0; k < kSpectrumChannels; ++k) {
        const SpectrumArray& a = spectra.sample[k];
        SpectrumArray& s = spectra.driftCorrectedSample[k];
        // The correction needs dark, reference and monitoring. Otherwise the raw sample is copied
        // as is.
        if (hasDarkAndReference(spectra, k) && setup.channels[k].referenceType != 0) {
            const SpectrumArray& d = spectra.dark[k];
            const SpectrumArray& m = spectra.referenceMonitoringFactor[k];
            for (unsigned i = 0; i < n; ++i)
                s[i] = (a[i] - d[i]) / m[i] + d[i];
        } else {
            std::copy_n(a.begin(), n, s.begin());
        }
    }
}

void ProcessSpectra(ChannelSpectra& spectra, const ProcessingSetup& setup,
                    const ProcessingState& state)
{
    // Preparation covers all eight channels, whether enabled or not; only the loop below skips
    // disabled ones.
    PrepareChannelSpectra(spectra, setup);
    const unsigned n = boundedPixels(setup.pixelCount);
    const bool timeNormalized = state.timeNormalization == 1;
    for (int k = 0; k < kSpectrumChannels; ++k) {
        // Only an enable value of exactly 1 counts as on.
        if (state.channelEnables[k] != 1)
            continue;
        switch (state.mode) {
        case Scope: {
            const SpectrumArray& s = spectra.driftCorrectedSample[k];
            SpectrumArray& p = spectra.processed[k];
            if (state.scopeMinusDark == 1) {
                const SpectrumArray& d = spectra.dark[k];
                for (unsigned i = 0; i < n; ++i)
                    p[i] = s[i] - d[i];
            } else {
                std::copy_n(s.begin(), n, p.begin());
            }
            break;
        }
        case Absorbance:
            processRatio(spectra, k, n, timeNormalized, Ratio::Absorbance);
            break;
        case Transmission:
        case SpecularReflection:
            processRatio(spectra, k, n, timeNormalized, Ratio::Percent);
            break;
        case RelativeIrradiance:
            processRatio(spectra, k, n, timeNormalized, Ratio::Irradiance);
            break;
        case Custom:
        default:
            // A script fills the processed spectrum; an unknown mode writes nothing.
            break;
        }
        // The log is taken after every mode, Custom included, so a script's values are logged too.
        // Values of 0 or below become 0.
        if (state.verticalLogScale == 1) {
            SpectrumArray& p = spectra.processed[k];
            for (unsigned i = 0; i < n; ++i)
                p[i] = p[i] > 0.0 ? std::log10(p[i]) : 0.0;
        }
    }
}

namespace app::spectrum {

double blackbodyValue(double wavelengthNm, double temperatureK, bool assumeSecondOrder)
{
    // Wavelength in micrometres; second-order light arrives at half the dispersed
    // wavelength.
    const double lambda = wavelengthNm * (assumeSecondOrder ? 0.0005 : 0.001);
    // The negated tests also send NaN inputs to 0, like zero and negative wavelength or
    // temperature.
    if (!(lambda > 0.0) || !(temperatureK > 0.0))
        return 0.0;
    const double x = 14388.0 / (temperatureK * lambda);
    const double lambda5 = lambda * lambda * lambda * lambda * lambda;
    // expm1 keeps precision when x is small; a very large x overflows to infinity and the radiance
    // becomes 0.
    const double radiance = 37405.0 / (std::expm1(x) * lambda5);
    const double t5 = temperatureK * temperatureK * temperatureK * temperatureK * temperatureK;
    const double value = radiance / (1.288e-15 * t5);
    // Any infinite or NaN result is reported as 0 so that it never reaches a plot.
    return std::isfinite(value) ? value : 0.0;
}

void computeBlackbodyCurves(ChannelSpectra& spectra,
                            const std::array<uint16_t, kSpectrumChannels>& channelEnables,
                            unsigned pixelCount, double temperatureK, bool assumeSecondOrder)
{
    const unsigned n = boundedPixels(pixelCount);
    // Each enabled channel's conversion curve is rebuilt from its own wavelength axis; disabled
    // channels keep theirs.
    for (int k = 0; k < kSpectrumChannels; ++k) {
        if (channelEnables[k] != 1)
            continue;
        for (unsigned i = 0; i < n; ++i)
            spectra.irradianceConversion[k][i] =
                blackbodyValue(spectra.wavelengths[k][i], temperatureK, assumeSecondOrder);
    }
}

double perIntegrationMs(double value, int integrationMs)
{
    // Example: 5000 counts at 50 ms give 100 per ms; an integration time of 0 or below leaves the
    // value unchanged.
    return integrationMs > 0 ? value / integrationMs : value;
}

bool copyRawScan(const RawScanBuffer& raw, SpectrumArray& scan, const ScanCopySettings& settings)
{
    const uint16_t type = settings.spectrometerType;
    // Only these four types are divided by the integration time. The threshold is divided the same
    // way, so the saturation test compares like with like.
    const bool divides = settings.timeNormalization == 1 &&
                         (type == kLemmik || type == kIstrel || type == kJolvar || type == kUlmar);
    const double threshold =
        divides ? perIntegrationMs(settings.saturationThreshold, settings.integrationMs)
                : settings.saturationThreshold;
    const auto value = [&](double v) {
        return divides ? perIntegrationMs(v, settings.integrationMs) : v;
    };
    bool saturated = false;
    switch (type) {
    case kGavrel:
    case kIstrelBT:
    case kLemmik: {
        // 1024 raw values fill the even pixels; odd pixels are the mean of their neighbours.
        const double offset = type == kLemmik ? settings.lemmikOffset : 0.0;
        // The offset is added before the division. Saturation is tested only on the even pixels
        // read from the raw buffer.
        for (int i = 0; i <= 2046; i += 2) {
            scan[i] = value(raw.values[i / 2] + offset);
            saturated = saturated || scan[i] > threshold;
        }
        // Pixels 1 to 2045 are interpolated and pixel 2047 copies 2046, so pixels 0 to 2047 are
        // written whatever pixelCount is.
        for (int j = 1; j < 1024; ++j)
            scan[2 * j - 1] = (scan[2 * j - 2] + scan[2 * j]) * 0.5;
        scan[2047] = scan[2046];
        break;
    }
    case kIstrel:
    case kJolvar:
    case kUlmar:
    case kWessor:
    case kVelko: {
        const unsigned n = boundedPixels(settings.pixelCount);
        for (unsigned i = 0; i < n; ++i) {
            scan[i] = value(raw.values[i]);
            saturated = saturated || scan[i] > threshold;
        }
        break;
    }
    // An unknown type leaves the scan untouched and reports no saturation.
    default:
        break;
    }
    return saturated;
}

double scopeModeFullScale(uint16_t spectrometerType, uint16_t adcType)
{
    switch (spectrometerType) {
    case kIstrel:
        if (adcType == kAdcSolviPlus)
            return 16400.0;
        return adcType == kAdcPavikPlus ? 65600.0 : 4100.0;
    case kWessor:
    case kVelko:
    case kUlmar:
        return 65600.0;
    case kJolvar:
        return adcType == kAdcQuarn ? 65600.0 : 16400.0;
    default:
        return 4100.0;
    }
}

double unscaleFullScale(uint16_t spectrometerType, uint16_t adcType)
{
    // This differs from scopeModeFullScale in one case only: a Jolvar without the Quarn A/D gives
    // 16500 instead of 16400.
    if (spectrometerType == kJolvar && adcType != kAdcQuarn)
        return 16500.0;
    return scopeModeFullScale(spectrometerType, adcType);
}

ModeAxis modeAxis(const ModeAxisInputs& in)
{
    ModeAxis axis;
    double yMax = 0.0;
    const char* title = "";
    const char* logTitle = "";
    switch (in.mode) {
    case Scope:
        if (in.timeNormalization == 1) {
            // In time-normalized scope mode the axis top is the full scale per millisecond of
            // integration.
            yMax = perIntegrationMs(in.fullScale, in.integrationMs);
            title = "Time Normalized Intensity (counts)";
            logTitle = "log[Time Normalized Intensity (counts)]";
        } else {
            yMax = in.fullScale;
            title = "Intensity (counts)";
            logTitle = "log[Intensity (counts)]";
        }
        break;
    case Absorbance:
        yMax = 4.0;
        title = "Absorbance";
        logTitle = "log(Absorbance)";
        break;
    case Transmission:
        yMax = 120.0;
        if (in.transmissionModeLabel == 0) {
            title = "Percent Transmission";
            logTitle = "log(Percent Transmission)";
        } else {
            title = "Percent Reflection";
            logTitle = "log(Percent Reflection)";
        }
        break;
    case RelativeIrradiance:
        yMax = 2.0;
        title = "Relative Irradiance";
        logTitle = "log(Relative Irradiance)";
        break;
    case SpecularReflection:
        yMax = 120.0;
        title = "Percent Reflection";
        logTitle = "log(Percent Reflection)";
        break;
    case Custom:
    default:
        // The script's own range and title; no log form.
        axis.yMin = in.customYMin;
        axis.yMax = in.customYMax;
        axis.title = in.customTitle;
        return axis;
    }
    const bool logScale = in.verticalLogScale == 1;
    axis.yMin = 0.0;
    // On a log scale yMin stays 0 and only the top is logged. Example: absorbance 4 gives about
    // 0.602.
    axis.yMax = logScale ? std::log10(yMax) : yMax;
    axis.title = logScale ? logTitle : title;
    return axis;
}

bool processedModesAvailable(const ChannelSpectra& spectra,
                             const std::array<uint16_t, kSpectrumChannels>& channelEnables,
                             int timeNormalization)
{
    // With no channel enabled, the loop finds nothing missing and the function returns true.
    for (int k = 0; k < kSpectrumChannels; ++k) {
        if (channelEnables[k] != 1)
            continue;
        if (!hasDarkAndReference(spectra, k))
            return false;
        if (timeNormalization == 1 && spectra.sampleDarkStored[k] == 0)
            return false;
    }
    return true;
}

std::array<bool, kSpectrumChannels>
storeScans(const ChannelArrays& sample, ChannelArrays& target, ChannelFlags& stored,
           const std::array<uint16_t, kSpectrumChannels>& channelEnables,
           const std::array<int, kSpectrumChannels>* selected)
{
    std::array<bool, kSpectrumChannels> taken{};
    for (int k = 0; k < kSpectrumChannels; ++k) {
        // A null selected means every enabled channel is stored. Channels that are skipped keep
        // their target and stored flag.
        if (channelEnables[k] != 1 || (selected != nullptr && (*selected)[k] == 0))
            continue;
        target[k] = sample[k];
        stored[k] = 1;
        taken[k] = true;
    }
    return taken;
}

} // namespace app::spectrum
