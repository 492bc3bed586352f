// Throughput of the program with a simulated USB spectrometer (a Pavik) at 3 ms integration:
// the real program (main frame, round-robin, spectrum windows with their charts, offscreen)
// on the real driver library, whose libusb calls reach the simulator through this program's
// fake libusb. The simulated device integrates: a spectrum block is ready 3 ms after its
// request. Each measurement starts from a known device state: the configuration pushed (the
// device closed, the worker stopped) and the device's unread data discarded. Measured for 1,
// 4, 8 and 16 windows over two seconds each:
// - scans per second per window, and the device's own maximum for back-to-back single scans
//   (the driver library alone, blocking scans, no program); only scans that carry a spectrum
//   count: empty ones (zeros, marked invalid by the driver) are counted apart
//   (`empty_scans`) and fail the figure;
// - device idle: the share of the device's time between scans that the program adds
//   (1 - program scans per second / back-to-back scans per second);
// - fairness: the fewest scans of a window over the most;
// - the device's idle time per scan, from a scan's last spectrum byte to the next request:
//   its mean (`device_gap_us`) and spread (`device_gap_p50_us`, `_p90_us`, `_p99_us`,
//   `_max_us`), for the program and for the driver alone;
// - the delay from the device's last spectrum byte to the window's plot request (the
//   NewSpectraReady event, which comes right before the plot): mean, median, 99th percentile
//   and longest;
// - chart repaints per second per window (coalesced to the display's rate).
#include "app/qt/HarluneApp.h"
#include "app/qt/MainFrameWidget.h"
#include "app/shell/DriverLibrary.h"
#include "app/shell/INIFileSupport.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/qt/ShellSpectrumServices.h"
#include "app/spectrum/qt/SpectrumViewWidget.h"
#include "bench/app/qt/ScratchEnvironment.h"
#include "platform/framework/ChildFrame.h"
#include "platform/qt/QtHooks.h"
#include "platform/qt/fake/ScriptedUiServices.h"
#include "platform/win/c/pwin.h"
#include "tests/app/DriverSetupFile.h"
#include "tests/app/qt/FakeLibusbExports.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using sim::usb::SimulatedUsbSpectrometer;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kIntegrationMs = 3;
constexpr double kRunSeconds = 2.0;

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The value at fraction q (0..1) of the sorted samples; 0 without any.
double quantile(std::vector<int64_t> samples, double q)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
    return static_cast<double>(samples[std::min(at, samples.size() - 1)]);
}

// Mean, median, 90th and 99th percentile and maximum of waits in ns, as microsecond counters
// named `prefix` + "_us", "_p50_us" ...
void spreadCounters(benchmark::State& state, const std::string& prefix,
                    const std::vector<int64_t>& waitsNs)
{
    double total = 0.0;
    for (int64_t w : waitsNs)
        total += static_cast<double>(w);
    state.counters[prefix + "_us"] = waitsNs.empty() ? 0.0 : total / 1e3 / waitsNs.size();
    state.counters[prefix + "_p50_us"] = quantile(waitsNs, 0.5) / 1e3;
    state.counters[prefix + "_p90_us"] = quantile(waitsNs, 0.9) / 1e3;
    state.counters[prefix + "_p99_us"] = quantile(waitsNs, 0.99) / 1e3;
    state.counters[prefix + "_max_us"] = quantile(waitsNs, 1.0) / 1e3;
}

// Whether a scan's first pixels hold counts: an empty scan is delivered as zeros.
template <typename Value> bool carriesSpectrum(const Value* pixels)
{
    for (int i = 0; i < 64; ++i) {
        if (pixels[i] != 0)
            return true;
    }
    return false;
}

