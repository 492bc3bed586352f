// The spectrum view's time acquisition against the fakes and a manual clock: the sampling
// step, the run's states and menu, the stream and data files, the per-sample spectrum files,
// the parameters files and the analog outputs.
#include "app/res/MenuVerify.h"
#include "app/res/ResourceIds.h"
#include "app/shell/INIFileSupport.h"
#include "app/shell/SpectrometerConfiguration.h"
#include "app/spectrum/HarluneSpectrumDoc.h"
#include "app/spectrum/HarluneSpectrumView.h"
#include "platform/win/ManualClock.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/spectrum/SpectrumViewFakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace app::spectrum;
using namespace app::spectrum::test;
using namespace app::res;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Set as the spectrometer type in TimeView; the band sums below rely on pixel 255 being the last
// pixel.
constexpr uint16_t kTimeVelkoType = 0x500; // 256 pixels

// Records every analog-output call into the fixture's log, in the order made. A range call keeps
// minimum and maximum in a and b; a value call keeps the value in a and 0 in b. Tests can
// therefore check both the Start-time ranges and the per-sample values as one sequence.
struct RecordingOutput : TimeAnalogOutput
{
    struct Call
    {
        std::string what;
        int32_t channel;
        double a;
        double b;
    };
    // Keeps only a reference to the log, so the log must outlive the output. The fixture's calls
    // member does, because the factory in SetUp captures the fixture.
    explicit RecordingOutput(std::vector<Call>& log) : calls(log) {}
    void SetRange(int32_t channel, double minimum, double maximum) override
    {
        calls.push_back({"range", channel, minimum, maximum});
    }
    void SetValue(int32_t channel, double value) override
    {
        calls.push_back({"value", channel, value, 0.0});
    }
    std::vector<Call>& calls;
};

// Builds a document and a view on the fakes. It sets a spectrometer whose channel 0 is the only
// one enabled, with the same four wavelength coefficients on all eight channels. The view then
// goes through OnCreate, Create and OnShowWindow, and its processed spectrum is filled before any
// test code runs.
struct TimeView
{
    TimeView()
    {
        // The document needs the window's document side, and the view needs the document, so they
        // are made in this order. Both are held by pointer so the destructor can end the view
        // before the fakes go.
        document = std::make_unique<CHarluneSpectrumDoc>(frame, window.docWindow());
        view = std::make_unique<CHarluneSpectrumView>(window, frame, driver, *document, host);
        CSpectrometerConfiguration& c = view->configuration();
        c.SetSpectrometerType(kTimeVelkoType);
        c.SetADCType(255);
        const float coefs[4] = {400.0f, 0.5f, 0.0f, 0.0f};
        for (int k = 0; k < 8; ++k) {
            c.SetChannelEnabled(k, k == 0 ? 1 : 0);
            c.SetWavelengthCoefs(k, coefs);
        }
        // With the warning off, Start never asks about existing files; tests that check the
        // question turn it back on.
        frame.prefs.FileOverwriteWarning = 0;
        view->OnCreate();
        EXPECT_TRUE(view->Create());
        view->OnShowWindow();
        // Processed values i * i, so a band's mean tells which pixels it took.
        for (int i = 0; i < kSpectrumPoints; ++i)
            document->spectra().processed[0][i] = static_cast<double>(i) * i;
    }
    ~TimeView()
    {
        // OnDestroy runs while the document and all four fakes still exist. Default parameters may
        // be saved on close, which DefaultParametersFileAtCreationAndClose relies on.
        view->OnDestroy();
        view.reset();
    }
    // Both accessors return references into the view, so tests change the live parameters the next
    // Start or tick reads.
    TimeAcquisitionParameters& p() { return view->timeParameters(); }
    TimeAcquisitionSettings& s() { return view->timeParameters().settings; }
    // Start alone does nothing while the mode is off, as StatesAndMenuStates shows, so activation
    // must come first.
    void activateAndStart()
    {
        view->OnActivateTimeAcquisition();
        view->StartTimeAcquisition();
    }

    // Declared before document and view, so these fakes are built before them and destroyed after
    // them.
    FakeConfigurationHost host;
    FakeViewWindow window;
    FakeViewFrame frame;
    FakeViewDriver driver;
    std::unique_ptr<CHarluneSpectrumDoc> document;
    std::unique_ptr<CHarluneSpectrumView> view;
};

