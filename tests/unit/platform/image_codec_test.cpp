// Image codec layer: every format round-trips, and no corrupted or truncated file crashes a
// decoder; BMP variants our own reader must handle.
#include "platform/image_codec.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyn::imaging {
namespace {

const std::vector<uint32_t> sample = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x80102030, 0xFF405060};

std::string encoded(int format) {
  std::string out;
  EXPECT_TRUE(encode(sample.data(), 3, 2, format, out));
  return out;
}

bool decodes(const std::string& s, Pixels& px) {
  return decode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), px);
}

TEST(ImageCodec, LosslessFormatsRoundTrip) {
  for (int f : {bmp, png}) {
    Pixels px;
    ASSERT_TRUE(decodes(encoded(f), px)) << f;
    EXPECT_EQ(px.width, 3u);
    EXPECT_EQ(px.height, 2u);
    EXPECT_EQ(px.data, sample) << f;
  }
}

TEST(ImageCodec, SniffsEachSignature) {
  for (int f : {bmp, png, gif, jpeg, tiff}) EXPECT_EQ(sniff(reinterpret_cast<const uint8_t*>(encoded(f).data()), encoded(f).size()), f);
  EXPECT_EQ(sniff(reinterpret_cast<const uint8_t*>("GIF88a"), 6), -1);
  EXPECT_EQ(sniff(nullptr, 0), -1);
}

// Every byte set to 0xFF and to 0x00 in turn, and every prefix: decoding may fail or succeed,
// but must stay inside the data (the sanitizers watch) and never exceed the pixel cap.
TEST(ImageCodec, CorruptAndTruncatedFilesNeverCrash) {
  for (int f : {bmp, png, gif, jpeg, tiff}) {
    std::string good = encoded(f);
    for (size_t i = 0; i < good.size(); ++i) {
      for (char b : {'\xFF', '\x00'}) {
        std::string bad = good;
        bad[i] = b;
        Pixels px;
        if (decodes(bad, px)) {
          EXPECT_EQ(px.data.size(), size_t{px.width} * px.height);
        }
      }
      Pixels px;
      decodes(good.substr(0, i), px);
    }
  }
}

// A BMP built by hand, 2 pixels wide unless told.
std::string bmp_file(uint16_t bits, const std::string& palette, const std::string& rows, int32_t height,
                     uint32_t width = 2) {
  std::string h(54, '\0');
  auto put = [&](size_t at, uint32_t v, int n) { for (int i = 0; i < n; ++i) h[at + i] = char(v >> (8 * i)); };
  h[0] = 'B', h[1] = 'M';
  put(10, uint32_t(54 + palette.size()), 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, uint32_t(height), 4);
  put(26, 1, 2);
  put(28, bits, 2);
  put(46, uint32_t(palette.size() / 4), 4);
  return h + palette + rows;
}

TEST(ImageCodec, BmpVariants) {
  // rows padded to 4 bytes; bottom row first
  std::string rows24 = std::string("\x01\x02\x03\x04\x05\x06\0\0", 8) + std::string("\x0A\x0B\x0C\x0D\x0E\x0F\0\0", 8);
  Pixels px;
  ASSERT_TRUE(decodes(bmp_file(24, "", rows24, 2), px));
  EXPECT_EQ(px.data, (std::vector<uint32_t>{0xFF0C0B0A, 0xFF0F0E0D, 0xFF030201, 0xFF060504}));
  ASSERT_TRUE(decodes(bmp_file(24, "", rows24, -2), px));  // top-down
  EXPECT_EQ(px.data[0], 0xFF030201u);
  std::string palette("\x10\x20\x30\0\x40\x50\x60\0", 8);
  std::string rows8("\x00\x01\0\0\x01\x00\0\0", 8);
  ASSERT_TRUE(decodes(bmp_file(8, palette, rows8, 2), px));
  EXPECT_EQ(px.data, (std::vector<uint32_t>{0xFF605040, 0xFF302010, 0xFF302010, 0xFF605040}));
  EXPECT_FALSE(decodes(bmp_file(24, "", rows24.substr(0, 10), 2), px));  // rows missing
  EXPECT_FALSE(decodes(bmp_file(16, "", rows24, 2), px));                // unsupported depth
}

// Four 24-bit pixels fill a row with no padding: the last pixel's three bytes end the file, and
// the file lies in a heap block of its exact size, so a read past them is caught.
TEST(ImageCodec, BmpLastPixelEndsTheFile) {
  std::string file = bmp_file(24, "", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 1, 4);
  std::vector<uint8_t> exact(file.begin(), file.end());
  Pixels px;
  ASSERT_TRUE(decode_bmp(exact.data(), exact.size(), px));
  EXPECT_EQ(px.data, (std::vector<uint32_t>{0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}));
}

// A TIFF built by hand, little-endian and uncompressed: the pixel data from offset 8, then the
// directory, then the tag values too long to stand in it. Tags are given in ascending order.
struct Tag {
  uint16_t id, type;  // 3 SHORT, 4 LONG
  std::vector<uint32_t> values;
};

std::string tiff_file(const std::vector<Tag>& tags, const std::string& data) {
  std::string out = "II*";
  auto put = [&](std::string& to, uint32_t v, int n) { for (int i = 0; i < n; ++i) to += char(v >> (8 * i)); };
  out += '\0';
  size_t ifd = 8 + data.size() + data.size() % 2;
  put(out, uint32_t(ifd), 4);
  out += data;
  out.resize(ifd, '\0');
  std::string dir, extra;
  size_t extra_at = ifd + 2 + 12 * tags.size() + 4;
  put(dir, uint32_t(tags.size()), 2);
  for (const Tag& t : tags) {
    int n = t.type == 3 ? 2 : 4;
    std::string bytes;
    for (uint32_t v : t.values) put(bytes, v, n);
    put(dir, t.id, 2), put(dir, t.type, 2), put(dir, uint32_t(t.values.size()), 4);
    if (bytes.size() <= 4) {
      dir += bytes + std::string(4 - bytes.size(), '\0');
    } else {
      put(dir, uint32_t(extra_at + extra.size()), 4);
      extra += bytes;
    }
  }
  put(dir, 0, 4);
  return out + dir + extra;
}

