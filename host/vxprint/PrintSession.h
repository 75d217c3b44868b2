// vxprint's job: loads VXdicom_gdi with dlopen and drives it as UniDrv, GDI
// and the spooler would (COM entry, devmode, driver and device enable, the
// document, one page per image drawn with DrvStretchBlt, whole or in bands),
// writing every byte that reaches DrvWriteSpoolBuf to the spool file.
#pragma once

#include "HostImage.h"
#include "PrinterDescription.h"

#include <windows.h>

#include <cstdint>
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

struct PrintResult {
    int jobNumber = 0;
    int pages = 0;
    uint64_t bytes = 0;
};

// Checks the options (features, numbers, --place, --set fields) and that
// the spool file is none of the images.
bool ValidatePrintOptions(const PrintOptions& options, std::string& error);

// Creates the driver directory with its three INI files under the state
// home when it is missing. False with a reason when it cannot.
bool InstallPrinterFiles(const std::string& printer, std::string& error);

// Prints the images as one job into options.output. On failure the output
// file is not created (nor left half-written) and `error` says why.
bool RunPrintJob(const PrintOptions& options, PrintResult& result, std::string& error);
