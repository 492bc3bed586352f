#include "app/shell/qt/HelpTopics.h"

#include "app/res/ResourceIds.h"
#include "platform/framework/HelpKey.h"

namespace {

using platform::framework::HID_BASE_COMMAND;
using platform::framework::HID_BASE_RESOURCE;

struct Topic
{
    uint32_t context;
    const char* page;
};

constexpr uint32_t resource(unsigned id)
{
    return HID_BASE_RESOURCE + id;
}

// Dialog template ids are given with the dialog's caption.
constexpr Topic kTopics[] = {
    // Windows.
    {resource(app::res::IDR_SPECTRUMTYPE), "spectrum.html"},
    {resource(app::res::IDR_TEMPLATETYPE), "spectrum.html"},
    {resource(app::res::IDR_GRIDTYPE), "grid.html"},
    {resource(app::res::IDR_GRAPHTYPE), "graph.html"},
    {HID_BASE_COMMAND + app::res::ID_SCRIPT_SHOW_IDE, "scripts.html"},
    // "About Harlune".
    {resource(100), "index.html"},
    // Spectrum window dialogs.
    {resource(147), "spectrum.html#chart"},    // Set Spectrum Scale
    {resource(148), "spectrum.html#dark"},     // Reference Color Temperature
    {resource(149), "spectrum.html#settings"}, // Configure Data Acquisition: Basic
    {resource(150), "spectrum.html#settings"}, // ... External Trigger
    {resource(151), "spectrum.html#settings"}, // ... Strobe
    {resource(112), "spectrum.html#chart"},    // Display Properties: Active Line Type
    {resource(113), "spectrum.html#chart"},    // ... Active Point Type
    {resource(114), "spectrum.html#chart"},    // ... Overlay Line Type
    {resource(115), "spectrum.html#chart"},    // ... Overlay Point Type
    {resource(169), "spectrum.html"},          // Harlune Warning
    {resource(176), "spectrum.html#chart"},    // Configure Cursor
    {resource(197), "spectrum.html"},          // Rename Spectral Window
    {resource(198), "spectrum.html"},          // Select Spectrometer Channels
    {resource(199), "spectrum.html"},          // Select Spectrometer Channels to Copy
    {resource(200), "spectrum.html#chart"},    // Configure Spectrum Grid
    {resource(216), "spectrum.html#chart"},    // Configure Legend
    {resource(218), "spectrum.html#chart"},    // Configure Axis Text
    {resource(222), "spectrum.html#chart"},    // Edit Annotation
    // Spectrometer configuration: the sheet's pages and the device features.
    {resource(122), "start.html#first-start"}, // Wavelength Calibration
    {resource(123), "start.html#first-start"}, // Stray Light Correction
    {resource(124), "start.html#first-start"}, // Detector Linearity
    {resource(125), "start.html#first-start"}, // Displayed Range
    {resource(126), "start.html#first-start"}, // Reference Monitoring
    {resource(139), "start.html#first-start"}, // A/D Interface
    {resource(231), "start.html#first-start"}, // Trevan Features
    // Harlune Settings.
    {resource(153), "files.html"},               // File Opening
    {resource(154), "files.html"},               // File Saving
    {resource(155), "start.html#settings"},      // Configuration Files
    {resource(157), "menus.html"},               // Sounds
    {resource(158), "menus.html"},               // Misc. Settings
    {resource(159), "menus.html"},               // Printing
    {resource(175), "files.html#autoincrement"}, // Autoincrement Filename Properties
    // Grid and graph windows.
    {resource(208), "grid.html"},  // Create New Grid
    {resource(209), "graph.html"}, // Create New Graph
    {resource(214), "graph.html"}, // Configure Chart Traces
    // Time acquisition: its configuration and the channel sheet's pages.
    {resource(184), "time.html#setting-up"},
    {resource(162), "time.html#setting-up"},
    {resource(163), "time.html#setting-up"},
    {resource(164), "time.html#setting-up"},
    {resource(165), "time.html#setting-up"},
    {resource(166), "time.html#setting-up"},
    {resource(167), "time.html#setting-up"},
    {resource(168), "time.html#setting-up"},
    {resource(170), "time.html#setting-up"},
};

} // namespace

std::string helpTopicPage(uint32_t contextId)
{
    for (const Topic& topic : kTopics)
        if (topic.context == contextId)
            return topic.page;
    return "index.html";
}