class SpectrumViewTime : public ::testing::Test
{
protected:
    // The static counter gives each test its own registry and folder, so no test sees another's
    // preferences or files. The environment must point to them before CINIFileSupport writes the
    // two defaults.
    void SetUp() override
    {
        static int tests = 0;
        const fs::path registry = freshFolder("time-registry-" + std::to_string(++tests));
        setenv("HARLUNE_REGISTRY_DIR", (registry / "hives").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (registry / "config").c_str(), 1);
        folder = freshFolder("time-" + std::to_string(tests));
        CINIFileSupport store(nullptr, 1);
        store.WriteString("Preferences", "DefaultSpectrometer",
                          (folder / "window.spec").string().c_str());
        store.WriteString("Preferences", "DefaultTimeAcquisitionFile",
                          (folder / "default.time").string().c_str());
        // The manual clock starts at 1000 s and moves only when a test advances it, so every
        // elapsed time below is exact.
        clock = std::make_shared<platform::win::ManualClock>(1000s);
        platform::win::setClock(clock);
        // Every view made in this test gets a RecordingOutput that writes into the fixture's
        // calls.
        setTimeAnalogOutputFactory(
            [this](CHarluneSpectrumView&) { return std::make_unique<RecordingOutput>(calls); });
    }
    void TearDown() override
    {
        // The factory captures this fixture, so it is cleared before the fixture goes. The global
        // clock is dropped for the same reason.
        setTimeAnalogOutputFactory({});
        platform::win::setClock(nullptr);
    }
    // Splits on '\n' only, so the '\r' of each CRLF stays at the end of a line; that is why
    // expected rows below end in "\r".
    std::vector<std::string> lines(const fs::path& path) const
    {
        std::vector<std::string> out;
        std::istringstream in(readBytes(path));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    fs::path folder;
    std::shared_ptr<platform::win::ManualClock> clock;
    std::vector<RecordingOutput::Call> calls;
};

// A fresh view carries the default record. Channel D's pixel is derived from 500 nm on
// spectrometer channel 0, and combination 2 starts plotted.
TEST_F(SpectrumViewTime, RecordsStartWithTheirDefaults)
{
    TimeView w;
    const TimeAcquisitionSettings& s = w.s();
    EXPECT_EQ(timeFilename(s), "TestTime");
    EXPECT_EQ(s.ShowValuesInStatusBar, 1u);
    EXPECT_EQ(s.InitialDelay, 10u);
    EXPECT_EQ(s.Duration, 11u);
    EXPECT_EQ(s.LogFrequency, 100u);
    EXPECT_EQ(w.p().channels[3].Pixel, w.view->configuration().WavelengthToPixel(0, 500.0));
    EXPECT_EQ(w.p().combos[1].Plotted, 1u);
}

// Checks one sample against the i * i spectrum set by TimeView, channel by channel.
TEST_F(SpectrumViewTime, SamplesBandsTemperatureAndCombinations)
{
    TimeView w;
    auto& ch = w.p().channels;
    auto& co = w.p().combos;
    // Bandwidth 0 and 1 both take the pixel alone: 10 * 10 = 100 and 20 * 20 = 400.
    ch[0] = {.Enabled = 1, .Pixel = 10, .Bandwidth = 0, .Plotted = 1};
    ch[1] = {.Enabled = 1, .Pixel = 20, .Bandwidth = 1};
    // Bandwidth 4 takes the five pixels 28 to 32, whose squares average to 902.
    ch[2] = {.Enabled = 1, .Pixel = 30, .Bandwidth = 4, .Plotted = 1};
    // Past the last pixel (255): the band keeps 253 to 255.
    ch[3] = {.Enabled = 1, .Pixel = 255, .Bandwidth = 4};
    // With the temperature of 25 set below, 25 * 2 + 1 gives the expected 51 for this channel.
    ch[4] = {.Enabled = 1, .SpectrometerChannel = 8, .Factor = 2.0, .Offset = 1.0};
    // A disabled channel's value is cleared to 0 when the sample is taken.
    ch[5] = {.Enabled = 0, .Pixel = 5, .Value = 9.0};
    // Channel A is divided by F, which is 0. The expected 7 is the offset alone.
    co[0] = {.Enabled = 1,
             .FirstChannel = 0,
             .Operation = Divide,
             .SecondChannel = 5,
             .Factor = 3.0,
             .Offset = 7.0};
    // FirstChannel 6 names combination 1, as ParametersRoundTrip's "Combo1" shows. This
    // combination adds combination 1 (7) to channel C (902), giving 909.
    co[1] = {.Enabled = 1, .FirstChannel = 6, .Operation = Add, .SecondChannel = 2};
    w.view->setLastTemperature(25.0f);
    w.activateAndStart();

    // Nothing before the initial delay of 10 s.
    clock->advance(9999ms);
    w.view->TimeAcquisitionTick();
    EXPECT_EQ(w.view->timeRun().sampleIndex, 0);
    clock->advance(1ms);
    w.view->TimeAcquisitionTick();
    ASSERT_EQ(w.view->timeRun().sampleIndex, 1);

    EXPECT_DOUBLE_EQ(ch[0].Value, 100.0);
    EXPECT_DOUBLE_EQ(ch[1].Value, 400.0);
    EXPECT_DOUBLE_EQ(ch[2].Value, (784.0 + 841 + 900 + 961 + 1024) / 5);
    EXPECT_DOUBLE_EQ(ch[3].Value, (253.0 * 253 + 254 * 254 + 255 * 255) / 3);
    EXPECT_DOUBLE_EQ(ch[4].Value, 51.0);
    EXPECT_DOUBLE_EQ(ch[5].Value, 0.0);
    EXPECT_DOUBLE_EQ(co[0].Value, 7.0);
    EXPECT_DOUBLE_EQ(co[1].Value, 7.0 + 902.0);
    // Sample times count from Start, not from the clock's 1000 s origin.
    EXPECT_DOUBLE_EQ(w.view->timeRun().sampleTimes[0], 10.0);
    // Plotted channels fill their overlay slot; B is enabled but not plotted.
    EXPECT_DOUBLE_EQ(w.document->overlays().values[0][0], 100.0);
    EXPECT_DOUBLE_EQ(w.document->overlays().values[1][0], 0.0);
    EXPECT_DOUBLE_EQ(w.view->timeRun().series[1][0], 400.0);
    ASSERT_FALSE(w.window.readOuts.empty());
    // The read-out shows the sample index from 0, the elapsed time to three decimals, then each
    // channel. It ends with the last combination and a trailing space.
    EXPECT_EQ(w.window.readOuts.back().substr(0, 28), "Acq 0 | 10.000 sec || A 100.");
    EXPECT_EQ(w.window.readOuts.back().substr(w.window.readOuts.back().size() - 15),
              "Combo2 909.000 ");

    // The next sample comes a Frequency (10 s) later.
    clock->advance(9s);
    w.view->TimeAcquisitionTick();
    EXPECT_EQ(w.view->timeRun().sampleIndex, 1);
    clock->advance(1s);
    w.view->TimeAcquisitionTick();
    EXPECT_EQ(w.view->timeRun().sampleIndex, 2);
}

// A scan-ready notification takes the sample when one is due, and the frame is handed the elapsed
// time of that sample.
TEST_F(SpectrumViewTime, ScanReadyRoadFiresTheEventWithTheElapsedTime)
{
    TimeView w;
    w.activateAndStart();
    // 12.5 s is past the 10 s delay, so this scan is due.
    clock->advance(12500ms);
    w.view->OnScanReady(0);
    ASSERT_EQ(w.frame.timeStamps.size(), 1u);
    EXPECT_DOUBLE_EQ(w.frame.timeStamps[0], 12.5);
    // Between samples no event.
    clock->advance(1s);
    w.view->OnScanReady(0);
    EXPECT_EQ(w.frame.timeStamps.size(), 1u);
}

// Runs both with and without manual stop; the loop is bounded at 40 s so the manual case ends.
TEST_F(SpectrumViewTime, EndsAtTheFirstSampleBeyondDelayPlusDuration)
{
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual);
        TimeView w;
        w.s().Frequency = 1;
        w.s().ContinueUntilManuallyStopped = manual ? 1 : 0;
        w.activateAndStart();
        int samples = 0;
        // Only counts ticks that moved the sample index, so samples is the number taken.
        for (int t = 0; t < 40 && w.view->timeRunState() == 1; ++t) {
            clock->advance(1s);
            const int before = w.view->timeRun().sampleIndex;
            w.view->TimeAcquisitionTick();
            samples += w.view->timeRun().sampleIndex != before ? 1 : 0;
        }
        if (manual) {
            EXPECT_EQ(w.view->timeRunState(), 1);
        } else {
            // Samples at 10 s to 22 s; 22 s is the first beyond 21 s.
            EXPECT_EQ(w.view->timeRunState(), 0);
            EXPECT_EQ(samples, 13);
            EXPECT_DOUBLE_EQ(w.view->timeRun().currentTime, 22.0);
        }
    }
}

// Duration is converted by its own unit into the end time, in seconds.
TEST_F(SpectrumViewTime, DurationsInMillisecondsAndLongDurations)
{
    TimeView w;
    w.s().SaveEveryAcquisition = 1;
    w.s().InitialDelay = 0;
    w.s().Duration = 1500;
    w.s().DurationUnit = kTimeUnitMilliseconds;
    w.activateAndStart();
    // 1500 ms gives an end of 1.5 s. The sample at 1.0 s keeps the run going, and the one at 1.6 s
    // is the first beyond the end and stops it.
    EXPECT_DOUBLE_EQ(w.view->timeRun().endTime, 1.5);
    clock->advance(1s);
    w.view->TimeAcquisitionTick();
    EXPECT_EQ(w.view->timeRunState(), 1);
    clock->advance(600ms);
    w.view->TimeAcquisitionTick();
    EXPECT_EQ(w.view->timeRunState(), 0);

    // Turns the mode off, so activateAndStart turns it on again and starts a second run.
    w.view->OnActivateTimeAcquisition();
    w.s().Duration = 2000;
    w.s().DurationUnit = kTimeUnitHours;
    w.activateAndStart();
    // 2000 hours is 2000 * 3600 = 7,200,000 s.
    EXPECT_DOUBLE_EQ(w.view->timeRun().endTime, 7200000.0);
    // 71583 * 60000 = 4,294,980,000, past the 32-bit maximum of 4,294,967,295, so the result needs
    // 64 bits. Unit code 7 leaves the count as given.
    EXPECT_EQ(timeUnitToMs(71583, kTimeUnitMinutes), 4294980000ull);
    EXPECT_EQ(timeUnitToMs(5, 7), 5u);
}

