#pragma once
// A PNG reader for the tests that look at rendered pictures: the chunks, a
// whole inflate (stored, fixed and dynamic Huffman blocks) and the scanline
// filters, for 8-bit RGB and RGBA images.  Pixels come out as RGB.
#include <array>
#include <cstdint>
#include <cstdlib>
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

namespace png_detail {

struct Bits {
  const std::uint8_t* p;
  std::size_t n, at = 0;
  std::uint32_t buf = 0;
  int count = 0;
  int get(int need) {
    std::uint32_t v = buf;
    while (count < need) {
      if (at >= n) throw std::runtime_error("inflate: out of input");
      v |= static_cast<std::uint32_t>(p[at++]) << count;
      count += 8;
    }
    buf = v >> need;
    count -= need;
    return static_cast<int>(v & ((1u << need) - 1));
  }
};

struct Huffman {
  std::array<short, 16> count{};
  std::vector<short> symbol;
  void build(const short* lengths, int n) {
    count.fill(0);
    for (int s = 0; s < n; ++s) ++count[static_cast<std::size_t>(lengths[s])];
    std::array<short, 16> offs{};
    for (int len = 1; len < 15; ++len) offs[static_cast<std::size_t>(len + 1)] = static_cast<short>(offs[static_cast<std::size_t>(len)] + count[static_cast<std::size_t>(len)]);
    symbol.assign(static_cast<std::size_t>(n), 0);
    for (int s = 0; s < n; ++s)
      if (lengths[s] != 0) symbol[static_cast<std::size_t>(offs[static_cast<std::size_t>(lengths[s])]++)] = static_cast<short>(s);
  }
  int decode(Bits& b) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= 15; ++len) {
      code |= b.get(1);
      const int c = count[static_cast<std::size_t>(len)];
      if (code - c < first) return symbol[static_cast<std::size_t>(index + (code - first))];
      index += c;
      first += c;
      first <<= 1;
      code <<= 1;
    }
    throw std::runtime_error("inflate: bad code");
  }
};