// The simulator behind the fake libusb, made to take its integration time: the first read of
// the spectrum pipe after a request waits until the request is 3 ms old.
struct IntegratingDevice
{
    IntegratingDevice()
    {
        device->setLogging(false);
        auto& fake = platform::usb::test::FakeLibusb::instance();
        fake.reset();
        fake.add({1, {1}, device, false, false});
        platform::usb::test::bulkTransferObserver() = [this](unsigned char endpoint,
                                                             const unsigned char* data, int length,
                                                             bool done) {
            if (!done && endpoint == 0x01 && length > 0 && data[0] == 0x09) {
                requestNs = nowNs();
                integrating = true;
                const int64_t lastNs = lastBlockNs.load();
                if (counting && lastNs >= countingSinceNs) {
                    std::lock_guard lock(gapMutex);
                    gapsNs.push_back(requestNs - lastNs);
                }

            } else if (!done && endpoint == 0x82 && integrating.exchange(false)) {
                const int64_t readyNs = requestNs + int64_t{device->integrationMs()} * 1000000;
                std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(readyNs)));
            } else if (done && endpoint == 0x82) {
                lastBlockNs = nowNs();
            }
        };
    }
    ~IntegratingDevice() { platform::usb::test::bulkTransferObserver() = nullptr; }

    std::shared_ptr<SimulatedUsbSpectrometer> device =
        std::make_shared<SimulatedUsbSpectrometer>(sim::usb::pavikIdentity("PV00042"));
    std::atomic<int64_t> requestNs{0};
    std::atomic<int64_t> lastBlockNs{0};
    std::atomic<bool> integrating{false};
    // The device's idle time per scan: from a scan's last spectrum byte to the next request.
    std::atomic<bool> counting{false};
    std::atomic<int64_t> countingSinceNs{0};
    std::mutex gapMutex;
    std::vector<int64_t> gapsNs;

    void startCounting()
    {
        {
            std::lock_guard lock(gapMutex);
            gapsNs.clear();
        }
        countingSinceNs = nowNs();
        counting = true;
    }
    std::vector<int64_t> stopCounting()
    {
        counting = false;
        std::lock_guard lock(gapMutex);
        return gapsNs;
    }
};

void writeSettings()
{
    // The driver set up before: its first start asks nothing.
    writeInitialisedDriverSetup();
    const std::string spec = std::string(std::getenv("HARLUNE_TEST_DIR")) + "/Pavik.spec";
    std::FILE* file = std::fopen(spec.c_str(), "w");
    if (!file)
        std::abort();
    std::fputs("[General]\r\nSpectrometerType=Istrel\r\nADCType=Pavik\r\n"
               "USBSerialNumber=PV00042\r\nInitialized=1\r\n",
               file);
    std::fclose(file);
    CINIFileSupport store(nullptr, 1);
    store.WriteString("Preferences", "DefaultSpectrometer", spec.c_str());
    store.WriteInt("DefaultAcquisitionParameters", "IntegrationTime", kIntegrationMs);
    store.WriteString("Preferences", "SingleThread", "0");
}

void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double g_backToBackPerSecond = 0.0;

// One binding for the whole run: the library is not unloaded between the measurements, only
// at their end, while its scratch folder is still there to take its configuration.
std::optional<DriverLibrary> g_library;
// One simulated device for the whole run as well: the library keeps the device it opened
// between the measurements, so the device must outlive them.
std::optional<IntegratingDevice> g_device;

IntegratingDevice& device()
{
    if (!g_device)
        g_device.emplace();
    return *g_device;
}

DriverLibrary& library()
{
    if (!g_library)
        g_library.emplace("libVYKDRV32.so", [](const std::string&) {});
    return *g_library;
}

// The state every measurement starts from: the configuration pushed (the library stops its
// worker and closes the device, which its next scan opens again) and the device's unread data
// discarded.
void startFromKnownDeviceState()
{
    library().VYK_ConfigEx(0x200, VYK_ADC_PAVIK, 0, 0, 0, 0);
    device().device->clearPipes();
}

// Fails the figure when any scan came back empty.
bool failOnEmptyScans(benchmark::State& state, int good, int empty)
{
    state.counters["good_scans"] = good;
    state.counters["empty_scans"] = empty;
    if (empty == 0)
        return false;
    const std::string text =
        std::to_string(empty) + " empty scans beside " + std::to_string(good) + " with a spectrum";
    state.SkipWithError(text.c_str());
    return true;
}

