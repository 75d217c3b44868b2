// vxprint's job: loads VXdicom_gdi and drives it as UniDrv, GDI and the
// spooler would (COM entry, devmode, driver and device enable, the
// document, one page per image drawn with DrvStretchBlt, whole or in bands),
// writing every byte that reaches DrvWriteSpoolBuf to the spool file.
#pragma once

#include "HostImage.h"
#include "PrintOptions.h"

#include <cstdint>
#include <string>

struct PrintResult {
    int jobNumber = 0;
    int pages = 0;
    uint64_t bytes = 0;
};

// Prints the images as one job into options.output. On failure the output
// file is not created (nor left half-written) and `error` says why.
bool RunPrintJob(const PrintOptions& options, PrintResult& result, std::string& error);
