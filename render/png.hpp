#pragma once
// The raster maps as PNG (written by libpng), and base64 for embedding them in SVG.
#include <cstdint>
#include <string>
#include <vector>

namespace kaldo::render {

// An 8-bit RGB image, rows from the top, 3 bytes a pixel, as a PNG file.
// Throws std::runtime_error when libpng cannot encode it.
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

// The bytes in base64, as in a data: URI.
std::string base64(const std::string& bytes);

}  // namespace kaldo::render
