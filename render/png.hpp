#pragma once
// A small PNG writer for the raster maps, and base64 for embedding them in SVG.
#include <cstdint>
#include <string>
#include <vector>

namespace kaldo::render {

// An 8-bit RGB image, rows from the top, 3 bytes a pixel, as a PNG file.
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

// The bytes as one deflate block of the fixed codes, runs of repeated pixels
// (3 bytes back) and of repeated scanlines (lineBytes back) coded as matches.
std::string deflateRuns(const std::string& raw, std::size_t lineBytes);

// The bytes in base64, as in a data: URI.
std::string base64(const std::string& bytes);

// CRC-32 (the PNG and zlib polynomial) and Adler-32 of the bytes.
std::uint32_t crc32Of(const std::string& bytes, std::size_t from = 0);
std::uint32_t adler32Of(const std::string& bytes);

}  // namespace kaldo::render
