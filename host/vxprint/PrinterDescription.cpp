/*
 * Keeps one fixed table of papers and answers lookups from it, with PixelsFor turning its
 * millimetres into device pixels. FeatureOptions takes the PaperSize names from that same table,
 * so a size added there is at once accepted by IsFeatureOption and found by FindPaperSize. Names
 * are compared exactly, case included.
 */
#include "PrinterDescription.h"

#include <cmath>

const std::vector<PaperSize>& PaperSizes() {
    // Built on the first call and kept until exit, so the pointers FindPaperSize returns into it
    // stay valid.
    static const std::vector<PaperSize> sizes = {
        {"8x10in", 203.2, 254.0},
        {"8.5x11in", 215.9, 279.4},
        {"8.5x12in", 215.9, 304.8},
        {"10x12in", 254.0, 304.8},
        {"11x14in", 279.4, 355.6},
        {"35x35cm", 350.0, 350.0},
        {"35x43cm", 350.0, 430.0},
        {"_A4", 210.0, 297.0},
        // Further film sizes; the plug-in prints them under its fallback name.
        {"10x14in", 254.0, 355.6},
        {"11x17in", 279.4, 431.8},
        {"14x14in", 355.6, 355.6},
        {"14x17in", 355.6, 431.8},
        {"24x24cm", 240.0, 240.0},
        {"24x30cm", 240.0, 300.0},
        {"_A3", 297.0, 420.0},
    };
    return sizes;
}

const PaperSize* FindPaperSize(const std::string& option) {
    for (const auto& size : PaperSizes())
        if (option == size.option)
            return &size;
    return nullptr;
}

std::vector<std::string> FeatureOptions(const std::string& feature) {
    if (feature == "MediaType")
        return {"ClearFilm", "BlueFilm", "Paper"};
    if (feature == "OutputBin") {
        std::vector<std::string> bins = {"Magazine", "Processor"};
        for (int tray = 1; tray <= 9; ++tray)
            bins.push_back("Tray_" + std::to_string(tray));
        return bins;
    }
    if (feature == "Polarity")
        return {"Normal", "Reverse"};
    if (feature == "PaperSize") {
        std::vector<std::string> names;
        for (const auto& size : PaperSizes())
            names.push_back(size.option);
        return names;
    }
    // An unknown feature has no options, so IsFeatureOption refuses whatever is asked of it.
    return {};
}

bool IsFeatureOption(const std::string& feature, const std::string& option) {
    for (const auto& name : FeatureOptions(feature))
        if (name == option)
            return true;
    return false;
}

long PixelsFor(double mm, int dpi) {
    // 350 mm at 300 dpi is 4133.86, which gives 4134 pixels.
    return std::lround(mm / 25.4 * dpi);
}
