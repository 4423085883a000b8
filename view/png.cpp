/*
 * Builds a PNG picture in memory without compressing it, and turns bytes into base64 text.
 * encodePng puts the signature first, then the header, the pixels and the end mark, each through
 * chunk, which adds the length and the CRC. The pixels travel in a zlib stream of stored blocks
 * that ends in an Adler-32 sum. No state is kept between calls.
 */
#include "view/png.hpp"

#include <algorithm>
#include <array>

namespace kaldo::view {

namespace {

// Highest byte first, as PNG wants it: 256 is written as 00 00 01 00.
void put32(std::string& s, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xff);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  // The length counts the data alone, while the CRC below covers the type as well.
  put32(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put32(png, crc32Of(body));
}

}  // namespace

std::uint32_t crc32Of(const std::string& bytes, std::size_t from) {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  std::uint32_t c = 0xffffffffu;
  // The cast stops bytes from 0x80 up turning negative in the table index. Starting at or past the
  // end leaves the sum at 0.
  for (std::size_t i = from; i < bytes.size(); ++i)
    c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

std::uint32_t adler32Of(const std::string& bytes) {
  std::uint32_t a = 1, b = 0;
  // Reducing at each byte keeps both sums below 65521. The single byte "a" gives a = b = 98, so
  // 0x00620062.
  for (unsigned char ch : bytes) {
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// rgb must hold width * height * 3 bytes, rows from the top down.
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, static_cast<std::uint32_t>(width));
  put32(ihdr, static_cast<std::uint32_t>(height));
  // The explicit 5 is needed because the literal holds zero bytes, where a plain conversion would
  // stop.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, no interlace
  chunk(png, "IHDR", ihdr);
  // The scanlines, each after a filter byte of 0 (none).
  std::string raw;
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  raw.reserve((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<std::size_t>(y) * row, row);
  }
  // A zlib stream of stored blocks.
  std::string z = "\x78\x01";
  // A stored block holds at most 65535 bytes, so 70000 go as 65535 and 4465. The test for at == 0
  // gives empty data its one final block.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n >= raw.size();
    z += static_cast<char>(last ? 1 : 0);
    // The length goes low byte first, then its complement: 4465 is 71 11 8e ee.
    z += static_cast<char>(n & 0xff);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xff);
    z += static_cast<char>((~n >> 8) & 0xff);
    z.append(raw, at, n);
    at += n;
    if (last) break;
  }
  // Summed over the scanlines, not the blocks.
  put32(z, adler32Of(raw));
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

std::string base64(const std::string& bytes) {
  static const char* const A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                            static_cast<unsigned char>(bytes[i + 2]);
    out += A[v >> 18];
    out += A[(v >> 12) & 63];
    out += A[(v >> 6) & 63];
    out += A[v & 63];
  }
  // One or two bytes are left: "M" becomes "TQ==" and "Ma" becomes "TWE=".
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

}  // namespace kaldo::view
