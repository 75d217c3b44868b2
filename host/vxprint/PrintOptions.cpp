/*
 * Checks the options of a print job, turns paper size and resolution into pixels, and writes the
 * driver's INI files. ValidatePrintOptions stops at the first fault and leaves its message in
 * `error`; it runs ApplyDevmodeSetting without a devmode and PageSizeOf with discarded results, so
 * checking and later use follow the same rules. InstallPrinterFiles stands apart from these
 * checks: it installs the plug-ins, then the folder, then the files. Failures are reported by a
 * false return, with the text set in the same statement through the comma operator.
 */
#include "PrintOptions.h"

#include "DriverModules.h"

#include <vxplatform/state.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::u16string wide(const std::string& text) {
    return VxPlatformFromUtf8(text);
}

// Accepts a whole decimal number within min..max and leaves `value` alone otherwise. Empty text
// needs its own test, because strtol would give 0 with nothing left over.
bool parseInt(const std::string& text, long min, long max, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise reject
    // a good number.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // `*end` catches trailing text: "12x" stops at the x and is refused.
    if (errno || *end || v < min || v > max)
        return false;
    value = v;
    return true;
}

} // namespace

// A null devmode makes this a pure check. With a devmode, the field is written only after its
// value has passed, so a refused setting changes nothing.
bool ApplyDevmodeSetting(const std::string& field, const std::string& value, DicomDevmode* devmode,
                         std::string& error) {
    long v = 0;
    // Sets `v` when the value is one of the names, matched with exact case. Each use falls back to
    // parseInt if no name fits, so "HIGH" and "2" both store 2.
    auto named = [&](std::initializer_list<std::pair<const char*, long>> names) {
        for (const auto& n : names)
            if (value == n.first) {
                v = n.second;
                return true;
            }
        return false;
    };
    if (field == "Print_Priority") {
        if (!named({{"LOW", 0}, {"MED", 1}, {"HIGH", 2}}) && !parseInt(value, 0, 2, v))
            return error = "Print_Priority takes 0, 1, 2, LOW, MED or HIGH", false;
        if (devmode)
            devmode->Print_Priority = static_cast<INT>(v);
    } else if (field == "Magnification_Type") {
        // The numeric range is that of INT, so the cast below loses nothing; numbers other than
        // the four named codes pass as well.
        if (!named({{"BILINEAR", 0}, {"CUBIC", 1}, {"REPLICATE", 2}, {"NONE", 3}}) &&
            !parseInt(value, INT_MIN, INT_MAX, v))
            return error = "Magnification_Type takes a number or BILINEAR, CUBIC, REPLICATE, NONE",
                   false;
        if (devmode)
            devmode->Magnification_Type = static_cast<INT>(v);
    } else if (field == "Border_Density") {
        // BLACK and WHITE are stored as negative codes, which cannot collide with a density from 0
        // up.
        if (!named({{"BLACK", -2}, {"WHITE", -1}}) && !parseInt(value, -2, 399, v))
            return error = "Border_Density takes BLACK, WHITE or a density 0..399", false;
        if (devmode)
            devmode->Border_Density = static_cast<INT>(v);
    } else if (field == "Min_Density" || field == "Max_Density") {
        if (!parseInt(value, 0, 32767, v))
            return error = field + " takes a density 0..32767", false;
        // The conditional picks the field to assign, and the 32767 limit lets the value fit a
        // SHORT.
        if (devmode)
            (field == "Min_Density" ? devmode->Min_Density : devmode->Max_Density) =
                static_cast<SHORT>(v);
    } else if (field == "Apply_PLUT") {
        if (!named({{"yes", 1}, {"no", 0}}) && !parseInt(value, 0, 1, v))
            return error = "Apply_PLUT takes 0 or 1", false;
        if (devmode)
            devmode->Apply_PLUT = static_cast<BYTE>(v);
    } else if (field == "PLUT_File") {
        std::u16string path = wide(value);
        // The length is counted in UTF-16 units and leaves one of the MAX_PATH places for the
        // terminator.
        if (path.size() >= MAX_PATH)
            return error = "PLUT_File is longer than 259 characters", false;
        if (devmode) {
            // Clearing the whole array terminates the new path and removes the tail of a longer
            // earlier one.
            std::fill(std::begin(devmode->PLUT_File), std::end(devmode->PLUT_File), 0);
            std::copy(path.begin(), path.end(), devmode->PLUT_File);
        }
    } else {
        return error = "unknown devmode field " + field +
                       " (Print_Priority, Magnification_Type, Border_Density, Min_Density, "
                       "Max_Density, Apply_PLUT, PLUT_File)",
               false;
    }
    return true;
}