TEST_F(SpectrumViewTime, ElapsedTimeGoesBeyondThirtyTwoBitMilliseconds)
{
    // The clock starts 3 s below the 32-bit millisecond maximum, so the samples at 4 s and 6 s
    // fall after it.
    clock->advanceTo(std::chrono::milliseconds(4294967295LL - 3000));
    TimeView w;
    w.s().InitialDelay = 0;
    w.s().Frequency = 2;
    w.s().ContinueUntilManuallyStopped = 1;
    w.activateAndStart();
    for (int i = 0; i < 4; ++i) {
        if (i != 0)
            clock->advance(2s);
        w.view->TimeAcquisitionTick();
    }
    EXPECT_EQ(w.view->timeRun().sampleIndex, 4);
    // The fourth sample lands at 6.0 s, so elapsed time keeps counting past the 32-bit value
    // instead of wrapping.
    EXPECT_DOUBLE_EQ(w.view->timeRun().sampleTimes[3], 6.0);
    // No sample between the planned times once the 32-bit value has passed.
    clock->advance(1s);
    w.view->TimeAcquisitionTick();
    EXPECT_EQ(w.view->timeRun().sampleIndex, 4);
}

// With SaveEveryAcquisition set, every tick takes a sample. Ticks every 1 ms from 1 ms to 2049 ms
// make 2049 samples.
TEST_F(SpectrumViewTime, RingWrapsAndSaveDataListsTheOldestFirst)
{
    TimeView w;
    w.p().channels[0] = {.Enabled = 1, .Pixel = 3};
    w.s().SaveEveryAcquisition = 1;
    w.s().InitialDelay = 0;
    w.s().ContinueUntilManuallyStopped = 1;
    w.activateAndStart();
    for (int i = 0; i < 2049; ++i) {
        clock->advance(1ms);
        w.view->TimeAcquisitionTick();
    }
    // The write index has come round to 2 and the ring is marked wrapped.
    EXPECT_EQ(w.view->timeRun().sampleIndex, 2);
    EXPECT_EQ(w.view->timeRun().wrapped, 1);
    const fs::path path = folder / "run.tim";
    // The dialog answers with a ".tim" name. The data goes to the same stem with
    // ".timeAcquisition" instead.
    w.window.fileAnswers.push_back(SpectrumFileDialogResult{{path.string()}, 1});
    w.view->OnCommand(ID_TIME_SAVE_DATA);
    const auto rows = lines(folder / "run.timeAcquisition");
    // A header plus 2047 rows: the oldest kept sample is at 3 ms and the newest at 2049 ms, each 3
    // * 3 = 9.
    ASSERT_EQ(rows.size(), 2048u);
    EXPECT_EQ(rows[0], "Time (sec)\tChannel A\r");
    EXPECT_EQ(rows[1], "0.003\t9.0000\r");
    EXPECT_EQ(rows.back(), "2.049\t9.0000\r");
    EXPECT_EQ(w.window.fileRequests.back().title, "Save Time Acquisition Data File");
}

// The exact bytes depend on the precision preference (4) and on AlwaysExponential. The time column
// keeps three decimals in both forms.
TEST_F(SpectrumViewTime, StreamFileIsByteExact)
{
    for (const bool exponential : {false, true}) {
        SCOPED_TRACE(exponential);
        TimeView w;
        w.frame.prefs.AlwaysExponential = exponential ? 1 : 0;
        w.frame.prefs.DefaultSavePrecision = 4;
        const fs::path path = folder / (exponential ? "e.time" : "f.time");
        setTimeFilename(w.s(), path.string());
        w.s().StreamDataToDisk = 1;
        w.s().InitialDelay = 0;
        w.s().Frequency = 1500;
        w.s().FrequencyUnit = kTimeUnitMilliseconds;
        w.s().ContinueUntilManuallyStopped = 1;
        // Channel B reads pixel 2, so 4. The combination multiplies B by itself, so 16.
        w.p().channels[1] = {.Enabled = 1, .Pixel = 2};
        w.p().combos[0] = {
            .Enabled = 1, .FirstChannel = 1, .Operation = Multiply, .SecondChannel = 1};
        w.activateAndStart();
        w.view->TimeAcquisitionTick();
        clock->advance(1500ms);
        w.view->TimeAcquisitionTick();
        w.view->StopTimeAcquisition();
        // Each row ends with a tab before CRLF, after the last column.
        const std::string expected = exponential ? "Time (sec)\tChannel B\tCombo 1\r\n"
                                                   "0.000\t4.0000e+00\t1.6000e+01\t\r\n"
                                                   "1.500\t4.0000e+00\t1.6000e+01\t\r\n"
                                                 : "Time (sec)\tChannel B\tCombo 1\r\n"
                                                   "0.000\t4.0000\t16.0000\t\r\n"
                                                   "1.500\t4.0000\t16.0000\t\r\n";
        EXPECT_EQ(readBytes(path), expected);
    }
}

