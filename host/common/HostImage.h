// Images for the host programs: PNG (grey, grey+alpha, RGB, RGBA, palette,
// 1- to 16-bit) and PGM/PPM (binary and text) in; 8-bit PNG out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostImage {
    int width = 0;
    int height = 0;
    int channels = 0;              // 1 grey, 3 RGB; alpha is composited on white when loaded
    int bits = 8;                  // 8 or 16
    std::vector<uint16_t> samples; // row by row, channels per pixel, top row first

    uint16_t at(int x, int y, int c) const {
        return samples[(static_cast<size_t>(y) * width + x) * channels + c];
    }
};

// The most decoded sample bytes an input image may have (width x height x
// channels, alpha included, x 1 or 2 bytes per sample): a header may claim
// any size in a few bytes, so larger images are refused before memory is
// taken for them.
constexpr uint64_t kHostImageMaxDecodedBytes = uint64_t(256) << 20;

// Loads a PNG, PGM or PPM file by its content. False with a reason in
// `error` for anything it cannot read, and for an image whose decoded size
// exceeds kHostImageMaxDecodedBytes.
bool LoadHostImage(const std::string& path, HostImage& image, std::string& error);

// Writes 8-bit samples (1 or 3 channels) as PNG. False with a reason.
bool WritePng8(const std::string& path, int width, int height, int channels,
               const std::vector<uint8_t>& samples, std::string& error);