// Needs a "PaperSize" entry in `features`, as at() throws without one. Width and height are
// written only on success.
bool PageSizeOf(const PrintOptions& options, LONG& width, LONG& height, std::string& error) {
    const PaperSize* paper = FindPaperSize(options.features.at("PaperSize"));
    if (!paper)
        return error = "unknown paper size", false;
    long w = PixelsFor(paper->widthMm, options.dpi), h = PixelsFor(paper->heightMm, options.dpi);
    // Swapped before the limits are tested, because the row limit applies to the width actually
    // used.
    if (options.landscape)
        std::swap(w, h);
    // A row of 3-byte pixels may take at most 536870911 bytes and the page at most 8 GiB. The page
    // product is formed in 64 bits, since it passes the 32-bit range long before that limit.
    if (w < 1 || h < 1 || w * 3 > INT32_MAX / 4 ||
        static_cast<int64_t>(w) * h * 3 > (int64_t(1) << 33))
        return error = "page too large at this resolution", false;
    width = static_cast<LONG>(w);
    height = static_cast<LONG>(h);
    return true;
}

bool ValidatePrintOptions(const PrintOptions& options, std::string& error) {
    for (const auto& [feature, option] : options.features)
        if (!IsFeatureOption(feature, option)) {
            error = "unknown " + feature + " option \"" + option + "\" (";
            // Lists the valid options in the message, the last one closing the bracket: "(A, B)".
            for (const auto& name : FeatureOptions(feature))
                error += name + (name == FeatureOptions(feature).back() ? ")" : ", ");
            return false;
        }
    if (options.dpi < 10 || options.dpi > 1200)
        return error = "--dpi takes 10..1200", false;
    if (options.copies < 1 || options.copies > 32767)
        return error = "--copies takes 1..32767", false;
    if (options.bandRows < 0)
        return error = "--band-rows takes a positive number", false;
    if (options.images.empty())
        return error = "no image to print", false;
    if (options.output.empty())
        return error = "no spool file (-o FILE)", false;
    if (options.placed) {
        for (LONG v :
             {options.place.left, options.place.top, options.place.right, options.place.bottom})
            if (v < -kMaxPlaceCoordinate || v > kMaxPlaceCoordinate)
                return error = "--place takes L,T,R,B within -" +
                               std::to_string(kMaxPlaceCoordinate) + ".." +
                               std::to_string(kMaxPlaceCoordinate),
                       false;
    }
    for (const auto& image : options.images) {
        std::error_code ec;
        // Compares the files themselves, so a link or another spelling of the path is caught. An
        // output that does not exist yet gives an error in `ec` and false, which lets it pass.
        if (std::filesystem::equivalent(options.output, image, ec))
            return error = "-o names the image " + image + ": it would be overwritten", false;
    }
    // The finished spool file takes the output's name by a rename, which
    // would put a plain file in the place of a device, pipe or folder.
    std::error_code ec;
    const auto target = std::filesystem::status(options.output, ec);
    if (std::filesystem::exists(target) && !std::filesystem::is_regular_file(target))
        return error = "-o names " + options.output + ", which is not a regular file", false;
    // Counted in UTF-16 units, not UTF-8 bytes: 31 accented letters pass although they may take 62
    // bytes.
    if (options.printer.empty() || wide(options.printer).size() > 31)
        return error = "--printer takes a name of 1 to 31 characters", false;
    for (const auto& [field, value] : options.settings)
        if (!ApplyDevmodeSetting(field, value, nullptr, error))
            return false;
    // Only the verdict matters here. It comes after the dpi check, so the pixel sizes are worked
    // out from a resolution within range.
    LONG w, h;
    return PageSizeOf(options, w, h, error);
}

bool InstallPrinterFiles(const std::string& printer, std::string& error) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(VxPlatformHome()) / "driver" / "3";
    std::error_code ec;
    // The folder may exist without the INI files: vxui installs only the
    // plug-ins into it.
    if (!InstallDriverModules(VXDICOM_GDI_DEFAULT_PATH, VXDICOM_UI_DEFAULT_PATH, error))
        return false;
    fs::create_directories(dir, ec);
    // Tests the error code, not the return value, which is also false when the folder already
    // exists.
    if (ec)
        return error = "cannot create " + dir.string() + ": " + ec.message(), false;
    struct File {
        const char* name;
        std::string text;
    };
    // Only the printer file depends on the argument: the name "Film1" becomes its section [Film1].
    // The other texts are fixed defaults.
    const File files[] = {
        {"VXdicom.ini", "[Renderer]\r\nOEMStretchBlt=1\r\nOEMStretchBltROP=1\r\n"
                        "Internal_Job_Number=0\r\n\r\n[Tamro Film 4000]\r\nColor_Support=0\r\n"
                        "\r\n[Tamro Film 4000C]\r\nColor_Support=1\r\n"},
        {"VXdicom_printer.ini", "[" + printer + "]\r\nPort_Number=104\r\n"},
        {"VXdicom_install.ini", "[DICOM_Install]\r\nIP_Address_Flag=1\r\nIP_Address=127.0.0.1\r\n"
                                "Network_Printer_Name=filmprinter\r\n"
                                "Printer_Model=Tamro Film 4000\r\n"
                                "Manufacturer=Harlowe Tamro Co.\r\n"
                                "Printer_AE_Title=TAMRO_FILM\r\nPort_Number=104\r\n"},
    };
    // Each file on its own: one left empty or missing by an earlier job that
    // was cut short is installed again.
    for (const auto& file : files)
        if (!InstallDriverFile(dir.string(), file.name, file.text, error))
            return false;
    return true;
}
