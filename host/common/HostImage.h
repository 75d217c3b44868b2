// Images for the host programs: PNG (grey, grey+alpha, RGB, RGBA, palette,
// 1- to 16-bit) and PGM/PPM (binary and text) in; 8-bit PNG out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostImage {
    int width = 0;
    int height = 0;
    int channels = 0; // 1 grey, 3 RGB; alpha is composited on white when loaded
    int bits = 8;     // 8 or 16
    // Row by row, channels per pixel, top row first: 8-bit images fill
    // samples8, 16-bit ones samples16; the other stays empty, so an 8-bit
    // image takes one byte a sample.
    std::vector<uint8_t> samples8;
    std::vector<uint16_t> samples16;

    uint16_t at(int x, int y, int c) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * channels + c;
        return bits == 16 ? samples16[i] : samples8[i];
    }
    size_t sampleCount() const { return bits == 16 ? samples16.size() : samples8.size(); }
};

// The most decoded sample bytes an input image may have (width x height x
// channels, alpha included, x 1 or 2 bytes per sample): a header may claim
// any size in a few bytes, so larger images are refused before memory is
// taken for them.
constexpr uint64_t kHostImageMaxDecodedBytes = uint64_t(256) << 20;

// Loads a PNG, PGM or PPM file by its content. False with a reason in
// `error` for anything it cannot read, and for an image whose decoded size
// exceeds kHostImageMaxDecodedBytes. A PNG's memory grows with the rows
// libpng delivers, so a short file claiming a large image fails before
// the claimed size is taken. libpng's own reason ends the message of a PNG
// it cannot read ("not a readable PNG file: ..."); nothing is printed.
bool LoadHostImage(const std::string& path, HostImage& image, std::string& error);

// Reads only the header, as LoadHostImage does before the samples: false
// with the same reason for a file that is no image, an unreadable header
// or a size beyond the limit (or, for PNM, beyond the file). Faults in the
// samples themselves are found by LoadHostImage.
bool CheckHostImageHeader(const std::string& path, std::string& error);

// Writes 8-bit samples (1 or 3 channels) as PNG. False with a reason.
bool WritePng8(const std::string& path, int width, int height, int channels,
               const std::vector<uint8_t>& samples, std::string& error);
