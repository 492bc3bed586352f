#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// The driver library's "VYKDRV.INI" of the test ($VYKDRV_INI, which every test run sets).
inline std::string driverSetupFile()
{
    const char* path = std::getenv("VYKDRV_INI");
    return path && *path ? path : "VYKDRV.INI";
}

// Writes the driver's "VYKDRV.INI" with these "Setup" lines ("Key=Value\r\n" each).
inline void writeDriverSetup(const std::string& lines)
{
    std::ofstream(driverSetupFile(), std::ios::binary | std::ios::trunc) << "[Setup]\r\n" << lines;
}

// A driver set up before, without an A/D converter: its first start connects and asks nothing.
inline void writeInitialisedDriverSetup()
{
    writeDriverSetup("SpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n");
}
