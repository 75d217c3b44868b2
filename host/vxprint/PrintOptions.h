// What one vxprint job is asked to do, checked before anything is printed:
// the images, the spool file, the printer-description options, the public
// and private devmode fields, banding and placement.
#pragma once

#include "PrinterDescription.h"
#include "PV_Devmode.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// The largest --place coordinate, as GDI's 28-bit device coordinates: a
// band's shift of the rectangle then stays well inside 32 bits.
constexpr LONG kMaxPlaceCoordinate = (LONG(1) << 27) - 1;

struct PrintOptions {
    std::vector<std::string> images;
    std::string output;
    std::string plugin; // empty: the built plug-in
    std::string printer = "Tamro Film";
    std::string document; // empty: the first image's file name
    DWORD jobId = 1;
    FeatureSelection features = {{"MediaType", "ClearFilm"},
                                 {"OutputBin", "Magazine"},
                                 {"PaperSize", "35x43cm"},
                                 {"Polarity", "Normal"}};
    int dpi = 300;
    int copies = 1;
    bool collate = false;
    bool landscape = false;
    bool color = false;
    bool bits15 = false;
    std::string width; // the "width:" escape's text; empty: none
    int bandRows = 0;  // 0: whole pages
    bool placed = false;
    RECTL place{};
    std::vector<std::pair<std::string, std::string>> settings; // --set FIELD=VALUE
    std::string devmodeFile; // --devmode: a saved private devmode, merged before --set
    bool progress = false;
};

// Checks the options (features, numbers, --place, --set fields) and that
// the spool file is none of the images.
bool ValidatePrintOptions(const PrintOptions& options, std::string& error);

// One --set field applied to the private devmode, as the user-interface
// plug-in writes it. `devmode` may be null to only check the value.
bool ApplyDevmodeSetting(const std::string& field, const std::string& value, DicomDevmode* devmode,
                         std::string& error);

// The page in pixels for the paper, resolution and orientation.
bool PageSizeOf(const PrintOptions& options, LONG& width, LONG& height, std::string& error);

// Creates the driver directory under the state home with each of its three
// INI files that is missing or empty (InstallDriverFile), and copies the two
// plug-ins into it when they are not there (InstallDriverModules). False
// with a reason when it cannot.
bool InstallPrinterFiles(const std::string& printer, std::string& error);
