/*
 * Exercises CSpectrometerConfiguration through a FakeConfigurationHost whose RecordingDriver logs
 * each driver call. The tests cover the defaults for a missing file, the hardware set-up dialog on
 * each way it is reached, round trips of fields through the file, old file forms, conversion
 * between wavelength and pixel, reference pixel maps, the order of calls a push makes, and writes
 * that fail. Each test works in its own folder, named after the test, under HARLUNE_TEST_DIR or
 * the system temporary folder. Files are built in place with CRLF or LF line ends and read back
 * byte for byte to check what the configuration wrote.
 */
#include "app/shell/SpectrometerConfiguration.h"

#include "app/shell/INIFileSupport.h"
#include "app/shell/SettingsBackend.h"
#include "tests/app/shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string configurationReadAll(const fs::path& path)
{
    // Reads in binary mode so CRLF line ends stay as written and the text searches below match
    // exactly.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

class SpectrometerConfigurationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // When HARLUNE_TEST_DIR is set it replaces the temporary folder; the test's own name keeps
        // the folders of different tests apart.
        const char* base = std::getenv("HARLUNE_TEST_DIR");
        m_dir = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        // Creates the folder if needed but keeps anything already in it, which is why several
        // tests remove or rewrite their files before using them.
        fs::create_directories(m_dir);
    }

    std::string path(const char* name) const { return (m_dir / name).string(); }

    fs::path m_dir;
    // One host per test; its recorder collects the driver calls of every configuration built on
    // it, unless a test builds a host of its own.
    FakeConfigurationHost m_host;
};

TEST_F(SpectrometerConfigurationTest, MissingFileGivesDefaultsAndStartsSetUpOnce)
{
    // No file of that name is written before this, so every value checked below is the class
    // default.
    CSpectrometerConfiguration config(path("new.spec"), 0, m_host);
    EXPECT_EQ(config.GetSpectrometerType(), 0x200);
    EXPECT_EQ(config.GetADCType(), 255);
    EXPECT_EQ(config.GetIRQ(), 7);
    EXPECT_EQ(config.GetBaseAddress(), 768u);
    EXPECT_EQ(config.GetSerialNumber(), "Unknown");
    EXPECT_EQ(config.GetSerialPortBaudRate(), 6);
    EXPECT_EQ(config.GetChannelEnabled(0), 1);
    EXPECT_EQ(config.GetChannelEnabled(1), 0);
    EXPECT_EQ(config.GetInitialized(), 1u);
    EXPECT_EQ(config.GetScopeModeSaturationThreshold(), 4095.0);
    EXPECT_EQ(config.GetPixelCount(), 2048u);
    // The default calibration, evaluated in double from the float coefficients.
    const double last = 350.0 + 0.5 * 2047 + static_cast<double>(-2.0e-5f) * 2047.0 * 2047.0;
    EXPECT_DOUBLE_EQ(config.GetLastPixelWavelength(0), last);
    EXPECT_FLOAT_EQ(config.GetDisplayStart(0), 350.0f);
    // The display range of a channel with the default calibration ends at its last pixel's
    // wavelength, rounded to float.
    EXPECT_FLOAT_EQ(config.GetDisplayEnd(3), static_cast<float>(last));
    const std::vector<std::string>& calls = m_host.recorder.calls;
    // The missing file is not set up, so the driver is asked once with four zeros; with no
    // setUpDialog set, the recorder answers 2.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Config(0,0,0,0)"), 1);
}