// 8-bit RGB(A) pixels in the given layout: strips of rows_per_strip rows, or tiles of tile × tile.
struct TiffLayout {
  uint32_t w, h, spp;
  int alpha_kind;  // the ExtraSamples value, -1 for none
  uint32_t rows_per_strip = 0, tile = 0, orientation = 1;
};

std::string tiff_of(const TiffLayout& l, const std::vector<uint8_t>& samples) {
  auto sample = [&](uint32_t x, uint32_t y, uint32_t k) {
    return x < l.w && y < l.h ? char(samples[(size_t{y} * l.w + x) * l.spp + k]) : '\0';
  };
  std::string data;
  std::vector<uint32_t> offsets, counts;
  uint32_t bw = l.tile ? l.tile : l.w, bh = l.tile ? l.tile : l.rows_per_strip;
  for (uint32_t y0 = 0; y0 < l.h; y0 += bh)
    for (uint32_t x0 = 0; x0 < l.w; x0 += bw) {
      offsets.push_back(uint32_t(8 + data.size()));
      uint32_t rows = l.tile ? bh : std::min(bh, l.h - y0);
      for (uint32_t y = y0; y < y0 + rows; ++y)
        for (uint32_t x = x0; x < x0 + bw; ++x)
          for (uint32_t k = 0; k < l.spp; ++k) data += sample(x, y, k);
      counts.push_back(uint32_t(8 + data.size()) - offsets.back());
    }
  std::vector<Tag> tags = {{256, 4, {l.w}}, {257, 4, {l.h}}, {258, 3, std::vector<uint32_t>(l.spp, 8)},
                           {259, 3, {1}}, {262, 3, {2}}};
  if (!l.tile) tags.push_back({273, 4, offsets});
  tags.push_back({274, 3, {l.orientation}});
  tags.push_back({277, 3, {l.spp}});
  if (!l.tile) tags.insert(tags.end(), {{278, 4, {l.rows_per_strip}}, {279, 4, counts}});
  tags.push_back({284, 3, {1}});
  if (l.tile) tags.insert(tags.end(), {{322, 3, {l.tile}}, {323, 3, {l.tile}}, {324, 4, offsets}, {325, 4, counts}});
  if (l.alpha_kind >= 0) tags.push_back({338, 3, {uint32_t(l.alpha_kind)}});
  return tiff_file(tags, data);
}

// Straight alpha comes back exactly however little of it there is; a colour with alpha
// multiplied in (or alpha of unspecified kind, taken the same way) is divided back out.
TEST(ImageCodec, TiffLayouts) {
  std::vector<uint8_t> low = {10, 20, 30, 5, 200, 100, 50, 128, 7, 8, 9, 0};
  std::vector<uint8_t> multiplied = {100, 50, 25, 128, 0, 0, 0, 0, 7, 8, 9, 255};
  std::vector<uint32_t> divided = {0x80C76432, 0x00000000, 0xFF070809};
  std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  std::vector<uint8_t> grid;  // 20 × 17: r = x, g = y, b = x + y, a = 7x + y
  std::vector<uint32_t> grid_pixels;
  for (uint32_t y = 0; y < 17; ++y)
    for (uint32_t x = 0; x < 20; ++x) {
      uint8_t a = uint8_t(7 * x + y);
      grid.insert(grid.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y), a});
      grid_pixels.push_back(uint32_t{a} << 24 | x << 16 | y << 8 | (x + y));
    }
  struct Case {
    const char* name;
    TiffLayout layout;
    std::vector<uint8_t> samples;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {"straight alpha", {3, 1, 4, 2, 1}, low, {0x050A141E, 0x80C86432, 0x00070809}},
      {"multiplied alpha", {3, 1, 4, 1, 1}, multiplied, divided},
      {"unspecified alpha", {3, 1, 4, 0, 1}, multiplied, divided},
      {"no alpha, a short last strip", {2, 3, 3, -1, 2}, rgb,
       {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112}},
      {"tiles cut at the edges", {20, 17, 4, 2, 0, 16}, grid, grid_pixels},
      {"bottom row first", {1, 2, 3, -1, 2, 0, 4}, {1, 2, 3, 4, 5, 6}, {0xFF040506, 0xFF010203}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixels px;
    ASSERT_TRUE(decodes(tiff_of(c.layout, c.samples), px));
    EXPECT_EQ(px.width, c.layout.w);
    EXPECT_EQ(px.height, c.layout.h);
    EXPECT_EQ(px.data, c.pixels);
  }
}

TEST(ImageCodec, RefusesHugeDeclaredSizes) {
  std::string rows(16, '\0');
  std::string h = bmp_file(24, "", rows, 60000);
  h[18] = char(0x60), h[19] = char(0xEA);  // width 60000
  Pixels px;
  EXPECT_FALSE(decodes(h, px));
}

TEST(ImageCodec, EmptyImageEncodesToNothing) {
  std::string out = "x";
  EXPECT_TRUE(encode(nullptr, 0, 5, png, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(encode(sample.data(), 3, 2, 9, out));
}

}  // namespace
}  // namespace vyn::imaging
