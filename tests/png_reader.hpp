#pragma once
// A PNG reader for the tests that look at rendered pictures, on libpng's
// simplified API: any PNG comes out as 8-bit RGB, what has an alpha channel
// composed over white.
#include <png.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kaldo::testing {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows from the top
  std::array<int, 3> at(int x, int y) const {
    const std::size_t k = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[k], rgb[k + 1], rgb[k + 2]};
  }
};

// Decodes a PNG file's bytes.
inline Image decodePng(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
    throw std::runtime_error(std::string("PNG: ") + image.message);
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error(std::string("PNG: ") + image.message);
  }
  Image img;
  img.width = static_cast<int>(image.width);
  img.height = static_cast<int>(image.height);
  img.rgb.resize(rgba.size() / 4 * 3);
  for (std::size_t p = 0; p < rgba.size() / 4; ++p) {
    const int alpha = rgba[4 * p + 3];
    for (std::size_t ch = 0; ch < 3; ++ch)
      img.rgb[3 * p + ch] = static_cast<std::uint8_t>((rgba[4 * p + ch] * alpha + 255 * (255 - alpha)) / 255);
  }
  return img;
}

}  // namespace kaldo::testing