// A configuration not set up shows the driver's Configure Hardware dialog on each road that
// reaches it (made from its file, opened, told by a script that it is not set up): what the
// user chose there is the configuration's hardware from then on, its later pushes keep it and
// its file records it; a Cancel leaves the configuration's own values.
TEST_F(SpectrometerConfigurationTest, ConfigureHardwareChoiceIsKept)
{
    struct Case
    {
        const char* name;
        bool changes;   // the dialog changes the driver's hardware
        int16_t result; // VYK_Config's answer: 2 for Cancel (or a connection that timed out)
        // In the cases below kept is false only for the Cancel row, where nothing changed and the
        // answer was 2; a changed driver is kept even when the answer is 2.
        bool kept;
    };
    const Case cases[] = {
        {"OK, serial converter", true, 0, true},
        {"OK, serial converter not answering", true, 2, true},
        {"OK, nothing changed", false, 0, true},
        {"Cancel", false, 2, false},
    };
    const struct
    {
        const char* name;
        // Each road builds a configuration that ends up bound to file and must have shown the
        // dialog exactly once on the way.
        std::function<std::unique_ptr<CSpectrometerConfiguration>(const std::string&)> reach;
    } roads[] = {
        {"made from its file",
         [&](const std::string& file) {
             return std::make_unique<CSpectrometerConfiguration>(file, 0, m_host);
         }},
        {"opened",
         [&](const std::string& file) {
             // An initialized file comes first, so building the configuration asks nothing and
             // only the Load of the file that is not set up shows the dialog.
             std::ofstream(path("set-up.spec"), std::ios::binary)
                 << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n";
             auto config =
                 std::make_unique<CSpectrometerConfiguration>(path("set-up.spec"), 0, m_host);
             config->Load(file);
             return config;
         }},
        {"a script clears Initialized",
         [&](const std::string& file) {
             // Rewrites the file as initialized over the text the loop just wrote, so the
             // constructor asks nothing and only SetInitialized(0) shows the dialog.
             std::ofstream(file, std::ios::binary)
                 << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n";
             auto config = std::make_unique<CSpectrometerConfiguration>(file, 0, m_host);
             config->SetInitialized(0);
             return config;
         }},
    };
    RecordingDriver& driver = m_host.recorder;
    for (const auto& road : roads) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(road.name) + ", " + c.name);
            const std::string file = path("not-set-up.spec");
            // Rewritten without Initialized for every case, so each case starts from a file that
            // is not set up.
            std::ofstream(file, std::ios::binary)
                << "[General]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\n";
            // The driver runs a Lemmik on the serial converter at port 2 once the user chose so.
            driver.spectrometerType = VYK_SPEC_ISTREL;
            // These are reset for every case because the previous case's dialog may have left
            // Lemmik, ADC type 8 and port 2 behind.
            driver.adcType = VYK_ADC_NONE;
            driver.irq = 7;
            driver.baseAddress = 768;
            driver.serialPort = 1;
            driver.pciCardId = 0;
            int dialogs = 0;
            // Counts its runs and, when the case says so, switches the driver to Lemmik, ADC type
            // 8 and port 2 before it answers.
            driver.setUpDialog = [&] {
                ++dialogs;
                if (c.changes) {
                    driver.spectrometerType = VYK_SPEC_LEMMIK;
                    driver.adcType = 8;
                    driver.serialPort = 2;
                }
                return c.result;
            };
            {
                std::unique_ptr<CSpectrometerConfiguration> config = road.reach(file);
                EXPECT_EQ(dialogs, 1);
                EXPECT_EQ(config->GetInitialized(), 1u);
                // When the choice is kept, the configuration must match whatever the driver
                // reports now; otherwise the file's Istrel and NONE remain.
                const uint16_t type = c.kept ? driver.spectrometerType : VYK_SPEC_ISTREL;
                const uint16_t adc = c.kept ? driver.adcType : VYK_ADC_NONE;
                EXPECT_EQ(config->GetSpectrometerType(), type);
                EXPECT_EQ(config->GetADCType(), adc);
                if (c.kept) {
                    EXPECT_EQ(config->GetSerialPort(), driver.serialPort);
                }
                // The next push sends what the configuration holds, and asks nothing again.
                driver.calls.clear();
                config->ApplyToDriver();
                EXPECT_EQ(dialogs, 1);
                // The push must send the held type and ADC type together with the configuration's
                // IRQ, base address and port and a final 0, exactly once.
                const std::string configEx = app::text::formatC(
                    "ConfigEx(%u,%u,%u,%u,%u,0)", type, adc, config->GetIRQ(),
                    static_cast<unsigned>(config->GetBaseAddress()), config->GetSerialPort());
                EXPECT_EQ(std::count(driver.calls.begin(), driver.calls.end(), configEx), 1)
                    << configEx;
                // The file is the one the configuration belongs to now.
                EXPECT_EQ(config->GetFileName(), file);
            }
            // Read only after the scope closes, so the configuration has been destroyed by then.
            const std::string text = configurationReadAll(file);
            EXPECT_NE(text.find("Initialized=1\r\n"), std::string::npos);
            // Only a choice that changed the hardware and was kept puts ADC type 8 in the file,
            // where it is written as SERIALADC.
            EXPECT_NE(text.find(c.kept && c.changes ? "ADCType=SERIALADC\r\n" : "ADCType=NONE\r\n"),
                      std::string::npos)
                << text;
            // Cleared so the fixture's recorder goes back to answering 2 without running any
            // dialog code.
            driver.setUpDialog = nullptr;
        }
    }
}

