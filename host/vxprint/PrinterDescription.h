// The printer description that vxprint, acting as UniDrv, holds for the
// printer: the four features the plug-in reads with their options, and the
// film sizes with their physical dimensions.
#pragma once

#include <map>
#include <string>
#include <vector>

struct PaperSize {
    const char* option; // the PaperSize option name
    double widthMm;
    double heightMm;
};

// Every PaperSize option, the plug-in's eight names first.
const std::vector<PaperSize>& PaperSizes();
const PaperSize* FindPaperSize(const std::string& option);

// Option names of a feature ("MediaType", "OutputBin", "Polarity",
// "PaperSize").
std::vector<std::string> FeatureOptions(const std::string& feature);
bool IsFeatureOption(const std::string& feature, const std::string& option);

// Pixels for a length at a resolution, rounded to the nearest.
long PixelsFor(double mm, int dpi);

// The selected options, by feature.
using FeatureSelection = std::map<std::string, std::string>;
