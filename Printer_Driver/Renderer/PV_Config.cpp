/*
 * Reads the driver's INI settings and the user's printer options and stores the results in the
 * device record. INI lookups first build a path with BuildDriverFilePath and fall back to a
 * default when that fails. The four option readers share QueryDriverSetting: each fetches a
 * keyword as text, compares it with exact, case-sensitive names and stores a numeric code, with a
 * fixed code for unknown text. The job counter is the one setting that is also written back.
 * Readers that find no device record return without doing anything.
 */
#include "PV_Config.h"

#include "PV_DriverFiles.h"
#include "PV_SafeString.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const WCHAR* kRendererSection = u"Renderer";

bool equals(const char* option, const char* name) {
    return std::strcmp(option, name) == 0;
}

} // namespace

INT ReadDriverIniInt(const WCHAR* fileName, const WCHAR* section, const WCHAR* key, INT def) {
    WCHAR path[MAX_PATH];
    if (!BuildDriverFilePath(fileName, path))
        return def;
    // The API returns an unsigned value, so the cast turns a stored -1 back from 0xFFFFFFFF into
    // -1.
    return static_cast<INT>(GetPrivateProfileIntW(section, key, def, path));
}

void ReadDriverIniText(const WCHAR* fileName, const WCHAR* section, const WCHAR* key,
                       const WCHAR* def, WCHAR* out, DWORD size) {
    if (!out || size == 0)
        return;
    WCHAR path[MAX_PATH];
    if (!BuildDriverFilePath(fileName, path)) {
        // Without a path the default is still copied, so the caller gets text on this branch too.
        SafeCopyW(out, size, def, __LINE__, __FILE__);
        return;
    }
    GetPrivateProfileStringW(section, key, def, out, size, path);
}

void ReadColorSupport(SURFOBJ* pso) {
    PDEVOBJ pdevobj = DevobjOf(pso);
    DicomPdev* pdev = PdevOf(pdevobj);
    DicomDevmode* devmode = DevmodeOf(pdevobj);
    if (!pdev)
        return;
    // Stays zero-filled without a devmode, so the lookup then runs with an empty section name.
    WCHAR model[32] = {0};
    if (devmode)
        SafeCopyW(model, 32, devmode->Printer_Model, __LINE__, __FILE__);
    pdev->colorSupport = ReadDriverIniInt(kDriverIniFile, model, u"Color_Support", 0) != 0;
}

void NextInternalJobNumber(SURFOBJ* pso) {
    DicomPdev* pdev = PdevOf(pso);
    if (!pdev)
        return;
    WCHAR path[MAX_PATH];
    bool havePath = BuildDriverFilePath(kDriverIniFile, path);
    uint32_t stored =
        havePath ? GetPrivateProfileIntW(kRendererSection, u"Internal_Job_Number", 0, path) : 0;
    // Unsigned on purpose: a stored -1 arrives as 0xFFFFFFFF and wraps to 0 here, while 9999
    // becomes 10000. Both fail the range test below and give 1.
    uint32_t n = stored + 1;
    // Numbers run 1..9999; anything else (9999 itself, a stored -1, garbage)
    // starts again at 1.
    if (n == 0 || n > 9999)
        n = 1;
    char digits[16];
    int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(n));
    if (havePath && length > 0 && length < 16) {
        WCHAR text[16];
        // Runs to length inclusive so that the terminator is widened along with the digits.
        for (int i = 0; i <= length; ++i)
            text[i] = static_cast<unsigned char>(digits[i]);
        WritePrivateProfileStringW(kRendererSection, u"Internal_Job_Number", text, path);
    }
    // Set even when nothing could be saved; without a path the number is 1 for each job.
    pdev->internalJobNumber = static_cast<INT>(n);
}

BOOL QueryDriverSetting(PDEVOBJ pdevobj, const char* feature, char (&option)[32]) {
    // Cleared before the first return, because the readers below ignore the result and compare the
    // text straight away.
    std::memset(option, 0, sizeof option);
    if (!pdevobj || !pdevobj->pDrvProcs || !pdevobj->pDrvProcs->DrvGetDriverSetting)
        return FALSE;
    DWORD needed = 0, options = 0;
    BOOL ok = pdevobj->pDrvProcs->DrvGetDriverSetting(pdevobj, feature, option, sizeof option,
                                                      &needed, &options);
    option[sizeof option - 1] = 0;
    if (!ok)
        option[0] = 0;
    return ok;
}

void ReadMediaType(SURFOBJ* pso) {
    PDEVOBJ pdevobj = DevobjOf(pso);
    DicomPdev* pdev = PdevOf(pdevobj);
    if (!pdev)
        return;
    char option[32];
    QueryDriverSetting(pdevobj, "MediaType", option);
    pdev->mediaType = equals(option, "BlueFilm") ? 1 : equals(option, "Paper") ? 2 : 0;
}

void ReadOutputBin(SURFOBJ* pso) {
    PDEVOBJ pdevobj = DevobjOf(pso);
    DicomPdev* pdev = PdevOf(pdevobj);
    if (!pdev)
        return;
    char option[32];
    QueryDriverSetting(pdevobj, "OutputBin", option);
    // Both fields are reset first, so an unknown bin leaves 0 and 0 and not the values of an
    // earlier call.
    pdev->binCode = 0;
    pdev->trayNumber = 0;
    if (equals(option, "Processor")) {
        pdev->binCode = 1;
        return;
    }
    for (int tray = 1; tray <= 9; ++tray) {
        char name[8];
        std::snprintf(name, sizeof name, "Tray_%d", tray);
        if (equals(option, name)) {
            // The tray code is shifted by one because 1 belongs to the processor: Tray_3 gives
            // binCode 4 and trayNumber 3.
            pdev->binCode = tray + 1;
            pdev->trayNumber = tray;
            return;
        }
    }
}

void ReadPaperSize(SURFOBJ* pso) {
    PDEVOBJ pdevobj = DevobjOf(pso);
    DicomPdev* pdev = PdevOf(pdevobj);
    if (!pdev)
        return;
    // The indices have gaps, so they must be written out and cannot be taken from the position in
    // the table.
    static constexpr struct {
        const char* name;
        INT index;
    } kSizes[] = {{"8x10in", 0},  {"8.5x11in", 1}, {"8.5x12in", 2}, {"10x12in", 3},
                  {"11x14in", 5}, {"35x35cm", 11}, {"35x43cm", 12}, {"_A4", 14}};
    char option[32];
    QueryDriverSetting(pdevobj, "PaperSize", option);
    // Marks a size that is not in the table; 0 cannot serve, since it is the index of 8x10in.
    pdev->paperIndex = -1;
    for (const auto& size : kSizes)
        if (equals(option, size.name))
            pdev->paperIndex = size.index;
}

void ReadPolarity(SURFOBJ* pso) {
    PDEVOBJ pdevobj = DevobjOf(pso);
    DicomPdev* pdev = PdevOf(pdevobj);
    if (!pdev)
        return;
    char option[32];
    QueryDriverSetting(pdevobj, "Polarity", option);
    pdev->polarity = equals(option, "Reverse") ? 1 : 0;
}
