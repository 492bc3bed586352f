/*
 * Runs end-of-scan processing for each spectrometer routine, with each routine given as a profile:
 * its correction steps in order plus the parameters that differ between routines. runEndOfScan
 * holds the driver mutex throughout. It first runs any deinterleave steps over the whole record
 * and checks that every enabled channel has a buffer. It then applies the remaining steps to each
 * enabled channel, queues buffer-full or aborted messages, restores single-channel enables and
 * clears the busy flags. Messages are posted only after the lock is released. EndOfScanAverages
 * lets other code ask whether a routine divides summed scans on a given A/D type.
 */
#include "driver/core/EndOfScan.h"

#include "driver/core/DriverPlatform.h"
#include "driver/core/DriverState.h"
#include "driver/core/EndOfScanSteps.h"
#include "driver/core/Sequencer.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace driver::core {
namespace {

// The deinterleave steps act on the whole record before any per-channel work, wherever they sit in
// a profile. Every other step runs once per enabled channel.
enum class EosStep
{
    Deinterleave,       // multichannel split for the A/D types that interleave
    DeinterleaveAlways, // multichannel split whenever multichannel mode is on
    DoubleSampling,
    Average,
    NonLinearity,
    EvenOddDark,
    StrayLight,
    Boxcar,
};

// dividesSums reads this to decide whether the Average step divides the summed scans for the
// current A/D type.
enum class Averaging
{
    Always,           // when scans to average is above 1
    SkipJavaAdcTypes, // ... except on the A/D types that average in the acquisition
    UlmarAdcOnly,     // ... only on the UlmarADC type, whose acquisition sums the scans
    Never,
};

// Pixels25To2047 corrects a span that starts at index 25 and is 2023 long, so it ends at index
// 2047 whatever the pixel count. The buffer span is always at least 2048 floats, so that span
// fits.
enum class NlRange
{
    EveryPixel,
    Pixels25To2047,
};

// With w = 5, Index2047 ends the smoothing at 2042. LastPixel with 1024 pixels ends it at 1018.
enum class BoxcarEnd
{
    Index2047, // up to 2047 - w whatever the pixel count
    LastPixel, // up to pixel count - 1 - w
};

// One routine as data: its steps in order and the parameters that differ.
struct EndOfScanProfile
{
    // Only the first stepCount entries are read. Unused trailing entries are value-initialised and
    // ignored.
    std::array<EosStep, 7> steps;
    int stepCount;
    Averaging averaging;
    NlRange nlRange;
    // Passed to correctStrayLight as is. It is 0.0 only in profiles that have no StrayLight step.
    double strayLightDivisor;
    int boxcarFirstOffset; // the range starts at w + this
    BoxcarEnd boxcarEnd;
    bool abort; // a serial A/D abort gives state 6 and 0x468
    bool reset; // multichannel mode leaves channel 0 alone enabled
};

using enum EosStep;

// The product of 2048 and 4096, shared by the Istrel, Lemmik and Nir profiles.
constexpr double kDivisor2048x4096 = 8388608.0;

// Smooths before the even/odd dark correction and has no deinterleave step. Its averaging divides
// on every A/D type.
constexpr EndOfScanProfile kGavrel{{Average, NonLinearity, Boxcar, EvenOddDark},
                                   4,
                                   Averaging::Always,
                                   NlRange::EveryPixel,
                                   0.0,
                                   16,
                                   BoxcarEnd::Index2047,
                                   false,
                                   true};
constexpr EndOfScanProfile kIstrelBT{{Average, Boxcar, EvenOddDark},
                                     3,
                                     Averaging::Always,
                                     NlRange::EveryPixel,
                                     0.0,
                                     16,
                                     BoxcarEnd::Index2047,
                                     false,
                                     true};
constexpr EndOfScanProfile kIstrel{
    {Deinterleave, Average, NonLinearity, EvenOddDark, StrayLight, Boxcar},
    6,
    Averaging::SkipJavaAdcTypes,
    NlRange::Pixels25To2047,
    kDivisor2048x4096,
    16,
    BoxcarEnd::Index2047,
    false,
    true};
// The non-linearity step of the Lemmik covers every pixel of the channel.
constexpr EndOfScanProfile kLemmik{
    {Deinterleave, DoubleSampling, Average, NonLinearity, StrayLight, Boxcar},
    6,
    Averaging::Always,
    NlRange::EveryPixel,
    kDivisor2048x4096,
    0,
    BoxcarEnd::Index2047,
    true,
    true};
constexpr EndOfScanProfile kNir{{DeinterleaveAlways, Average, NonLinearity, StrayLight, Boxcar},
                                5,
                                Averaging::Always,
                                NlRange::EveryPixel,
                                kDivisor2048x4096,
                                0,
                                BoxcarEnd::LastPixel,
                                true,
                                true};
// Has no Average step, so its averaging mode is never consulted by applyStep. EndOfScanAverages
// still reports false for it.
constexpr EndOfScanProfile kJolvar{{NonLinearity, EvenOddDark, StrayLight, Boxcar},
                                   4,
                                   Averaging::Never,
                                   NlRange::EveryPixel,
                                   59778292.0,
                                   15,
                                   BoxcarEnd::LastPixel,
                                   false,
                                   false};
constexpr EndOfScanProfile kUlmar{{Average, NonLinearity, StrayLight, Boxcar},
                                  4,
                                  Averaging::UlmarAdcOnly,
                                  NlRange::EveryPixel,
                                  67107840.0,
                                  0,
                                  BoxcarEnd::LastPixel,
                                  false,
                                  false};

// Consulted only for the Deinterleave step. DeinterleaveAlways runs on any A/D type.
bool interleavingAdc(int adcType)
{
    switch (adcType) {
    case VYK_ADC_DAQ700:
    case VYK_ADC_BRONTEL:
    case VYK_ADC_CADRELPCI:
    case VYK_ADC_BRONTELUSB:
    case VYK_ADC_SERIAL:
    case VYK_ADC_FORNICPC104:
        return true;
    default:
        return false;
    }
}

// Used by SkipJavaAdcTypes: on these four types dividesSums answers false.
bool averagesInAcquisition(int adcType)
{
    return adcType == VYK_ADC_TREVAN || adcType == VYK_ADC_SOLVIPLUS ||
           adcType == VYK_ADC_PAVIKPLUS || adcType == VYK_ADC_QUARN;
}

// Whether the routine divides the channel buffers by the scans to average on this A/D type.
bool dividesSums(const EndOfScanProfile& profile, int adcType)
{
    switch (profile.averaging) {
    case Averaging::Always:
        return true;
    case Averaging::SkipJavaAdcTypes:
        return !averagesInAcquisition(adcType);
    case Averaging::UlmarAdcOnly:
        return adcType == VYK_ADC_ULMARADC;
    case Averaging::Never:
        return false;
    }
    // Reached only if averaging holds a value outside the enumerators.
    return false;
}

// The floats of a client buffer the routines may address: at least 2048 and at least the
// hardware's pixel count.
constexpr std::size_t kClientBufferMinimum = 2048;

// Applies one step to one channel. The span passed in is max(2048, pixelCount) long. Steps that
// must not touch the padding narrow it with first(pixels). The caller ensures channel is below
// kChannels and its buffer is non-null.
void applyStep(DriverState& state, const EndOfScanProfile& profile, EosStep step,
               RegistrationRecord& record, int channel, std::span<float> buffer)
{
    const auto pixels = static_cast<std::size_t>(state.pixelCount);
    ChannelCorrections& corrections = state.corrections[static_cast<std::size_t>(channel)];
    switch (step) {
    case Deinterleave:
    case DeinterleaveAlways:
        // Already handled by runEndOfScan, which runs these steps before the per-channel pass.
        break; // whole-record steps
    case DoubleSampling:
        // The third argument is true only on the serial A/D type when kaldrisDoubleSamplingMode is
        // off.
        correlatedDoubleSampling(buffer, state.floatScratch,
                                 state.adcType == VYK_ADC_SERIAL &&
                                     !state.kaldrisDoubleSamplingMode);
        break;
    case Average:
        // A scansToAverage of 1 or less skips the step entirely.
        if (record.scansToAverage > 1 && dividesSums(profile, state.adcType))
            averagePixels(buffer.first(pixels), record.scansToAverage);
        break;
    case NonLinearity:
        // Both flags must equal exactly 1. Any other non-zero enable value still leaves the
        // channel processed by the other steps but uncorrected here.
        if (corrections.nlEnable == 1 && record.channelEnables[channel] == 1) {
            if (profile.nlRange == NlRange::EveryPixel)
                correctNonLinearity(buffer.first(pixels), corrections.nlCoefficients);
            else
                correctNonLinearity(buffer.subspan(25, 2048 - 25), corrections.nlCoefficients);
        }
        break;
    case EvenOddDark:
        if (record.correctForDark != 0)
            correctEvenOddDark(buffer, state.pixelCount, corrections.evenDarkLevel,
                               corrections.oddDarkLevel);
        break;
    case StrayLight:
        if (corrections.slEnable == 1)
            correctStrayLight(buffer.first(pixels), corrections.slConstant,
                              profile.strayLightDivisor);
        break;
    case Boxcar: {
        const int w = record.boxcarHalfWidth;
        // A zero or negative half-width means no smoothing.
        if (w <= 0)
            break;
        // Example: Istrel with w = 8 smooths indices 24 to 2039. Nir with 1024 pixels and w = 8
        // smooths indices 8 to 1015.
        const int last =
            (profile.boxcarEnd == BoxcarEnd::Index2047 ? 2047 : state.pixelCount - 1) - w;
        boxcarSmooth(buffer, state.floatScratch, w, w + profile.boxcarFirstOffset, last);
        break;
    }
    }
}

// All state changes happen under state.mutex. Messages are gathered in posts and sent only after
// the lock is released.
void runEndOfScan(const EndOfScanProfile& profile, RegistrationRecord* record)
{
    DriverState& state = driverState();
    const std::uint32_t now = driverPlatform().timeMs();
    PendingPosts posts;
    {
        std::lock_guard lock(state.mutex);
        // A null record still clears the busy flags, so the next scan can start.
        if (!record) {
            clearScanBusyLocked(state);
            return;
        }
        // The client released its record during the scan, or stopped the scan:
        // end the scan quietly, nothing is delivered after the stop.
        if (record->instanceKey == 0 || scanStoppedLocked(state)) {
            state.overrun = false;
            clearScanBusyLocked(state);
            return;
        }

        const bool multichannel = state.multichannelMode != 0;
        // Calls ops.Deinterleave once for each qualifying step, and only in multichannel mode with
        // the slot set. It runs on the whole record before any channel step reads the buffers.
        for (int s = 0; s < profile.stepCount; ++s) {
            const EosStep step = profile.steps[static_cast<std::size_t>(s)];
            if (multichannel && state.ops.Deinterleave &&
                ((step == Deinterleave && interleavingAdc(state.adcType)) ||
                 step == DeinterleaveAlways))
                state.ops.Deinterleave(record);
        }
        // Every enabled channel needs its buffer; without one the scan fails as a whole
        // rather than leaving the busy flags set.
        bool failed = false;
        // Stops at the first enabled channel lacking a buffer. That channel is the one passed to
        // failScanLocked, and no step then runs on any channel.
        for (int c = 0; c < kChannels && !failed; ++c) {
            if (record->channelEnables[c] != 0 && !record->channelBuffers[c]) {
                failScanLocked(state, record, c, posts);
                state.overrun = false;
                failed = true;
            }
        }
        if (!failed) {
            // Example: 1024 pixels gives a 2048-float span, while 3648 pixels gives 3648.
            const std::size_t length =
                std::max(kClientBufferMinimum, static_cast<std::size_t>(state.pixelCount));
            // Step-major order: each step finishes on every enabled channel before the next step
            // begins, matching the profile's sequence.
            for (int s = 0; s < profile.stepCount; ++s) {
                for (int c = 0; c < kChannels; ++c) {
                    if (record->channelEnables[c] == 0)
                        continue;
                    applyStep(state, profile, profile.steps[static_cast<std::size_t>(s)], *record,
                              c, std::span<float>(record->channelBuffers[c], length));
                }
            }
            // A record with kDoScanKey gets VYK_MSG_BUFFER_FULL written into its window field and
            // receives no posted messages.
            const bool doScan = record->instanceKey == kDoScanKey;
            if (doScan)
                record->window = VYK_MSG_BUFFER_FULL;
            // An overrun suppresses both buffer states and messages for this scan, though the
            // corrections have already run.
            if (!state.overrun && !doScan) {
                // The serial A/D flags a scan it could not take; every routine on it reports
                // that scan aborted rather than delivering what the buffers hold.
                const bool aborted =
                    (profile.abort || state.adcType == VYK_ADC_SERIAL) && state.scanAborted;
                for (int c = 0; c < kChannels; ++c) {
                    if (record->channelEnables[c] == 0)
                        continue;
                    record->bufferStates[c] = aborted ? VYK_BUFFER_ABORTED : VYK_BUFFER_FULL;
                    posts.add(record->window, aborted ? VYK_MSG_ABORTED : VYK_MSG_BUFFER_FULL,
                              static_cast<std::uintptr_t>(c), record);
                }
            }
            // Done after the messages are queued, so they cover the channels this scan used. The
            // next scan then starts with only channel 0 enabled.
            if (profile.reset && multichannel) {
                record->channelEnables[0] = 1;
                for (int c = 1; c < kChannels; ++c)
                    record->channelEnables[c] = 0;
            }
            state.overrun = false;
            // Records the time read before the lock was taken.
            state.scanTimes[2] = now;
            clearScanBusyLocked(state);
        }
    }
    posts.postAll();
}

} // namespace