// The device's maximum: back-to-back blocking single scans through the driver library alone.
void deviceBackToBack(benchmark::State& state)
{
    writeSettings();
    IntegratingDevice& sim = device();
    for (auto _ : state) {
        startFromKnownDeviceState();
        DriverLibrary& library = ::library();
        std::vector<float> buffer(4096);
        RegistrationRecord record{};
        record.size = sizeof(RegistrationRecord);
        record.instanceKey = 99;
        record.integration = kIntegrationMs;
        record.scansToAverage = 1;
        record.channelEnables[0] = 1;
        record.channelBuffers[0] = buffer.data();
        record.timingDirty = 1;
        const PWIN_HWND window = pwin_CreateMessageWindow(
            [](void*, PWIN_HWND, PWIN_UINT, PWIN_WPARAM, PWIN_LPARAM) -> PWIN_LRESULT { return 0; },
            nullptr, nullptr);
        record.window = window;
        library.VYK_Register(&record);
        library.VYK_ParamSet(&record);
        library.VYK_SingleScan(99); // opens the device
        int scans = 0;
        int empty = 0;
        sim.startCounting();
        const auto start = Clock::now();
        while (Clock::now() - start < std::chrono::duration<double>(kRunSeconds)) {
            library.VYK_ParamSet(&record);
            library.VYK_SingleScan(99);
            // A blocking scan on this model has its data when the call returns.
            const bool good = carriesSpectrum(buffer.data());
            std::fill(buffer.begin(), buffer.begin() + 64, 0.0f);
            library.VYK_BufferEmpty(99, 0);
            PWIN_MSG message;
            while (pwin_PeekMessage(&message, 0, 0, 0, PWIN_PM_REMOVE))
                pwin_DispatchMessage(&message);
            if (good)
                ++scans;
            else
                ++empty;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        spreadCounters(state, "device_gap", sim.stopCounting());
        library.VYK_UnRegister(99);
        pwin_DestroyWindow(window);
        if (failOnEmptyScans(state, scans, empty))
            return;
        g_backToBackPerSecond = scans / seconds;
    }
    state.counters["scans_per_s"] = g_backToBackPerSecond;
    state.counters["device_ms_per_scan"] = 1000.0 / g_backToBackPerSecond;
}

void programWindows(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    writeSettings();
    IntegratingDevice& sim = device();
    platform::qt::QtHooks hooks;
    platform::qt::ScriptedUiServices ui;
    platform::qt::ScopedUiServices scopedUi{ui};
    for (auto _ : state) {
        startFromKnownDeviceState();
        CHarluneApp app(library());
        if (!app.InitInstance({}))
            std::abort();
        for (int k = 1; k < windows; ++k)
            app.NewSpectrumWindow();
        std::vector<SpectrumViewWidget*> views;
        for (platform::framework::ChildFrame* child : app.mainFrameWidget()->childFrames())
            if (auto* view = dynamic_cast<SpectrumViewWidget*>(child->GetActiveView()))
                views.push_back(view);
        std::map<std::string, int> scans;
        int empty = 0;
        std::vector<int64_t> delaysNs;
        bool measuring = false;
        app.viewFrame()->setScriptEvents(
            [&](const std::string& name, int16_t) {
                // The window's copy of the scan, taken before any next scan could start.
                bool good = true;
                for (SpectrumViewWidget* view : views) {
                    if (view->core().windowName() == name)
                        good = carriesSpectrum(view->core().document().spectra().sample[0].data());
                }
                if (!good) {
                    empty += measuring ? 1 : 0;
                    return;
                }
                ++scans[name];
                if (measuring)
                    delaysNs.push_back(nowNs() - sim.lastBlockNs.load());
            },
            {});
        // Warm up until every window has scanned.
        for (int i = 0; i < 100 && static_cast<int>(scans.size()) < windows; ++i)
            runEvents(50);
        uint64_t paintsBefore = 0;
        for (SpectrumViewWidget* view : views)
            paintsBefore += view->chartWindow().paintCount();
        scans.clear();
        measuring = true;
        sim.startCounting();
        const auto start = Clock::now();
        runEvents(static_cast<int>(kRunSeconds * 1000));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        measuring = false;
        spreadCounters(state, "device_gap", sim.stopCounting());
        uint64_t paints = 0;
        for (SpectrumViewWidget* view : views)
            paints += view->chartWindow().paintCount();
        paints -= paintsBefore;

        int total = 0;
        int fewest = scans.empty() ? 0 : scans.begin()->second;
        int most = 0;
        for (const auto& [name, count] : scans) {
            total += count;
            fewest = std::min(fewest, count);
            most = std::max(most, count);
        }
        if (static_cast<int>(scans.size()) < windows)
            fewest = 0;
        const double perSecond = total / seconds;
        state.counters["windows"] = windows;
        state.counters["scans_per_s_per_window"] = perSecond / windows;
        state.counters["scans_per_s"] = perSecond;
        if (g_backToBackPerSecond > 0.0)
            state.counters["device_idle_pct"] = 100.0 * (1.0 - perSecond / g_backToBackPerSecond);
        state.counters["fairness_min_over_max"] = most > 0 ? double(fewest) / most : 0.0;
        state.counters["longest_delay_ms"] = quantile(delaysNs, 1.0) / 1e6;
        // The delay from the device's last spectrum byte to the plot request: message
        // delivery, copy and processing, the first part of the device's idle time per scan.
        spreadCounters(state, "to_plot_request", delaysNs);
        state.counters["repaints_per_s_per_window"] = paints / seconds / windows;
        app.viewFrame()->setScriptEvents({}, {});
        if (failOnEmptyScans(state, total, empty))
            return;
    }
}

BENCHMARK(deviceBackToBack)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(programWindows)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return harlune_bench::runInScratchEnvironment(
        argc, argv, {.folderPrefix = "/tmp/harlune-bench.", .beforeRemoval = [] {
                         g_library.reset();
                         g_device.reset();
                     }});
}
