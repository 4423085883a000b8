#include "render/png.hpp"

#include <algorithm>
#include <array>

namespace kaldo::render {

namespace {

void put32(std::string& s, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xff);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put32(png, crc32Of(body));
}

// Bits into bytes, the first bit in the lowest place, as deflate packs them.
struct BitWriter {
  std::string out;
  std::uint32_t buf = 0;
  int count = 0;
  void put(std::uint32_t bits, int n) {
    buf |= bits << count;
    count += n;
    while (count >= 8) {
      out += static_cast<char>(buf & 0xff);
      buf >>= 8;
      count -= 8;
    }
  }
  // A Huffman code goes in with its first bit first.
  void code(std::uint32_t c, int n) {
    std::uint32_t r = 0;
    for (int k = 0; k < n; ++k) r |= ((c >> k) & 1u) << (n - 1 - k);
    put(r, n);
  }
  void finish() {
    if (count > 0) out += static_cast<char>(buf & 0xff);
    buf = 0;
    count = 0;
  }
};

void literal(BitWriter& w, int v) {
  if (v < 144) w.code(static_cast<std::uint32_t>(0x30 + v), 8);
  else if (v < 256) w.code(static_cast<std::uint32_t>(0x190 + v - 144), 9);
  else if (v < 280) w.code(static_cast<std::uint32_t>(v - 256), 7);
  else w.code(static_cast<std::uint32_t>(0xc0 + v - 280), 8);
}

void match(BitWriter& w, int length, int distance) {
  static const int LBASE[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const int LEXT[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const int DBASE[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const int DEXT[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  int l = 28;
  while (LBASE[l] > length) --l;
  literal(w, 257 + l);
  w.put(static_cast<std::uint32_t>(length - LBASE[l]), LEXT[l]);
  int d = 29;
  while (DBASE[d] > distance) --d;
  w.code(static_cast<std::uint32_t>(d), 5);
  w.put(static_cast<std::uint32_t>(distance - DBASE[d]), DEXT[d]);
}

}  // namespace

std::string deflateRuns(const std::string& raw, std::size_t lineBytes) {
  // One block of the fixed codes.  Matches are looked for at two distances: the
  // pixel before (3 bytes) and the same place a scanline up, which is where a
  // picture repeats itself.
  BitWriter w;
  w.put(1, 1);  // the last block
  w.put(1, 2);  // fixed codes
  const std::size_t n = raw.size();
  const std::size_t dists[2] = {3, lineBytes};
  std::size_t i = 0;
  while (i < n) {
    std::size_t bestLen = 0, bestDist = 0;
    for (std::size_t d : dists) {
      if (d == 0 || d > 32768 || d > i) continue;
      std::size_t len = 0;
      while (len < 258 && i + len < n && raw[i + len] == raw[i + len - d]) ++len;
      if (len > bestLen) {
        bestLen = len;
        bestDist = d;
      }
    }
    if (bestLen >= 3) {
      match(w, static_cast<int>(bestLen), static_cast<int>(bestDist));
      i += bestLen;
    } else {
      literal(w, static_cast<unsigned char>(raw[i]));
      ++i;
    }
  }
  literal(w, 256);  // end of block
  w.finish();
  return w.out;
}

std::uint32_t crc32Of(const std::string& bytes, std::size_t from) {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = from; i < bytes.size(); ++i)
    c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

std::uint32_t adler32Of(const std::string& bytes) {
  std::uint32_t a = 1, b = 0;
  for (unsigned char ch : bytes) {
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, static_cast<std::uint32_t>(width));
  put32(ihdr, static_cast<std::uint32_t>(height));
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
  std::string z = "\x78\x01";
  z += deflateRuns(raw, row + 1);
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