// Each exported routine binds one profile to runEndOfScan.
void EndOfScanGavrel(RegistrationRecord* record)
{
    runEndOfScan(kGavrel, record);
}

void EndOfScanIstrelBT(RegistrationRecord* record)
{
    runEndOfScan(kIstrelBT, record);
}

void EndOfScanIstrel(RegistrationRecord* record)
{
    runEndOfScan(kIstrel, record);
}

void EndOfScanLemmik(RegistrationRecord* record)
{
    runEndOfScan(kLemmik, record);
}

void EndOfScanNir(RegistrationRecord* record)
{
    runEndOfScan(kNir, record);
}

void EndOfScanJolvar(RegistrationRecord* record)
{
    runEndOfScan(kJolvar, record);
}

void EndOfScanUlmar(RegistrationRecord* record)
{
    runEndOfScan(kUlmar, record);
}

// Finds the profile by comparing function pointers. An unknown or null routine yields false.
// Example: EndOfScanIstrel with VYK_ADC_QUARN gives false, and EndOfScanUlmar with
// VYK_ADC_ULMARADC gives true. It ignores scansToAverage, which applyStep also checks.
bool EndOfScanAverages(void (*endOfScan)(RegistrationRecord*), std::uint16_t adcType)
{
    const std::pair<void (*)(RegistrationRecord*), const EndOfScanProfile*> routines[] = {
        {EndOfScanGavrel, &kGavrel}, {EndOfScanIstrelBT, &kIstrelBT}, {EndOfScanIstrel, &kIstrel},
        {EndOfScanLemmik, &kLemmik}, {EndOfScanNir, &kNir},           {EndOfScanJolvar, &kJolvar},
        {EndOfScanUlmar, &kUlmar},
    };
    for (const auto& [routine, profile] : routines) {
        if (routine == endOfScan)
            return dividesSums(*profile, adcType);
    }
    return false;
}

} // namespace driver::core
