#pragma once

#include <string>

namespace lqtest::zoo {

// What each device of the zoo (zoo.conf) offers, as its profile says.
struct ZooDevice {
    const char* profile;
    const char* listedName;  // "vendor model"
    bool flatbed, feeder, duplex;
    int lowest, highest;  // the resolution's limits, dpi
};

inline const ZooDevice kDevices[] = {
    {"epson2", "Epson GT-2500", true, true, true, 50, 1200},
    {"epsonds", "Epson DS-1630", true, true, true, 75, 600},
    {"pixma", "CANON Canon PIXMA MX920 Series", true, true, true, 75, 1200},
    {"hpaio", "Hewlett-Packard OfficeJet Pro 8600", true, true, true, 75, 1200},
    {"brother4", "Brother MFC-L2750DW", true, true, true, 100, 9600},
    {"fujitsu", "FUJITSU fi-6240dj", true, true, true, 50, 600},
    {"canon_dr", "CANON DR-C225", false, true, true, 100, 600},
    {"genesys", "Canon LiDE 220", true, false, false, 75, 4800},
    {"plustek", "Plustek OpticPro U24", true, false, false, 50, 600},
    {"avision", "Avision AV610C2", true, true, true, 50, 600},
    {"kodakaio", "Kodak HERO 9.1", true, true, true, 75, 600},
    {"xerox_mfp", "Xerox WorkCentre 3225", true, true, false, 75, 1200},
    {"airscan", "Kyocera ECOSYS M2040dn", true, true, true, 100, 600},
};

// The lines of lqfake.conf for every zoo device, each feeder holding `pages`.
inline std::string FakeDeviceLines(int pages)
{
    std::string lines;
    for (const ZooDevice& device : kDevices)
        lines +=
            std::string(device.profile) + ";;;" + std::to_string(pages) + ";pattern;profile=" + device.profile + "\n";
    return lines;
}

}  // namespace lqtest::zoo