// Each case gives the sample count after which the file's line count is checked.
TEST_F(SpectrumViewTime, StreamReachesTheDiskInBlocks)
{
    struct Case
    {
        uint32_t logFrequency;
        int samples;
        std::vector<std::pair<int, int>> linesAfter; // sample count, lines on disk
    };
    // With LogFrequency 100, rows reach the disk 101 at a time: the first block after sample 101
    // (header plus 101 rows) and the next after 202. With 0 each row is written at once, and with
    // the largest value nothing follows the header until Stop.
    const Case cases[] = {
        {100, 250, {{100, 1}, {101, 102}, {201, 102}, {202, 203}, {250, 203}}},
        {0, 3, {{1, 2}, {2, 3}, {3, 4}}},
        {4294967295u, 300, {{300, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logFrequency);
        TimeView w;
        const fs::path path = folder / ("s" + std::to_string(c.logFrequency) + ".time");
        setTimeFilename(w.s(), path.string());
        w.s().StreamDataToDisk = 1;
        w.s().LogFrequency = c.logFrequency;
        w.s().SaveEveryAcquisition = 1;
        w.s().InitialDelay = 0;
        w.s().ContinueUntilManuallyStopped = 1;
        w.p().channels[0].Enabled = 1;
        w.activateAndStart();
        std::size_t next = 0;
        for (int i = 1; i <= c.samples; ++i) {
            clock->advance(10ms);
            w.view->TimeAcquisitionTick();
            if (next < c.linesAfter.size() && c.linesAfter[next].first == i) {
                EXPECT_EQ(lines(path).size(), static_cast<std::size_t>(c.linesAfter[next].second))
                    << "after sample " << i;
                ++next;
            }
        }
        w.view->StopTimeAcquisition();
        // Stop writes the rows still held, so the file always ends with the header plus every
        // sample.
        EXPECT_EQ(lines(path).size(), static_cast<std::size_t>(c.samples + 1));
    }
}

// Settings changed while paused are not applied on resume; the run keeps the ones it started with.
TEST_F(SpectrumViewTime, ChangesWhilePausedWaitForTheNextStart)
{
    TimeView w;
    const fs::path path = folder / "p.time";
    setTimeFilename(w.s(), path.string());
    w.s().StreamDataToDisk = 1;
    w.s().LogFrequency = 0;
    w.s().SaveEveryAcquisition = 1;
    w.s().InitialDelay = 0;
    w.s().ContinueUntilManuallyStopped = 1;
    w.p().channels[0].Enabled = 1;
    w.activateAndStart();
    clock->advance(1s);
    w.view->TimeAcquisitionTick();
    // State 2 is paused.
    w.view->OnCommand(ID_TIME_PAUSE);
    EXPECT_EQ(w.view->timeRunState(), 2);
    // Enabling B, buffering and turning streaming off are all ignored by the resumed run.
    w.p().channels[1].Enabled = 1;
    w.s().LogFrequency = 100;
    w.s().StreamDataToDisk = 0;
    w.view->OnCommand(ID_TIME_START);
    EXPECT_EQ(w.view->timeRunState(), 1);
    clock->advance(1s);
    w.view->TimeAcquisitionTick();
    const auto rows = lines(path);
    // The resumed sample at 2 s is written at once and has only channel A, just like the first.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Time (sec)\tChannel A\r");
    const int pixel = w.view->configuration().WavelengthToPixel(0, 500.0);
    char row[64];
    // Channel A's default pixel comes from 500 nm, and its value is that pixel squared, written
    // with three decimals.
    std::snprintf(row, sizeof row, "2.000\t%.3f\t\r", double(pixel) * pixel);
    EXPECT_EQ(rows[2], row);
    w.view->StopTimeAcquisition();

    // Started without streaming, the run writes nothing.
    fs::remove(path);
    // A fresh start does read the settings, so with streaming off no file is made.
    w.view->StartTimeAcquisition();
    clock->advance(1s);
    w.view->TimeAcquisitionTick();
    w.view->StopTimeAcquisition();
    EXPECT_FALSE(fs::exists(path));
}

// Resuming after a pause continues the sample numbering of the spectrum files instead of
// restarting at 00000.
TEST_F(SpectrumViewTime, PerSampleFilesKeepTheirNumbersAcrossPause)
{
    TimeView w;
    setTimeFilename(w.s(), (folder / "run").string());
    w.s().SaveFullSpectrum = 1;
    w.s().SaveEveryAcquisition = 1;
    w.s().InitialDelay = 0;
    w.s().ContinueUntilManuallyStopped = 1;
    w.frame.viewPrefs.AlwaysSaveSample = 1;
    w.activateAndStart();
    w.view->TimeAcquisitionTick();
    w.view->OnPauseTimeAcquisition();
    w.view->StartTimeAcquisition();
    clock->advance(1ms);
    w.view->TimeAcquisitionTick();
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    for (const char* name : {"run.00000.Master.Scope", "run.00000.Master.Sample",
                             "run.00001.Master.Scope", "run.00001.Master.Sample"})
        EXPECT_TRUE(names.count(name)) << name;
    EXPECT_FALSE(names.count("run.00002.Master.Scope"));
}

// Only the spectrum files of an earlier run under the same name are asked about at Start,
// once, and only while overwrites are warned about; No leaves the window stopped.
TEST_F(SpectrumViewTime, StartAsksOnceAboutAnEarlierRunsSpectrumFiles)
{
    struct Case
    {
        const char* existing;
        uint32_t warn;
        bool asks;
    };
    // Names of the run, a dot, five or six digits and a further dot-separated part are asked
    // about. A four-digit number, a bare number, a different stem, a non-digit, or the stream name
    // alone with streaming off are not. Nothing is asked with warnings off.
    const Case cases[] = {
        {"run.00000.Master.Scope", 1, true},     {"run.123456.Slave1.Sample.spc", 1, true},
        {"run.00000.Master.Scope", 0, false},    {"run", 1, false},
        {"run.0001.Master.Scope", 1, false},     {"run.00000", 1, false},
        {"runner.00000.Master.Scope", 1, false}, {"run.0000x.Master.Scope", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + (c.warn != 0 ? " warned" : ""));
        const fs::path runFolder = freshFolder("time-ask");
        // Each case gets a folder of its own holding only the one file.
        writeBytes(runFolder / c.existing, "old");
        TimeView w;
        w.frame.prefs.FileOverwriteWarning = c.warn;
        setTimeFilename(w.s(), (runFolder / "run").string());
        w.s().SaveFullSpectrum = 1;
        // The reply is queued before Start; the question, when asked, is answered No.
        w.window.replies.push_back({FakeSpectrumWindow::Answer::No});
        w.activateAndStart();
        ASSERT_EQ(w.window.messages.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(w.view->timeRunState(), c.asks ? 0 : 1);
        if (c.asks) {
            EXPECT_EQ(w.window.buttons.back(), SpectrumDocWindow::Buttons::YesNo);
        }
        // Start writes no sample, so the old file is untouched whether or not it asked.
        EXPECT_EQ(readBytes(runFolder / c.existing), "old");
        w.view->StopTimeAcquisition();
    }
}

// A repeated run asks one question about all the files of the earlier run it would replace,
// the stream file included: Yes replaces them all, No starts nothing and changes nothing.
TEST_F(SpectrumViewTime, RepeatedRunAsksOneQuestionForAllItsFiles)
{
    // The tail of the question asked when only the stream file is there.
    const std::string streamQuestion =
        " exists.\nDo you wish to replace it with this run's stream file?";
    struct Case
    {
        const char* name;
        bool stream;  // a stream file of the earlier run is there and the run streams
        bool spectra; // its spectrum files are there and the run saves them
        uint32_t warn;
        FakeSpectrumWindow::Answer answer;
        bool asks;
    };
    const Case cases[] = {
        {"stream yes", true, false, 1, FakeSpectrumWindow::Answer::Yes, true},
        {"stream no", true, false, 1, FakeSpectrumWindow::Answer::No, true},
        {"spectra yes", false, true, 1, FakeSpectrumWindow::Answer::Yes, true},
        {"both yes", true, true, 1, FakeSpectrumWindow::Answer::Yes, true},
        {"both no", true, true, 1, FakeSpectrumWindow::Answer::No, true},
        {"both unwarned", true, true, 0, FakeSpectrumWindow::Answer::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path runFolder = freshFolder("time-repeat");
        const fs::path stream = runFolder / "run";
        const fs::path spectrum = runFolder / "run.00000.Master.Scope";
        writeBytes(stream, "old");
        writeBytes(spectrum, "old");
        TimeView w;
        w.frame.prefs.FileOverwriteWarning = c.warn;
        setTimeFilename(w.s(), stream.string());
        w.s().StreamDataToDisk = c.stream ? 1 : 0;
        w.s().SaveFullSpectrum = c.spectra ? 1 : 0;
        w.s().InitialDelay = 0;
        w.s().ContinueUntilManuallyStopped = 1;
        w.p().channels[0].Enabled = 1;
        w.window.replies.push_back({c.answer});
        // The commands go through OnCommand, the path the menu takes, and one scan-ready gives a
        // single sample before Stop.
        w.view->OnActivateTimeAcquisition();
        w.view->OnCommand(ID_TIME_START);
        w.view->OnScanReady(0);
        w.view->OnCommand(ID_TIME_STOP);

        const std::string name = stream.string();
        const std::string question =
            c.stream && c.spectra
                ? "The stream file " + name +
                      " and spectrum files of an earlier time acquisition named " + name +
                      " exist.\nDo you wish to replace them with this run's?"
            : c.stream ? "The file " + name + streamQuestion
                       : "Spectrum files of an earlier time acquisition named " + name +
                             " exist.\nDo you wish to replace them with this run's?";
        // One box in all, and no warning dialog of a single file after it.
        if (c.asks) {
            ASSERT_EQ(w.window.messages, std::vector<std::string>{question});
            EXPECT_EQ(w.window.buttons.back(), SpectrumDocWindow::Buttons::YesNo);
        } else {
            EXPECT_TRUE(w.window.messages.empty());
        }
        EXPECT_TRUE(w.window.warnings.empty());
        // Unasked runs start, so "both unwarned" replaces both files without a question.
        const bool started = !c.asks || c.answer == FakeSpectrumWindow::Answer::Yes;
        // The stream file keeps "old" unless the run started and streams. In that case it begins
        // with the fresh header.
        EXPECT_EQ(readBytes(stream) == "old", !started || !c.stream);
        if (started && c.stream) {
            EXPECT_EQ(readBytes(stream).rfind("Time (sec)\tChannel A\r\n", 0), 0u);
        }
        // The same holds for the first sample's spectrum file.
        EXPECT_EQ(readBytes(spectrum) == "old", !started || !c.spectra);
        EXPECT_FALSE(fs::exists(name + "_X"));
    }
}

// A stream file that cannot be opened or whose header cannot be written keeps the run
// stopped and says why; a read-only file is not emptied, and a folder is not asked about.
TEST_F(SpectrumViewTime, StreamFileThatCannotBeOpenedOrWrittenAtStart)
{
    const fs::path readOnly = folder / "read-only";
    writeBytes(readOnly, "old");
    // Owner and group may read but nobody may write, so opening it for writing fails.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(folder / "a-folder");
    struct Case
    {
        std::string path;
        bool asked; // something of that name is there
        std::string message;
    };
    // A missing folder, a read-only file, a folder under the name, and /dev/full, which opens but
    // refuses every write with no space left. Only the names that exist as files are asked about
    // first.
    const Case cases[] = {
        {(folder / "missing" / "file").string(), false,
         "Time Acquisition streaming file could not be opened\nThe folder " +
             (folder / "missing").string() + " does not exist."},
        {readOnly.string(), true,
         "Time Acquisition streaming file could not be opened\nThe file is read-only."},
        {(folder / "a-folder").string(), false,
         "Time Acquisition streaming file could not be opened\nIt is a folder."},
        {"/dev/full", true,
         "The file /dev/full could not be written.\nThere is no space left on the disk."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TimeView w;
        // The read-only file is asked about; the answer is Yes.
        w.frame.prefs.FileOverwriteWarning = 1;
        setTimeFilename(w.s(), c.path);
        w.s().StreamDataToDisk = 1;
        w.view->OnActivateTimeAcquisition();
        w.view->OnCommand(ID_TIME_START);
        EXPECT_EQ(w.view->timeRunState(), 0);
        ASSERT_FALSE(w.window.messages.empty());
        EXPECT_EQ(w.window.messages.back(), c.message);
        EXPECT_EQ(w.window.captions.back(), "Harlune Error");
        // A question before the error gives two messages; otherwise there is just the error.
        EXPECT_EQ(w.window.messages.size(), c.asked ? 2u : 1u);
    }
    // Failing to open the read-only file did not empty it.
    EXPECT_EQ(readBytes(readOnly), "old");
}

namespace {

// Lets this process write files no further than limit bytes while it lives (writes beyond
// fail with EFBIG), as a disk that fills up would.
class FileSizeLimit
{
public:
    // Keeps the current limits to restore later. Ignoring SIGXFSZ makes an over-limit write fail
    // with EFBIG instead of ending the process.
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The signal is ignored before the limit is lowered, so no write in between can raise it.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_saved;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // Restores the limit before the old handler.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // Not copyable: a copy would restore the same saved limit and handler a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

// A new stream file whose header a full disk refuses at Start is not left behind, empty; a
// stream file that was there already (the user agreed to replace it) stays.
TEST_F(SpectrumViewTime, StreamFileThatAFullDiskRefusesAtStartIsNotLeftBehind)
{
    struct Case
    {
        const char* name;
        bool existed;
    };
    const Case cases[] = {{"new file", false}, {"file there before", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / (std::string(c.name) + ".time");
        if (c.existed)
            writeBytes(path, "old");
        TimeView w;
        w.frame.prefs.FileOverwriteWarning = 0;
        setTimeFilename(w.s(), path.string());
        w.s().StreamDataToDisk = 1;
        w.view->OnActivateTimeAcquisition();
        {
            // A limit of 0 bytes lets the file open but refuses its header. The limit is lifted as
            // soon as Start returns.
            FileSizeLimit limit(0);
            w.view->OnCommand(ID_TIME_START);
        }
        EXPECT_EQ(w.view->timeRunState(), 0);
        ASSERT_FALSE(w.window.messages.empty());
        EXPECT_EQ(w.window.messages.back().rfind(
                      "The file " + path.string() + " could not be written.\n", 0),
                  0u)
            << w.window.messages.back();
        // A file made by this Start is removed again; one that existed before is still there.
        EXPECT_EQ(fs::exists(path), c.existed);
    }
}

// A stream file that fills up mid-run stops the run at that sample with a message naming the
// file and the reason, and an error log line; the file keeps every row that reached it whole
// and no part of the row the failure cut.
TEST_F(SpectrumViewTime, StreamFileThatFillsUpStopsTheRunAndKeepsWholeRows)
{
    // With LogFrequency 3 rows go out four at a time, so after four samples one block is on disk.
    // The next block of four meets a disk with room for only one or two rows.
    struct Case
    {
        const char* name;
        uint32_t logFrequency;
        int samplesBefore; // samples written before the disk fills
        int rowsThatFit;   // whole rows the disk still takes then
        bool halfARowMore; // and half a row beyond them
    };
    const Case cases[] = {
        {"row by row, nothing more fits", 0, 3, 0, false},
        {"row by row, half a row fits", 0, 3, 0, true},
        {"in blocks, one and a half rows of the next block fit", 3, 4, 1, true},
        {"in blocks, two rows of the next block fit", 3, 4, 2, false},
    };
    // Each scan is 10 ms after the last and, with SaveEveryAcquisition, takes a sample.
    const auto run = [&](CHarluneSpectrumView& view, int samples) {
        for (int i = 0; i < samples; ++i) {
            clock->advance(10ms);
            view.OnScanReady(0);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both runs use this set-up, so the reference file and the tested file differ only in the
        // size limit.
        const auto setUp = [&](TimeView& w, const fs::path& path) {
            setTimeFilename(w.s(), path.string());
            w.s().StreamDataToDisk = 1;
            w.s().LogFrequency = c.logFrequency;
            w.s().SaveEveryAcquisition = 1;
            w.s().InitialDelay = 0;
            w.s().ContinueUntilManuallyStopped = 1;
            w.p().channels[0].Enabled = 1;
            w.view->OnActivateTimeAcquisition();
            w.view->OnCommand(ID_TIME_START);
            ASSERT_EQ(w.view->timeRunState(), 1);
        };
        // What the file would hold on a disk with room.
        const fs::path reference = folder / "reference.time";
        {
            TimeView w;
            setUp(w, reference);
            // Eight more samples than the tested run, so the reference holds every byte the tested
            // file could reach.
            run(*w.view, c.samplesBefore + 8);
            w.view->OnCommand(ID_TIME_STOP);
        }
        const fs::path path = folder / "full.time";
        TimeView w;
        setUp(w, path);
        run(*w.view, c.samplesBefore);
        const auto size = fs::file_size(path);
        // Every row has the same length: "0.0n0\t<value>\t\r\n".
        const std::string full = readBytes(reference);
        // One past the header's newline, so header is the header's length and row is the length of
        // the first data row.
        const std::size_t header = full.find('\n') + 1;
        const std::size_t row = full.find('\n', header) + 1 - header;
        const std::size_t fits = c.rowsThatFit * row;
        {
            // The limit allows the rows already written plus rowsThatFit rows, and in two cases
            // half a row more.
            FileSizeLimit limit(size + fits + (c.halfARowMore ? row / 2 : 0));
            run(*w.view, 8);
        }
        EXPECT_EQ(w.view->timeRunState(), 0);
        // The file ends at the last whole row; the half row the limit let through has been cut off
        // again.
        EXPECT_EQ(readBytes(path), full.substr(0, size + fits));
        EXPECT_EQ(lines(path).size(), 1u + c.samplesBefore + c.rowsThatFit);
        const std::string failure =
            "The file " + path.string() + " could not be written.\nFile too large.";
        ASSERT_EQ(w.window.messages.size(), 1u);
        // The run stops itself and reports once, with the failure under a fixed first line. The
        // error log gets the same failure with its own prefix.
        EXPECT_EQ(w.window.messages.back(),
                  "The time acquisition stopped: its files could not all be written.\n\n" +
                      failure);
        EXPECT_EQ(w.window.captions.back(), "Harlune Error");
        EXPECT_EQ(w.frame.loggedMessages, std::vector<std::string>{"Time acquisition: " + failure});
        // A new run starts afresh.
        w.view->OnCommand(ID_TIME_START);
        EXPECT_EQ(w.view->timeRunState(), 1);
        w.view->OnCommand(ID_TIME_STOP);
        EXPECT_EQ(w.window.messages.size(), 1u);
    }
}

// Spectrum files of a sample that cannot be written stop the run after that sample; the
// report at Stop and the error log name every one of them with its reason.
TEST_F(SpectrumViewTime, SampleFilesThatCannotBeWrittenAreAllReported)
{
    TimeView w;
    setTimeFilename(w.s(), (folder / "run").string());
    w.s().SaveFullSpectrum = 1;
    w.s().SaveEveryAcquisition = 1;
    w.s().InitialDelay = 0;
    w.s().ContinueUntilManuallyStopped = 1;
    w.frame.viewPrefs.AlwaysSaveSample = 1;
    // The second sample's files cannot be written: folders hold their names.
    const std::vector<std::string> failing = {(folder / "run.00001.Master.Scope").string(),
                                              (folder / "run.00001.Master.Sample").string()};
    for (const std::string& name : failing)
        fs::create_directories(name);
    w.view->OnActivateTimeAcquisition();
    w.view->OnCommand(ID_TIME_START);
    // Four scans give samples 0 and 1. The run stops after sample 1, so sample 2 is never taken.
    for (int i = 0; i < 4; ++i) {
        clock->advance(10ms);
        w.view->OnScanReady(0);
    }
    EXPECT_EQ(w.view->timeRunState(), 0);
    EXPECT_TRUE(fs::is_regular_file(folder / "run.00000.Master.Sample"));
    EXPECT_FALSE(fs::exists(folder / "run.00002.Master.Scope"));
    // Each failure is added after a blank line, in the order the files were tried, and logged on
    // its own line.
    std::string report = "The time acquisition stopped: its files could not all be written.";
    std::vector<std::string> logged;
    for (const std::string& name : failing) {
        const std::string failure = "The file " + name + " could not be written.\nIt is a folder.";
        report += "\n\n" + failure;
        logged.push_back("Time acquisition: " + failure);
    }
    EXPECT_EQ(w.window.messages, std::vector<std::string>{report});
    EXPECT_EQ(w.frame.loggedMessages, logged);
}

TEST_F(SpectrumViewTime, StatesAndMenuStates)
{
    TimeView w;
    // commandState is what a menu refresh asks, so it is checked here without a menu.
    const auto state = [&](unsigned id) { return w.view->commandState(id); };
    EXPECT_FALSE(state(ID_TIME_START).enabled);
    EXPECT_FALSE(state(ID_TIME_PAUSE).enabled);
    EXPECT_FALSE(state(ID_TIME_STOP).enabled);
    EXPECT_EQ(state(ID_TIME_ACTIVATE).checked, 0);
    // Start while the mode is off is ignored.
    w.view->OnCommand(ID_TIME_START);
    EXPECT_EQ(w.view->timeRunState(), 0);

    w.view->OnCommand(ID_TIME_ACTIVATE);
    EXPECT_EQ(state(ID_TIME_ACTIVATE).checked, 1);
    EXPECT_TRUE(state(ID_TIME_START).enabled);
    EXPECT_EQ(w.window.readOutBar, true);
    // While running, channel configuration and parameter restore are disabled; saving the data is
    // allowed.
    w.view->OnCommand(ID_TIME_START);
    EXPECT_EQ(state(ID_TIME_START).checked, 1);
    EXPECT_TRUE(state(ID_TIME_PAUSE).enabled);
    EXPECT_FALSE(state(ID_TIME_CONFIGURE_CHANNELS).enabled);
    EXPECT_FALSE(state(ID_TIME_RESTORE_PARAMETERS).enabled);
    EXPECT_TRUE(state(ID_TIME_SAVE_DATA).enabled);

    w.view->OnCommand(ID_TIME_PAUSE);
    EXPECT_EQ(state(ID_TIME_PAUSE).checked, 1);
    EXPECT_EQ(state(ID_TIME_START).checked, 0);
    EXPECT_TRUE(state(ID_TIME_CONFIGURE_CHANNELS).enabled);

    // Stop asks its verification when its state is refreshed.
    w.frame.verified.clear();
    // The fake refuses any verification matching forbidden, so Stop shows disabled.
    w.frame.forbidden = mvSpecTimeAcquisitionStop;
    EXPECT_FALSE(state(ID_TIME_STOP).enabled);
    EXPECT_EQ(w.frame.verified.back(), mvSpecTimeAcquisitionStop);
    w.frame.forbidden = 0;
    EXPECT_TRUE(state(ID_TIME_STOP).enabled);

    // A refused command does nothing.
    w.frame.forbidden = mvSpecTimeAcquisitionPause;
    // The refused Pause leaves the run paused instead of toggling it.
    w.view->OnCommand(ID_TIME_PAUSE);
    EXPECT_EQ(w.view->timeRunState(), 2);
    w.frame.forbidden = 0;

    w.view->OnCommand(ID_TIME_STOP);
    EXPECT_EQ(w.view->timeRunState(), 0);
    EXPECT_FALSE(state(ID_TIME_PAUSE).enabled);

    // Suspending the graph works while stopped and shows as checked.
    w.view->OnCommand(ID_TIME_SUSPEND_GRAPH);
    EXPECT_EQ(w.view->plotSuspended(), 1);
    EXPECT_EQ(state(ID_TIME_SUSPEND_GRAPH).checked, 1);

    // Leaving the mode hides the bar unless the cursor shows its values there.
    w.view->OnCommand(ID_TIME_START);
    w.view->setCursorShown(0);
    w.view->OnCommand(ID_TIME_ACTIVATE);
    EXPECT_EQ(w.view->timeRunState(), 0);
    EXPECT_EQ(w.view->timeAcquisitionMode(), 0);
    EXPECT_EQ(w.window.readOutBar, false);
    w.view->OnCommand(ID_TIME_ACTIVATE);
    // Going back into and out of the mode with the cursor shown keeps the bar, since the cursor's
    // values are shown in it.
    w.view->setCursorShown(1);
    w.view->OnCommand(ID_TIME_ACTIVATE);
    EXPECT_EQ(w.window.readOutBar, true);
}

// Start loads an overlay slot for each plotted channel under its name. Leaving the mode unloads
// them.
TEST_F(SpectrumViewTime, SlotsAndOverlayMenuFollowTheRun)
{
    TimeView w;
    w.p().channels[1] = {.Enabled = 1, .Pixel = 2, .Plotted = 1};
    w.p().combos[0].Plotted = 0;
    w.activateAndStart();
    EXPECT_EQ(w.document->overlays().loaded[1], 1);
    EXPECT_EQ(w.document->overlays().fileNames[1], "Time Acquisition Channel B");
    // Slot 6 is combination 1's, which this test set unplotted.
    EXPECT_EQ(w.document->overlays().loaded[6], 0);
    w.view->OnActivateTimeAcquisition();
    EXPECT_EQ(w.document->overlays().loaded[1], 0);
}

// Start sets the range 0 to 5 on outputs 0 to 7 in turn. Each sample then sends a value for each
// channel that is plotted and has its DAC enabled, and for each enabled combination with its DAC
// enabled even when unplotted.
TEST_F(SpectrumViewTime, AnalogOutputsFollowPlottedChannelsAndEnabledCombinations)
{
    TimeView w;
    w.p().channels[0] = {.Enabled = 1, .Pixel = 2, .Plotted = 1, .DACEnabled = 1};
    w.p().channels[1] = {.Enabled = 1, .Pixel = 3, .Plotted = 0, .DACEnabled = 1};
    // Combination 2 adds A (pixel 2, so 4) and B (pixel 3, so 9).
    w.p().combos[1] = {
        .Enabled = 1, .FirstChannel = 0, .SecondChannel = 1, .Plotted = 0, .DACEnabled = 1};
    w.s().InitialDelay = 0;
    w.activateAndStart();
    ASSERT_EQ(calls.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(calls[k].what, "range");
        EXPECT_EQ(calls[k].channel, k);
        EXPECT_DOUBLE_EQ(calls[k].a, 0.0);
        EXPECT_DOUBLE_EQ(calls[k].b, 5.0);
    }
    w.view->TimeAcquisitionTick();
    // Channel B is not plotted, so only two values are sent. A's 4 goes to output 0, and
    // combination 2's 13 goes to output 7.
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[8].channel, 0);
    EXPECT_DOUBLE_EQ(calls[8].a, 4.0);
    EXPECT_EQ(calls[9].channel, 7);
    EXPECT_DOUBLE_EQ(calls[9].a, 13.0);
}

TEST_F(SpectrumViewTime, ParametersRoundTrip)
{
    TimeView w;
    setTimeFilename(w.s(), "stream name");
    w.s().LogFrequency = 7;
    w.s().FrequencyUnit = kTimeUnitMilliseconds;
    w.s().DurationUnit = kTimeUnitHours;
    w.p().channels[2] = {.Enabled = 1,
                         .SpectrometerChannel = 8,
                         .Wavelength = 612.25,
                         .Pixel = 77,
                         .Bandwidth = -3,
                         .Factor = 0.125,
                         .Offset = -2.5,
                         .RateOnly = 1,
                         .RateBandwidth = 4,
                         .Plotted = 1,
                         .DACEnabled = 1};
    // FirstChannel 6 is written as "Combo1" and SpectrometerChannel 8 as "Slave8", as the text
    // checks below show.
    w.p().combos[1] = {.Enabled = 1, .FirstChannel = 6, .Operation = Divide, .SecondChannel = 5};
    const std::string path = (folder / "a.TimeParameters").string();
    EXPECT_EQ(w.view->WriteTimeAcquisitionParameters(path), 1);
    // Everything is cleared before reading back, so each value checked below came from the file.
    w.p() = TimeAcquisitionParameters{};
    EXPECT_EQ(w.view->ReadTimeAcquisitionParameters(path), 1);
    EXPECT_EQ(timeFilename(w.s()), "stream name");
    EXPECT_EQ(w.s().LogFrequency, 7u);
    EXPECT_EQ(w.s().FrequencyUnit, kTimeUnitMilliseconds);
    EXPECT_EQ(w.s().DurationUnit, kTimeUnitHours);
    const TimeChannelRecord& c = w.p().channels[2];
    EXPECT_EQ(c.SpectrometerChannel, 8);
    EXPECT_DOUBLE_EQ(c.Wavelength, 612.25);
    // Pixel 77 stays as written although a wavelength is set, because this channel reads
    // spectrometer channel 8.
    EXPECT_EQ(c.Pixel, 77);
    EXPECT_EQ(c.Bandwidth, -3);
    EXPECT_DOUBLE_EQ(c.Factor, 0.125);
    EXPECT_DOUBLE_EQ(c.Offset, -2.5);
    EXPECT_EQ(c.RateBandwidth, 4);
    EXPECT_EQ(c.DACEnabled, 1u);
    EXPECT_EQ(w.p().combos[1].FirstChannel, 6u);
    EXPECT_EQ(w.p().combos[1].SecondChannel, 5u);
    EXPECT_EQ(w.p().combos[1].Operation, static_cast<uint32_t>(Divide));
    const std::string text = readBytes(path);
    EXPECT_NE(text.find("SpectrometerChannel=Slave8"), std::string::npos);
    EXPECT_NE(text.find("Wavelength=612.250000000000000"), std::string::npos);
    EXPECT_NE(text.find("FirstChannel=Combo1"), std::string::npos);
    // An empty path writes nothing and returns 0.
    EXPECT_EQ(w.view->WriteTimeAcquisitionParameters(""), 0);
}

// Shows how reading treats bad values: unknown unit names become seconds, numbers too large are
// clamped, and missing keys keep what the record held. An unknown operation becomes Add. An
// unreadable channel name leaves the field as it was.
TEST_F(SpectrumViewTime, ParametersFileWithMissingAndBadValues)
{
    TimeView w;
    const fs::path path = folder / "bad.TimeParameters";
    writeBytes(path, "[Acquisition Parameters]\n"
                     "InitialDelayUnit=Fortnights\n"
                     "FrequencyUnit=Milliseconds\n"
                     "LogFrequency=99999999999\n"
                     "[ChannelA]\nEnabled=1\nSpectrometerChannel=Slave3\nWavelength=450\n"
                     "[ChannelB]\nSpectrometerChannel=Slave-1\nPixel=100000\n"
                     "Bandwidth=2147483647000\n"
                     "[ChannelC]\nSpectrometerChannel=Slave9\nPixel=42\nWavelength=450\n"
                     "[Combo1]\nFirstChannel=Q\nOperation=Modulo\n");
    // Set beforehand so the test can show "Q" does not change it.
    w.p().combos[0].FirstChannel = 3;
    w.view->ReadTimeAcquisitionParameters(path.string());
    EXPECT_EQ(w.s().InitialDelayUnit, kTimeUnitSeconds);
    EXPECT_EQ(w.s().FrequencyUnit, kTimeUnitMilliseconds);
    EXPECT_EQ(w.s().LogFrequency, 4294967295u);
    EXPECT_EQ(w.s().Duration, 11u);
    EXPECT_EQ(w.p().channels[0].SpectrometerChannel, 3);
    // Channel A's pixel is derived from 450 nm on spectrometer channel 3.
    EXPECT_EQ(w.p().channels[0].Pixel, w.view->configuration().WavelengthToPixel(3, 450.0));
    // The out-of-range channel and pixel are kept as read, and the bandwidth is clamped to the
    // 32-bit maximum.
    EXPECT_EQ(w.p().channels[1].SpectrometerChannel, -1);
    EXPECT_EQ(w.p().channels[1].Pixel, 100000);
    EXPECT_EQ(w.p().channels[1].Bandwidth, 2147483647);
    // Channel C on channel 9 keeps the file's pixel 42 instead of deriving one from its
    // wavelength.
    EXPECT_EQ(w.p().channels[2].Pixel, 42);
    EXPECT_EQ(w.p().channels[3].SpectrometerChannel, 0);
    EXPECT_EQ(w.p().combos[0].FirstChannel, 3u);
    EXPECT_EQ(w.p().combos[0].Operation, static_cast<uint32_t>(Add));

    // Sampling such channels reads nothing outside the arrays.
    w.p().channels[1].Enabled = 1;
    w.p().channels[2].Enabled = 1;
    w.p().channels[1].Value = 5.0;
    w.s().InitialDelay = 0;
    w.s().ContinueUntilManuallyStopped = 1;
    w.activateAndStart();
    w.view->TimeAcquisitionTick();
    // B's value is left as it was, not read from the spectrum.
    EXPECT_DOUBLE_EQ(w.p().channels[1].Value, 5.0);
    w.view->StopTimeAcquisition();
}

TEST_F(SpectrumViewTime, ApplyingTheChannelSheetDerivesEveryPixel)
{
    TimeView w;
    w.p().channels[0].Pixel = 42;
    w.p().channels[0].Wavelength = 450.0;
    w.p().channels[1].Pixel = 42;
    w.p().channels[1].SpectrometerChannel = 8;
    const auto channels = w.p().channels;
    const auto combos = w.p().combos;
    // Applies copies of the live records, as the channel sheet would.
    w.view->ApplyTimeChannels(channels, combos);
    EXPECT_EQ(w.p().channels[0].Pixel, w.view->configuration().WavelengthToPixel(0, 450.0));
    // A channel on spectrometer channel 8 keeps its pixel; only others get theirs from the
    // wavelength.
    EXPECT_EQ(w.p().channels[1].Pixel, 42);
}

TEST_F(SpectrumViewTime, SaveParametersCompletesTheExtension)
{
    struct Case
    {
        const char* chosen;
        const char* written;
    };
    // A ".tim" name becomes ".timeParameters"; an existing ".TimeParameters" ending is kept as
    // given.
    const Case cases[] = {{"p.tim", "p.timeParameters"}, {"q.TimeParameters", "q.TimeParameters"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        TimeView w;
        w.window.fileAnswers.push_back(SpectrumFileDialogResult{{(folder / c.chosen).string()}, 1});
        // A Yes is queued for any question the save asks.
        w.window.replies.push_back({FakeSpectrumWindow::Answer::Yes});
        w.view->OnCommand(ID_TIME_SAVE_PARAMETERS);
        EXPECT_TRUE(fs::exists(folder / c.written));
        // A saved file becomes the view's parameters file.
        EXPECT_EQ(w.view->timeParametersFile(), (folder / c.written).string());
    }
}

// A file that cannot be written is reported, and nothing is made the default.
TEST_F(SpectrumViewTime, SaveDataAndParametersReportAFileThatCannotBeWritten)
{
    struct Case
    {
        unsigned command;
        const char* chosen;
        const char* written;
        const char* message;
    };
    const Case cases[] = {
        {ID_TIME_SAVE_DATA, "run.tim", "run.timeAcquisition", "The time acquisition data"},
        {ID_TIME_SAVE_PARAMETERS, "p.tim", "p.timeParameters", "The time acquisition parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        TimeView w;
        // Taken before the attempt, to show a failed save leaves it unchanged.
        const std::string before = w.view->timeParametersFile();
        const fs::path missing = folder / "no-such-folder";
        w.window.fileAnswers.push_back(
            SpectrumFileDialogResult{{(missing / c.chosen).string()}, 1});
        w.view->OnCommand(c.command);
        EXPECT_FALSE(fs::exists(missing / c.written));
        ASSERT_EQ(w.window.messages.size(), 1u);
        // The message names the completed file name and gives the missing folder as the reason. It
        // is shown with an Ok button only.
        EXPECT_EQ(w.window.messages[0], std::string(c.message) + " could not be written to " +
                                            (missing / c.written).string() + ".\nThe folder " +
                                            missing.string() + " does not exist.");
        EXPECT_EQ(w.window.buttons[0], FakeSpectrumWindow::Buttons::Ok);
        EXPECT_EQ(w.view->timeParametersFile(), before);
    }
}

// On close the parameters go to the registry's default file only when AlwaysSaveTimeParameters is
// set. The next view made reads them back at creation.
TEST_F(SpectrumViewTime, DefaultParametersFileAtCreationAndClose)
{
    {
        TimeView w;
        w.s().Frequency = 33;
        w.frame.viewPrefs.AlwaysSaveTimeParameters = 0;
    }
    // Closing with the preference off wrote nothing.
    EXPECT_FALSE(fs::exists(folder / "default.time"));
    {
        TimeView w;
        w.s().Frequency = 44;
        w.frame.viewPrefs.AlwaysSaveTimeParameters = 1;
    }
    ASSERT_TRUE(fs::exists(folder / "default.time"));
    TimeView w;
    // The new view starts with 44, saved by the second view on close.
    EXPECT_EQ(w.s().Frequency, 44u);
    CINIFileSupport store(nullptr, 1);
    // The registry still names the same default file.
    EXPECT_EQ(store.GetString("Preferences", "DefaultTimeAcquisitionFile"),
              (folder / "default.time").string());
}

} // namespace