inline void codes(Bits& b, std::string& out, const Huffman& lit, const Huffman& dist) {
  static const short LBASE[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const short LEXT[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const short DBASE[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const short DEXT[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  while (true) {
    int s = lit.decode(b);
    if (s < 256) {
      out += static_cast<char>(s);
    } else if (s == 256) {
      return;
    } else {
      s -= 257;
      if (s >= 29) throw std::runtime_error("inflate: bad length");
      const int len = LBASE[s] + b.get(LEXT[s]);
      const int d = dist.decode(b);
      if (d >= 30) throw std::runtime_error("inflate: bad distance");
      const std::size_t back = static_cast<std::size_t>(DBASE[d] + b.get(DEXT[d]));
      if (back > out.size()) throw std::runtime_error("inflate: distance too far");
      for (int k = 0; k < len; ++k) out += out[out.size() - back];
    }
  }
}

inline std::string inflate(const std::string& z) {
  Bits b{reinterpret_cast<const std::uint8_t*>(z.data()) + 2, z.size() - 2};  // past the zlib header
  std::string out;
  int last = 0;
  do {
    last = b.get(1);
    const int type = b.get(2);
    if (type == 0) {
      b.buf = 0;
      b.count = 0;
      if (b.at + 4 > b.n) throw std::runtime_error("inflate: short stored block");
      const std::size_t len = b.p[b.at] | (b.p[b.at + 1] << 8);
      b.at += 4;
      if (b.at + len > b.n) throw std::runtime_error("inflate: short stored block");
      out.append(reinterpret_cast<const char*>(b.p + b.at), len);
      b.at += len;
    } else if (type == 1) {
      short l[288];
      int s = 0;
      for (; s < 144; ++s) l[s] = 8;
      for (; s < 256; ++s) l[s] = 9;
      for (; s < 280; ++s) l[s] = 7;
      for (; s < 288; ++s) l[s] = 8;
      Huffman lit, dist;
      lit.build(l, 288);
      short d[30];
      for (short& v : d) v = 5;
      dist.build(d, 30);
      codes(b, out, lit, dist);
    } else if (type == 2) {
      const int nlen = b.get(5) + 257, ndist = b.get(5) + 1, ncode = b.get(4) + 4;
      static const short ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
      short lengths[320] = {};
      for (int k = 0; k < ncode; ++k) lengths[ORDER[k]] = static_cast<short>(b.get(3));
      Huffman lencode;
      lencode.build(lengths, 19);
      int k = 0;
      short all[320] = {};
      while (k < nlen + ndist) {
        int sym = lencode.decode(b);
        if (sym < 16) {
          all[k++] = static_cast<short>(sym);
        } else {
          short v = 0;
          int rep = 0;
          if (sym == 16) {
            if (k == 0) throw std::runtime_error("inflate: repeat with no length");
            v = all[k - 1];
            rep = 3 + b.get(2);
          } else if (sym == 17) {
            rep = 3 + b.get(3);
          } else {
            rep = 11 + b.get(7);
          }
          if (k + rep > nlen + ndist) throw std::runtime_error("inflate: too many lengths");
          while (rep--) all[k++] = v;
        }
      }
      Huffman lit, dist;
      lit.build(all, nlen);
      dist.build(all + nlen, ndist);
      codes(b, out, lit, dist);
    } else {
      throw std::runtime_error("inflate: bad block type");
    }
  } while (!last);
  return out;
}

inline std::uint32_t be32(const std::string& s, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

}  // namespace png_detail

// Decodes an 8-bit RGB or RGBA, non-interlaced PNG.  RGBA is composed over white.
inline Image decodePng(const std::string& png) {
  using namespace png_detail;
  if (png.size() < 8 || png.compare(1, 3, "PNG") != 0) throw std::runtime_error("not a PNG");
  Image img;
  int channels = 0;
  std::string idat;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t len = be32(png, at);
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, len);
    if (type == "IHDR") {
      img.width = static_cast<int>(be32(data, 0));
      img.height = static_cast<int>(be32(data, 4));
      if (data[8] != 8 || data[12] != 0) throw std::runtime_error("PNG: only 8-bit, non-interlaced images");
      channels = data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
      if (!channels) throw std::runtime_error("PNG: only RGB and RGBA images");
    } else if (type == "IDAT") {
      idat += data;
    } else if (type == "IEND") {
      break;
    }
    at += 12 + len;
  }
  if (channels == 0 || img.width <= 0 || img.height <= 0) throw std::runtime_error("PNG: no image header");
  const std::string raw = inflate(idat);
  const std::size_t stride = static_cast<std::size_t>(img.width) * static_cast<std::size_t>(channels);
  if (raw.size() < (stride + 1) * static_cast<std::size_t>(img.height)) throw std::runtime_error("PNG: short image data");
  std::vector<std::uint8_t> prev(stride, 0), cur(stride);
  img.rgb.resize(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 3);
  for (int y = 0; y < img.height; ++y) {
    const std::size_t base = static_cast<std::size_t>(y) * (stride + 1);
    const int filter = static_cast<unsigned char>(raw[base]);
    for (std::size_t i = 0; i < stride; ++i) {
      const int x = static_cast<unsigned char>(raw[base + 1 + i]);
      const int a = i >= static_cast<std::size_t>(channels) ? cur[i - static_cast<std::size_t>(channels)] : 0;
      const int b = prev[i];
      const int c = i >= static_cast<std::size_t>(channels) ? prev[i - static_cast<std::size_t>(channels)] : 0;
      int v = x;
      if (filter == 1) v = x + a;
      else if (filter == 2) v = x + b;
      else if (filter == 3) v = x + (a + b) / 2;
      else if (filter == 4) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        v = x + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
      }
      cur[i] = static_cast<std::uint8_t>(v & 0xff);
    }
    for (int x = 0; x < img.width; ++x) {
      const std::size_t k = static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      const int alpha = channels == 4 ? cur[k + 3] : 255;
      for (int ch = 0; ch < 3; ++ch)
        img.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 3 +
                static_cast<std::size_t>(ch)] =
            static_cast<std::uint8_t>((cur[k + static_cast<std::size_t>(ch)] * alpha + 255 * (255 - alpha)) / 255);
    }
    prev = cur;
  }
  return img;
}

}  // namespace kaldo::testing