// A default configuration never chosen (the first start's chooser cancelled leaves its name
// "XXXX") names no file of the user's: it asks nothing (the driver asked for its
// hardware at its own first start), runs the driver's hardware and is never written, so no file
// of that name appears.
TEST_F(SpectrometerConfigurationTest, ADefaultNeverChosenAsksNothingAndWritesNoFile)
{
    // A bare name is looked for in the current folder, and lives in the configuration folder.
    const fs::path madeUp = fs::path(app::settings::configurationFolder()) / "XXXX";
    // Removed first, so a file left from an earlier run can neither satisfy nor upset the
    // existence checks below.
    fs::remove(madeUp);
    RecordingDriver& driver = m_host.recorder;
    driver.spectrometerType = VYK_SPEC_LEMMIK;
    driver.adcType = 8;
    driver.irq = 5;
    driver.baseAddress = 0x300;
    driver.serialPort = 3;
    int dialogs = 0;
    // Counts the dialogs; the configuration must not show a single one.
    driver.setUpDialog = [&] {
        ++dialogs;
        return int16_t{2};
    };
    {
        // The bare name takes every hardware value from the driver fields set above.
        CSpectrometerConfiguration config("XXXX", 0, m_host);
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(config.GetInitialized(), 1u);
        EXPECT_EQ(config.GetSpectrometerType(), VYK_SPEC_LEMMIK);
        EXPECT_EQ(config.GetADCType(), 8);
        EXPECT_EQ(config.GetIRQ(), 5);
        EXPECT_EQ(config.GetBaseAddress(), 0x300u);
        EXPECT_EQ(config.GetSerialPort(), 3);
    }
    // Neither the configuration folder nor the current folder may hold a file named XXXX
    // afterwards.
    EXPECT_FALSE(fs::exists(madeUp));
    EXPECT_FALSE(fs::exists("XXXX"));
    // Saved under a name of the user's, it is written back there like any other.
    {
        CSpectrometerConfiguration config("XXXX", 0, m_host);
        // After SaveAs the configuration is bound to chosen.spec, so the serial number set next
        // ends up in that file.
        ASSERT_TRUE(config.SaveAs(path("chosen.spec")));
        config.SetSerialNumber("S-1");
    }
    EXPECT_NE(configurationReadAll(path("chosen.spec")).find("SerialNumber=S-1\r\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(madeUp));
}

TEST_F(SpectrometerConfigurationTest, EveryFieldRoundTrips)
{
    {
        CSpectrometerConfiguration config(path("a.spec"), 0, m_host);
        // Auto-apply is turned off so the many setters below push nothing to the driver; the file
        // is then written once, explicitly.
        config.SetAutoApply(0);
        config.SetSpectrometerType(0x600);
        config.SetADCType(7);
        config.SetSerialNumber("JOL-0042");
        config.SetSpectrometerSubType("UV");
        config.SetIRQ(10);
        config.SetBaseAddress(0x310);
        config.SetSerialPort(3);
        config.SetSerialPortResolution(2);
        config.SetChannelRotation(3);
        config.SetPCICardID(1);
        config.SetDisplayLimitedRange(1);
        config.SetLemmikOffset(12.5);
        config.SetKaldrisCompression(1);
        config.SetSerialPortBaudRate(4);
        config.SetUSBSerialNumber("USB2000+9");
        config.SetScopeModeSaturationThreshold(60000.25);
        for (int c = 0; c < 8; ++c) {
            const float wl[4] = {200.0f + c, 0.25f, -1.5e-5f, 3.0e-10f};
            config.SetWavelengthCoefs(c, wl);
            // The last coefficient is 1e-20 only for channel 0, because for c ≥ 1 the sum 1e-20f +
            // c rounds to c in float; channel 0 is therefore the one that checks a tiny exponent
            // survives the text form.
            const float nl[8] = {0.9f, 1e-5f, -2e-9f, 3e-13f, 0, 0, 0, 1e-20f + c};
            config.SetNLCoefs(c, nl);
            config.SetNLEnabled(c, static_cast<int16_t>(c % 2));
            config.SetSLEnabled(c, 1);
            config.SetSLConstant(c, 0.125f * c);
            config.SetChannelEnabled(c, 1);
            config.SetDisplayStart(c, 300.0f + c);
            config.SetDisplayEnd(c, 900.0f - c);
            // (c + 1) % 8 wraps channel 7 back to 0, so every channel references a different
            // channel.
            config.SetReferenceChannel(c, (c + 1) % 8);
            config.SetReferenceType(c, static_cast<uint16_t>(c % 4));
            config.SetReferenceWavelength(c, 500.5f);
            config.SetReferenceBandwidthStart(c, 450.0f);
            config.SetReferenceBandwidthEnd(c, 650.0f);
        }
        EXPECT_TRUE(config.WriteSpectrometerConfiguration());
    }
    // A separate host with its own recorder reads the file back.
    FakeConfigurationHost other;
    CSpectrometerConfiguration back(path("a.spec"), 0, other);
    EXPECT_EQ(back.GetSpectrometerType(), 0x600);
    EXPECT_EQ(back.GetADCType(), 7);
    EXPECT_EQ(back.GetSerialNumber(), "JOL-0042");
    EXPECT_EQ(back.GetSpectrometerSubType(), "UV");
    EXPECT_EQ(back.GetIRQ(), 10);
    EXPECT_EQ(back.GetBaseAddress(), 0x310u);
    EXPECT_EQ(back.GetSerialPort(), 3);
    EXPECT_EQ(back.GetSerialPortResolution(), 2);
    EXPECT_EQ(back.GetChannelRotation(), 3);
    EXPECT_EQ(back.GetPCICardID(), 1);
    EXPECT_EQ(back.GetDisplayLimitedRange(), 1u);
    EXPECT_EQ(back.GetLemmikOffset(), 12.5);
    EXPECT_EQ(back.GetKaldrisCompression(), 1u);
    EXPECT_EQ(back.GetSerialPortBaudRate(), 4);
    EXPECT_EQ(back.GetUSBSerialNumber(), "USB2000+9");
    EXPECT_EQ(back.GetScopeModeSaturationThreshold(), 60000.25);
    EXPECT_EQ(back.GetInitialized(), 1u);
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        float wl[4];
        back.GetWavelengthCoefs(c, wl);
        EXPECT_FLOAT_EQ(wl[0], 200.0f + c);
        EXPECT_FLOAT_EQ(wl[1], 0.25f);
        EXPECT_FLOAT_EQ(wl[2], -1.5e-5f);
        EXPECT_FLOAT_EQ(wl[3], 3.0e-10f);
        float nl[8];
        back.GetNLCoefs(c, nl);
        EXPECT_FLOAT_EQ(nl[0], 0.9f);
        EXPECT_FLOAT_EQ(nl[3], 3e-13f);
        EXPECT_FLOAT_EQ(nl[7], 1e-20f + c);
        EXPECT_EQ(back.GetNLEnabled(c), c % 2);
        EXPECT_EQ(back.GetSLEnabled(c), 1);
        EXPECT_FLOAT_EQ(back.GetSLConstant(c), 0.125f * c);
        EXPECT_EQ(back.GetChannelEnabled(c), 1);
        EXPECT_FLOAT_EQ(back.GetDisplayStart(c), 300.0f + c);
        EXPECT_FLOAT_EQ(back.GetDisplayEnd(c), 900.0f - c);
        // The pixel limits follow from the display wavelengths through the channel's calibration;
        // they are checked against the conversion rather than against fixed numbers.
        EXPECT_EQ(back.GetDisplayStartPixel(c), back.WavelengthToPixel(c, 300.0f + c));
        EXPECT_EQ(back.GetDisplayEndPixel(c), back.WavelengthToPixel(c, 900.0f - c));
        EXPECT_EQ(back.GetReferenceChannel(c), static_cast<uint32_t>((c + 1) % 8));
        EXPECT_EQ(back.GetReferenceType(c), c % 4);
        EXPECT_FLOAT_EQ(back.GetReferenceWavelength(c), 500.5f);
        EXPECT_FLOAT_EQ(back.GetReferenceBandwidthStart(c), 450.0f);
        EXPECT_FLOAT_EQ(back.GetReferenceBandwidthEnd(c), 650.0f);
    }
}

TEST_F(SpectrometerConfigurationTest, ReadsOldFormFiles)
{
    // HARLUNE_FIXTURE_DIR is a string literal that is joined to the fixture's path at compile
    // time.
    fs::copy_file(HARLUNE_FIXTURE_DIR "/app/shell/old-form.spec", path("old.spec"));
    CSpectrometerConfiguration config(path("old.spec"), 0, m_host);
    EXPECT_EQ(config.GetADCType(), 8); // "Kaldris" is the serial converter
    EXPECT_EQ(config.GetSerialNumber(), "IST2K1234");
    EXPECT_EQ(config.GetSpectrometerSubType(), "NONE");
    EXPECT_EQ(config.GetIRQ(), 5);
    EXPECT_EQ(config.GetBaseAddress(), 784u);
    EXPECT_EQ(config.GetSerialPortResolution(), 4);
    EXPECT_EQ(config.GetSerialPortBaudRate(), 5);
    EXPECT_EQ(config.GetScopeModeSaturationThreshold(), 3900.0);
    float wl[4];
    config.GetWavelengthCoefs(0, wl);
    EXPECT_FLOAT_EQ(wl[0], 339.25f);
    EXPECT_FLOAT_EQ(wl[2], -1.234e-5f);
    EXPECT_FLOAT_EQ(wl[3], 2.5e-10f);
    float nl[8];
    config.GetNLCoefs(0, nl);
    EXPECT_FLOAT_EQ(nl[0], 0.95f);
    EXPECT_FLOAT_EQ(nl[1], 1.1e-5f);
    EXPECT_FLOAT_EQ(nl[2], 0.0f);
    EXPECT_EQ(config.GetDisplayStartPixel(0), 150u);
    EXPECT_EQ(config.GetDisplayEndPixel(0), 1300u);
    // Channel 1 keeps the default calibration; its display range spans its pixels.
    EXPECT_FLOAT_EQ(config.GetDisplayStart(1), 350.0f);
    // Channel 1's reference pixel for 500 matches the pixel that channel 0's calibration gives for
    // that wavelength.
    EXPECT_EQ(config.GetReferenceWavelengthPixel(1), config.WavelengthToPixel(0, 500.0));
    // Initialized: no set-up dialog.
    for (const std::string& call : m_host.recorder.calls)
        EXPECT_NE(call, "Config(0,0,0,0)");

    // Auto-apply is turned off so the explicit write is the only effect.
    config.SetAutoApply(0);
    ASSERT_TRUE(config.WriteSpectrometerConfiguration());
    const std::string text = configurationReadAll(path("old.spec"));
    // The rewrite uses the current names: ADC type 8 becomes SERIALADC, no Kaldris line remains,
    // and coefficients are written in exponent form with six decimals.
    EXPECT_NE(text.find("ADCType=SERIALADC\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Kaldris\r\n"), std::string::npos);
    EXPECT_NE(text.find("WLSecond=-1.234000e-05\r\n"), std::string::npos);
}

TEST_F(SpectrometerConfigurationTest, ThresholdOf14IsTheConvertersFullScale)
{
    struct Case
    {
        const char* stored;
        double expected;
    };
    // A stored 14, with or without .0, stands for the driver's maximum intensity; 14.5 and 200 are
    // kept as written.
    const Case cases[] = {{"14.0", 65535.0}, {"14", 65535.0}, {"14.5", 14.5}, {"200", 200.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string file = path("t.spec");
        {
            std::ofstream out(file, std::ios::trunc);
            // LF line ends here, unlike the CRLF files written elsewhere, so the reader is checked
            // with both forms.
            out << "[General]\nInitialized=1\nScopeModeSaturationThreshold=" << c.stored << "\n";
        }
        // This is the value that a stored 14 must turn into.
        m_host.recorder.maximumIntensity = 65535;
        m_host.withoutHardware = true; // nothing is written back
        CSpectrometerConfiguration config(file, 0, m_host);
        EXPECT_EQ(config.GetScopeModeSaturationThreshold(), c.expected);
    }
}

TEST_F(SpectrometerConfigurationTest, WavelengthToPixelEdges)
{
    m_host.withoutHardware = true;
    CSpectrometerConfiguration config(path("w.spec"), 0, m_host);
    const float linear[4] = {400.0f, 1.0f, 0.0f, 0.0f}; // pixel p at 400 + p nm
    config.SetAutoApply(0);
    config.SetWavelengthCoefs(0, linear);
    struct Case
    {
        double wavelength;
        uint16_t pixel;
    };
    // WavelengthToPixel gives the last pixel whose wavelength lies strictly below the value,
    // clamped to 0..2047: 401.0 gives 0 because pixel 1 sits exactly at 401, 401.5 gives 1, and
    // 1000 gives 599 because pixel 600 sits at 1000.
    const Case cases[] = {{100.0, 0},    {400.0, 0},     {400.5, 0},     {401.0, 0},  {401.5, 1},
                          {1000.0, 599}, {2447.0, 2046}, {2447.5, 2047}, {1e9, 2047}, {-1e9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wavelength);
        EXPECT_EQ(config.WavelengthToPixel(0, c.wavelength), c.pixel);
    }
    // A channel number out of range gives pixel 0.
    EXPECT_EQ(config.WavelengthToPixel(8, 500.0), 0);
    // Pixels are clamped as well: -5 reads pixel 0 at 400, and 99999 reads pixel 2047 at 400 +
    // 2047 = 2447.
    EXPECT_EQ(config.PixelToWavelength(0, -5), 400.0);
    EXPECT_EQ(config.PixelToWavelength(0, 99999), 2447.0);
}

TEST_F(SpectrometerConfigurationTest, ReferencePixelsFollowTheLinearRule)
{
    m_host.withoutHardware = true;
    CSpectrometerConfiguration config(path("r.spec"), 0, m_host);
    config.SetAutoApply(0);
    // A fixed seed makes every run draw the same calibrations.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> slope(0.1f, 0.6f);
    std::uniform_real_distribution<float> curve(-8e-5f, 8e-5f);
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        for (int c = 0; c < 8; ++c) {
            // Trial 3 gives channel 2 a calibration that turns back, so the walk must not
            // be used for it.
            const float second = (trial == 3 && c == 2) ? -4e-4f : curve(random);
            const float wl[4] = {300.0f + 10.0f * c, slope(random), second, 0.0f};
            config.SetWavelengthCoefs(c, wl);
        }
        for (int c = 0; c < 8; ++c) {
            config.SetReferenceChannel(c, (c + 2) % 8);
            config.SetReferenceWavelength(c, 520.0f);
            config.SetReferenceBandwidthStart(c, 480.0f);
            config.SetReferenceBandwidthEnd(c, 700.0f);
            // The types cycle through 1, 2 and 3 across the channels, so each trial checks all
            // three kinds.
            config.SetReferenceType(c, static_cast<uint16_t>(1 + c % 3));
        }
        // Sized to the pixel count, so the map has one entry per pixel.
        std::vector<uint16_t> map(config.GetPixelCount());
        for (int c = 0; c < 8; ++c) {
            // Each channel's reference is the channel two places on, wrapping past 7, so the
            // expected pixels come from that channel's calibration.
            const int r = (c + 2) % 8;
            switch (config.GetReferenceType(c)) {
            case 1:
                EXPECT_EQ(config.GetReferenceWavelengthPixel(c), config.WavelengthToPixel(r, 520));
                break;
            case 2:
                config.GetReferencePixelMap(c, map.data());
                for (unsigned p = 0; p < map.size(); ++p)
                    ASSERT_EQ(map[p], config.WavelengthToPixel(r, config.PixelToWavelength(c, p)))
                        << "channel " << c << " pixel " << p;
                break;
            case 3:
                EXPECT_EQ(config.GetReferenceBandwidthStartPixel(c),
                          config.WavelengthToPixel(r, 480));
                EXPECT_EQ(config.GetReferenceBandwidthEndPixel(c),
                          config.WavelengthToPixel(r, 700));
                break;
            }
        }
    }
}

TEST_F(SpectrometerConfigurationTest, UlmarMapHas1024Entries)
{
    m_host.withoutHardware = true;
    CSpectrometerConfiguration config(path("u.spec"), 0, m_host);
    config.SetAutoApply(0);
    // Type 0x700 gives a map of 1024 entries.
    config.SetSpectrometerType(0x700);
    config.SetReferenceType(0, 2);
    // One entry more than the map should fill, all set to a marker value, so any write past entry
    // 1023 would show.
    std::vector<uint16_t> map(1025, 0xBEEF);
    config.GetReferencePixelMap(0, map.data());
    // The last pixel whose wavelength lies below that of pixel 1023 in the same calibration.
    EXPECT_EQ(map[1023], 1022);
    EXPECT_EQ(map[1024], 0xBEEF);
}

TEST_F(SpectrometerConfigurationTest, ApplyToDriverSequence)
{
    struct Case
    {
        const char* name;
        uint16_t adc;
        uint16_t rotation;
        std::vector<std::string> expected;
    };
    // 512, 7 and 768 are the default type, IRQ and base address seen in the first test; only the
    // ADC type and the rotation differ between rows.
    const std::vector<Case> cases = {
        {"serial converter",
         8,
         0,
         {"ConfigEx(512,8,7,768,0,0)", "SetKaldrisBaudRate(6)", "SetKaldrisCompressedMode(0)",
          "SetKaldrisPixelResolution(1)", "DisableMultichannel"}},
        {"board with rotation", 2, 3, {"ConfigEx(512,2,7,768,0,0)", "EnableMultichannel(3)"}},
        {"usb",
         4,
         0,
         {"ConfigEx(512,4,7,768,0,0)", "GetCurrentUSBSerial", "SetCurrentUSBSerial(S1)",
          "SetLastUSBScanValid(0)"}},
        {"none", 255, 0, {"ConfigEx(512,255,7,768,0,0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConfigurationHost host;
        // liveView matches the view passed to the configuration, so the host reports a window for
        // it.
        host.liveView = 77;
        CSpectrometerConfiguration config(path("d.spec"), 77, host);
        config.SetAutoApply(0);
        config.SetADCType(c.adc);
        config.SetChannelRotation(c.rotation);
        config.SetUSBSerialNumber("S1");
        // A serial different from S1, so the USB row has to set it.
        host.recorder.currentSerial = "other";
        // Cleared after setup so only the push below is compared.
        host.recorder.calls.clear();
        host.mainFrameSerial.clear();
        config.ApplyToDriver();
        ASSERT_GE(host.recorder.calls.size(), 32u);
        // The first 32 calls are the correction block, four per channel for eight channels; the
        // defaults show as EnableSL(0,0), EnableNL(0,0) and a coefficient of 1.
        EXPECT_EQ(host.recorder.calls[0], "EnableSL(0,0)");
        EXPECT_EQ(host.recorder.calls[1], "EnableNL(0,0)");
        EXPECT_EQ(host.recorder.calls[2], "SetSLCoef(0,1)");
        EXPECT_EQ(host.recorder.calls[31], "SetNLCoefs(7,0..0)");
        EXPECT_EQ(host.recorder.callsAfterCorrections(), c.expected);
        // Only the USB row passes its serial on to the main frame.
        EXPECT_EQ(host.mainFrameSerial, c.adc == 4 ? "S1" : "");
        host.withoutHardware = true;
    }
}

TEST_F(SpectrometerConfigurationTest, SetterPushesOnlyWithAutoApply)
{
    m_host.withoutHardware = true;
    CSpectrometerConfiguration config(path("p.spec"), 0, m_host);
    m_host.recorder.calls.clear();
    // Auto-apply is on by default, so a setter pushes at once, even without hardware.
    config.SetIRQ(9);
    EXPECT_EQ(m_host.recorder.calls.size(), 33u); // corrections and ConfigEx
    config.SetAutoApply(0);
    m_host.recorder.calls.clear();
    config.SetIRQ(10);
    config.SetChannelEnabled(2, 1);
    EXPECT_TRUE(m_host.recorder.calls.empty());
}

TEST_F(SpectrometerConfigurationTest, ManufacturingModeReadsOnlyTheTypeAndNeverWrites)
{
    {
        std::ofstream out(path("m.spec"));
        // Initialized=0 in the file, with Ulmar and Pavik given by name.
        out << "[General]\nSpectrometerType=Ulmar\nADCType=Pavik\nIRQ=3\nInitialized=0\n";
    }
    const std::string before = configurationReadAll(path("m.spec"));
    {
        CSpectrometerConfiguration config(path("m.spec"), 0, m_host);
        EXPECT_EQ(config.GetADCType(), 4);
        // With manufacturingExtensions set to 2, Load reads only the spectrometer type.
        m_host.manufacturingExtensions = 2;
        config.Load(path("m.spec"));
        EXPECT_EQ(config.GetSpectrometerType(), 0x700);
        EXPECT_EQ(config.GetIRQ(), 3); // kept from the first read, not read again
        // Initialized reads 1 although the file holds 0, and the threshold stays at its default of
        // 4095.
        EXPECT_EQ(config.GetInitialized(), 1u);
        EXPECT_EQ(config.GetScopeModeSaturationThreshold(), 4095.0);
    }
    // Byte-for-byte equality after the configuration is gone shows that nothing was written at any
    // point.
    EXPECT_EQ(configurationReadAll(path("m.spec")), before);
}

TEST_F(SpectrometerConfigurationTest, UnknownSpectrometerCodeKeepsTheFilesLine)
{
    {
        std::ofstream out(path("k.spec"));
        out << "[General]\nSpectrometerType=Lemmik\nInitialized=1\n";
    }
    {
        CSpectrometerConfiguration config(path("k.spec"), 0, m_host);
        config.SetAutoApply(0);
        // 0x1234 matches no known type, so its name is built from the code in hexadecimal.
        config.SetSpectrometerType(0x1234);
        EXPECT_STREQ(config.SpectrometerTypeName(), "Unknown (0x1234)");
    }
    // With auto-apply off, the file still holds its Lemmik line once the configuration is gone.
    EXPECT_NE(configurationReadAll(path("k.spec")).find("SpectrometerType=Lemmik"),
              std::string::npos);
}

TEST_F(SpectrometerConfigurationTest, NamesOfTypes)
{
    EXPECT_EQ(CSpectrometerConfiguration::adcTypeFromName("SERIALUSB"), 8);
    EXPECT_EQ(CSpectrometerConfiguration::adcTypeFromName("pavik"), 255); // case matters
    // Several codes share one name: 3 and 5 both print as SERIALADC, and an unknown code such as
    // 200 prints as NONE.
    EXPECT_STREQ(CSpectrometerConfiguration::adcTypeNameOf(3), "SERIALADC");
    EXPECT_STREQ(CSpectrometerConfiguration::adcTypeNameOf(5), "SERIALADC");
    EXPECT_STREQ(CSpectrometerConfiguration::adcTypeNameOf(200), "NONE");
    EXPECT_STREQ(CSpectrometerConfiguration::adcTypeNameOf(10), "Fornic-PC104");
    // An unknown spectrometer name falls back to 0x200, the default type of a new configuration.
    EXPECT_EQ(CSpectrometerConfiguration::spectrometerTypeFromName("Nonsense"), 0x200);
    EXPECT_EQ(CSpectrometerConfiguration::spectrometerTypeFromName("PellarSPEC"), 0xFD00);
    // Pixel counts follow from the type code alone.
    EXPECT_EQ(CSpectrometerConfiguration::pixelCountOfType(0x500), 256u);
    EXPECT_EQ(CSpectrometerConfiguration::pixelCountOfType(0x600), 3648u);
}

TEST_F(SpectrometerConfigurationTest, FailedWriteLeavesTheOldFileWhole)
{
    const std::string file = path("full.spec");
    {
        std::ofstream out(file);
        out << "[General]\nSerialNumber=KEEP-ME\nInitialized=1\n";
    }
    const std::string before = configurationReadAll(file);
    // The limit is applied in a child process, so it cannot affect the test runner itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A disk that fills after 1000 bytes: the whole file cannot be written.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        // RLIMIT_FSIZE caps any file the child writes at 1000 bytes; with SIGXFSZ ignored, a write
        // past the cap fails with an error instead of ending the process.
        setrlimit(RLIMIT_FSIZE, &limit);
        FakeConfigurationHost host;
        host.withoutHardware = true;
        CSpectrometerConfiguration config(file, 0, host);
        config.SetAutoApply(0);
        config.SetSerialNumber("NEW");
        // Exit code 0 means the write reported failure; _exit leaves without running the child's
        // copy of the test framework's shutdown.
        _exit(config.WriteSpectrometerConfiguration() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
    // The old file must stay whole, not be cut off at 1000 bytes.
    EXPECT_EQ(configurationReadAll(file), before);
}

// A Save As that cannot write says why and leaves the configuration bound to its own file,
// which still takes what changes afterwards.
TEST_F(SpectrometerConfigurationTest, FailedSaveAsKeepsItsOwnFile)
{
    struct Case
    {
        const char* name;
        std::string target;
        int error;
    };
    // A file the owner can read but not write, for the EACCES case.
    const std::string readOnly = path("read-only.spec");
    {
        std::ofstream out(readOnly);
        out << "[General]\nSerialNumber=OLD\n";
    }
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    const Case cases[] = {
        {"missing folder", (m_dir / "missing" / "other.spec").string(), ENOENT},
        {"read-only file", readOnly, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string own = path("own.spec");
        // Removed so each case starts with no file of its own.
        fs::remove(own);
        FakeConfigurationHost host;
        host.withoutHardware = true;
        CSpectrometerConfiguration config(own, 0, host);
        config.SetAutoApply(0);
        int error = -1;
        // SaveAs reports the errno of the failed write through its second argument.
        EXPECT_FALSE(config.SaveAs(c.target, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(config.GetFileName(), own);
        config.SetSerialNumber("LATER");
        error = -1;
        EXPECT_TRUE(config.WriteSpectrometerConfiguration(&error));
        EXPECT_EQ(error, 0);
        EXPECT_NE(configurationReadAll(own).find("SerialNumber=LATER"), std::string::npos);
        // The read-only file keeps its exact original text.
        EXPECT_EQ(configurationReadAll(readOnly), "[General]\nSerialNumber=OLD\n");
    }
}

} // namespace
