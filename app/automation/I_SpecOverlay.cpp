/*
 * Lets scripts fill, read and clear the overlay spectra kept in a window's document. Each slot
 * holds a wavelength array and an intensity array of kOverlayPoints values, plus a loaded flag and
 * a file name. The array members and ClearOverlay are unguarded in the table and reach the
 * document through overlays, which finds the window without reporting a failure. The Active and
 * Filename properties go through onView and withView. Slot checks come before any window lookup.
 * UpdateOverlayMenu asks the view to rebuild its overlay menu after changes.
 */
#include "app/automation/I_SpecOverlay.h"

#include "app/spectrum/HarluneSpectrumDoc.h"
#include "platform/automation/FailureReports.h"

#include <algorithm>
#include <string>

using platform::automation::ByRef;
using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneSpectrumView;

// Overlay members copy whole spectra, so the build fails if the overlay size and the spectrum size
// ever differ.
static_assert(I_SpecOverlay::kOverlayPoints == kSpectrumPoints);

namespace {

bool overlayRefuse(const std::string& why)
{
    return platform::automation::FailureReports::refuse("Nothing was done: " + why);
}

// A slot outside 0 to 7 answers FALSE with why.
bool validSlot(int slot)
{
    if (slot >= 0 && slot < kOverlaySlots)
        return true;
    return overlayRefuse("the overlays are 0 to " + std::to_string(kOverlaySlots - 1) + ", not " +
                         std::to_string(slot) + ".");
}

bool shortOverlayArray()
{
    return overlayRefuse("the array holds fewer than " +
                         std::to_string(I_SpecOverlay::kOverlayPoints) + " values.");
}

// take gives null when the client's array is shorter than kOverlayPoints. In that case nothing is
// copied and the slot keeps its values. Only the first kOverlayPoints values of a longer array are
// copied.
bool copyIn(SpectrumArray& slot, ByRef<double> values)
{
    const double* in = values.take(I_SpecOverlay::kOverlayPoints);
    if (in == nullptr)
        return shortOverlayArray();
    std::copy_n(in, I_SpecOverlay::kOverlayPoints, slot.begin());
    return true;
}

// This works like copyIn in the other direction, writing into the client's array, which must hold
// at least kOverlayPoints values.
bool copyOut(const SpectrumArray& slot, ByRef<double> values)
{
    double* out = values.take(I_SpecOverlay::kOverlayPoints);
    if (out == nullptr)
        return shortOverlayArray();
    std::copy_n(slot.begin(), I_SpecOverlay::kOverlayPoints, out);
    return true;
}

} // namespace

const DispatchTable& I_SpecOverlay::table()
{
    static const DispatchTable t = [] {
        using C = I_SpecOverlay;
        DispatchBinder<C> b;
        addWindowMembers(b);
        // The array size is declared for the array parameters of the methods bound after it.
        b.arraySize("4096")
            .method("SetOverlayWavelength", &C::SetOverlayWavelength, {"slot", "wavelength"})
            .unguarded()
            .method("SetOverlayIntensity", &C::SetOverlayIntensity, {"slot", "intensity"})
            .unguarded()
            .method("GetOverlayWavelength", &C::GetOverlayWavelength, {"slot", "wavelength"})
            .unguarded()
            .method("GetOverlayIntensity", &C::GetOverlayIntensity, {"slot", "intensity"})
            .unguarded()
            .method("ClearOverlay", &C::ClearOverlay, {"slot"})
            .unguarded()
            .method("UpdateOverlayMenu", &C::UpdateOverlayMenu)
            .indexedProperty("Active", &C::GetActive, &C::SetActive, {"slot"})
            .indexedProperty("Filename", &C::GetFilename, &C::SetFilename, {"slot"});
        return b.table();
    }();
    return t;
}

// The target document's slots for the unguarded members: none for a slot outside 0 to 7 (with
// why) or no target window (without a log line).
OverlaySlots* I_SpecOverlay::overlays(int16_t slot)
{
    if (!validSlot(slot))
        return nullptr;
    View* view = targetViewSilently();
    return view ? &view->document().overlays() : nullptr;
}

bool I_SpecOverlay::SetOverlayWavelength(int16_t slot, ByRef<double> values)
{
    OverlaySlots* o = overlays(slot);
    // A null o skips the copy, so a bad slot or a missing window answers false with the slot left
    // untouched.
    return o && copyIn(o->wavelengths[slot], values);
}

bool I_SpecOverlay::SetOverlayIntensity(int16_t slot, ByRef<double> values)
{
    OverlaySlots* o = overlays(slot);
    return o && copyIn(o->values[slot], values);
}

bool I_SpecOverlay::GetOverlayWavelength(int16_t slot, ByRef<double> values)
{
    OverlaySlots* o = overlays(slot);
    return o && copyOut(o->wavelengths[slot], values);
}

bool I_SpecOverlay::GetOverlayIntensity(int16_t slot, ByRef<double> values)
{
    OverlaySlots* o = overlays(slot);
    return o && copyOut(o->values[slot], values);
}

bool I_SpecOverlay::ClearOverlay(int16_t slot)
{
    OverlaySlots* o = overlays(slot);
    if (o == nullptr)
        return false;
    // Both arrays are zeroed, the flag is dropped and the name is emptied; clearing an already
    // empty slot still answers true.
    o->wavelengths[slot].fill(0.0);
    o->values[slot].fill(0.0);
    o->loaded[slot] = 0;
    o->fileNames[slot].clear();
    return true;
}

void I_SpecOverlay::UpdateOverlayMenu()
{
    withView([](View& v) { v.UpdateOverlayMenu(); });
}

bool I_SpecOverlay::GetActive(int16_t slot)
{
    if (!validSlot(slot))
        return false;
    return onView(false, [&](View& v) { return v.document().overlays().loaded[slot] != 0; });
}

void I_SpecOverlay::SetActive(int16_t slot, bool value)
{
    // Only the flag is set; nothing checks that the slot's arrays hold data.
    if (validSlot(slot))
        withView([&](View& v) { v.document().overlays().loaded[slot] = value ? 1 : 0; });
}

std::string I_SpecOverlay::GetFilename(int16_t slot)
{
    if (!validSlot(slot))
        return {};
    return onView(std::string(), [&](View& v) { return v.document().overlays().fileNames[slot]; });
}

void I_SpecOverlay::SetFilename(int16_t slot, const std::string& value)
{
    // A path cut to fit would name another file.
    if (value.size() > kMaxPathBytes) {
        // Unlike a bad slot, which is reported by validSlot, this refusal comes before the slot is
        // checked.
        overlayRefuse("a file name holds at most " + std::to_string(kMaxPathBytes) + " bytes.");
        return;
    }
    // Only the name is stored; no file is read here.
    if (validSlot(slot))
        withView([&](View& v) { v.document().overlays().fileNames[slot] = value; });
}
