/*
 * Turns pixels into PNG bytes in memory through libpng's simplified interface, and bytes into
 * base64 text. Together they let a raster travel inside an SVG without a file of its own.
 */
#include "render/png.hpp"

#include <png.h>

#include <stdexcept>

namespace kaldo::render {

// rgb must hold width * height * 3 bytes, since libpng is given only its address.
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Room for the largest PNG the image can make, cut to what it makes.
  std::string png(PNG_IMAGE_PNG_SIZE_MAX(image), '\0');
  // Goes in as the room available and comes back as the bytes written.
  png_alloc_size_t size = png.size();
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot encode the map as PNG: " + why);
  }
  png.resize(size);
  return png;
}

std::string base64(const std::string& bytes) {
  static const char* const A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep bytes above 127 from sign-extending over their neighbours.
    const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                            static_cast<unsigned char>(bytes[i + 2]);
    out += A[v >> 18];
    out += A[(v >> 12) & 63];
    out += A[(v >> 6) & 63];
    out += A[v & 63];
  }
  // One byte left gives two characters and "==", two give three and "=".
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += A[v >> 18];
    out += A[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? A[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace kaldo::render
