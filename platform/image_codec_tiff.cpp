// platform/image_codec_tiff.cpp: TIFF through the library's client interface over memory. The
// library's warning and error printers are silenced: a bad file is only a failed decode.
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "platform/dynlib.hpp"
#include "platform/image_codec.hpp"

namespace vyn::imaging {

namespace {

os::DynLib libtiff("libtiff.so.6");
#define TIFF_FN(name) VYN_DYN_FN(libtiff, name)

// A growable in-memory file: reads from bytes, or writes into data.
struct MemFile {
  const uint8_t* bytes = nullptr;
  std::string* data = nullptr;
  size_t size = 0, at = 0;
};

tmsize_t read_fn(thandle_t h, void* to, tmsize_t len) {
  auto* f = static_cast<MemFile*>(h);
  const uint8_t* src = f->data ? reinterpret_cast<const uint8_t*>(f->data->data()) : f->bytes;
  size_t k = f->at >= f->size ? 0 : std::min(static_cast<size_t>(len), f->size - f->at);
  std::memcpy(to, src + f->at, k);
  f->at += k;
  return static_cast<tmsize_t>(k);
}

tmsize_t write_fn(thandle_t h, void* from, tmsize_t len) {
  auto* f = static_cast<MemFile*>(h);
  if (!f->data) return 0;
  size_t end = f->at + static_cast<size_t>(len);
  if (end > f->data->size()) f->data->resize(end);
  std::memcpy(f->data->data() + f->at, from, static_cast<size_t>(len));
  f->at = end;
  f->size = std::max(f->size, end);
  return len;
}

toff_t seek_fn(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemFile*>(h);
  uint64_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->size : 0;
  f->at = static_cast<size_t>(base + off);
  return f->at;
}

int close_fn(thandle_t) { return 0; }
toff_t size_fn(thandle_t h) { return static_cast<MemFile*>(h)->size; }
int map_fn(thandle_t, void**, toff_t*) { return 0; }
void unmap_fn(thandle_t, void*, toff_t) {}

// nullptr when the file can't be opened, or when the system has no TIFF library.
TIFF* open(MemFile& f, const char* mode) {
  if (!libtiff.available()) return nullptr;
  TIFF_FN(TIFFSetErrorHandler)(nullptr);
  TIFF_FN(TIFFSetWarningHandler)(nullptr);
  return TIFF_FN(TIFFClientOpen)("memory", mode, &f, read_fn, write_fn, seek_fn, close_fn, size_fn,
                                 map_fn, unmap_fn);
}

// The library's RGBA reader packs A, B, G, R from the high byte down, with the colour multiplied
// by alpha: swap red and blue into place and divide the alpha back out.
uint32_t straight(uint32_t p) {
  uint32_t a = p >> 24, r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
  if (a && a < 255) {
    r = std::min(255u, (r * 255 + a / 2) / a);
    g = std::min(255u, (g * 255 + a / 2) / a);
    b = std::min(255u, (b * 255 + a / 2) / a);
  }
  return a << 24 | r << 16 | g << 8 | b;
}

uint16_t field16(TIFF* tif, uint32_t tag, uint16_t otherwise) {
  uint16_t v = otherwise;
  TIFF_FN(TIFFGetFieldDefaulted)(tif, tag, &v);
  return v;
}

// 3 or 4 for a file of 8-bit R, G, B samples side by side, top row first, with no alpha or one
// that is not multiplied in; 0 for any other layout, which goes through the RGBA reader. That
// reader would multiply a straight alpha in, and dividing it out again loses the colour of nearly
// transparent pixels.
int plain_samples(TIFF* tif) {
  if (field16(tif, TIFFTAG_PHOTOMETRIC, 0xFFFF) != PHOTOMETRIC_RGB ||
      field16(tif, TIFFTAG_BITSPERSAMPLE, 0) != 8 ||
      field16(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) != SAMPLEFORMAT_UINT ||
      field16(tif, TIFFTAG_PLANARCONFIG, 0) != PLANARCONFIG_CONTIG ||
      field16(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) != ORIENTATION_TOPLEFT)
    return 0;
  uint16_t spp = field16(tif, TIFFTAG_SAMPLESPERPIXEL, 0), extras = 0;
  uint16_t* kinds = nullptr;
  TIFF_FN(TIFFGetFieldDefaulted)(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds);
  if (spp == 3 && extras == 0) return 3;
  // An alpha of unspecified kind is taken as multiplied in, as the RGBA reader takes it.
  if (spp == 4 && extras == 1 && kinds && kinds[0] == EXTRASAMPLE_UNASSALPHA) return 4;
  return 0;
}

// Copies a block of decoded samples (rows of stride bytes) to the pixels at (x, y), clipped to
// the image.
void place(const uint8_t* block, uint32_t bw, uint32_t bh, size_t stride, int spp, uint32_t x,
           uint32_t y, Pixels& out) {
  uint32_t w = std::min(bw, out.width - x), h = std::min(bh, out.height - y);
  for (uint32_t j = 0; j < h; ++j) {
    const uint8_t* s = block + j * stride;
    uint32_t* d = &out.data[size_t{y + j} * out.width + x];
    for (uint32_t i = 0; i < w; ++i, s += spp) {
      uint32_t a = spp == 4 ? s[3] : 255;
      d[i] = a << 24 | uint32_t{s[0]} << 16 | uint32_t{s[1]} << 8 | s[2];
    }
  }
}

bool read_plain_strips(TIFF* tif, int spp, Pixels& out) {
  uint32_t rows = out.height;
  TIFF_FN(TIFFGetFieldDefaulted)(tif, TIFFTAG_ROWSPERSTRIP, &rows);
  rows = std::clamp<uint32_t>(rows, 1, out.height);
  std::vector<uint8_t> strip(static_cast<size_t>(std::max<tmsize_t>(TIFF_FN(TIFFStripSize)(tif), 0)));
  size_t stride = size_t{out.width} * static_cast<size_t>(spp);
  if (strip.size() < stride * rows) return false;
  for (uint32_t y = 0; y < out.height; y += rows) {
    tstrip_t k = TIFF_FN(TIFFComputeStrip)(tif, y, 0);
    if (TIFF_FN(TIFFReadEncodedStrip)(tif, k, strip.data(), static_cast<tmsize_t>(strip.size())) < 0)
      return false;
    place(strip.data(), out.width, rows, stride, spp, 0, y, out);
  }
  return true;
}

bool read_plain_tiles(TIFF* tif, int spp, Pixels& out) {
  uint32_t tw = 0, th = 0;
  TIFF_FN(TIFFGetField)(tif, TIFFTAG_TILEWIDTH, &tw);
  TIFF_FN(TIFFGetField)(tif, TIFFTAG_TILELENGTH, &th);
  if (tw == 0 || th == 0) return false;
  std::vector<uint8_t> tile(static_cast<size_t>(std::max<tmsize_t>(TIFF_FN(TIFFTileSize)(tif), 0)));
  size_t stride = size_t{tw} * static_cast<size_t>(spp);
  if (tile.size() < stride * th) return false;
  for (uint32_t y = 0; y < out.height; y += th)
    for (uint32_t x = 0; x < out.width; x += tw) {
      if (TIFF_FN(TIFFReadTile)(tif, tile.data(), x, y, 0, 0) < 0) return false;
      place(tile.data(), tw, th, stride, spp, x, y, out);
    }
  return true;
}

bool read_rgba(TIFF* tif, Pixels& out) {
  if (TIFF_FN(TIFFReadRGBAImageOriented)(tif, out.width, out.height, out.data.data(),
                                         ORIENTATION_TOPLEFT, 0) != 1)
    return false;
  for (uint32_t& p : out.data) p = straight(p);
  return true;
}

}  // namespace

bool decode_tiff(const uint8_t* bytes, size_t n, Pixels& out) {
  MemFile f;
  f.bytes = bytes;
  f.size = n;
  TIFF* tif = open(f, "rm");
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  TIFF_FN(TIFFGetField)(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFF_FN(TIFFGetField)(tif, TIFFTAG_IMAGELENGTH, &h);
  bool ok = out.resize(w, h);
  if (ok) {
    int spp = plain_samples(tif);
    if (spp == 0) ok = read_rgba(tif, out);
    else if (TIFF_FN(TIFFIsTiled)(tif)) ok = read_plain_tiles(tif, spp, out);
    else ok = read_plain_strips(tif, spp, out);
  }
  TIFF_FN(TIFFClose)(tif);
  return ok;
}

bool encode_tiff(const uint32_t* pixels, uint32_t w, uint32_t h, std::string& out) {
  MemFile f;
  f.data = &out;
  TIFF* tif = open(f, "wm");
  if (!tif) return false;
  uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFF_FN(TIFFSetField)(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFF_FN(TIFFSetField)(tif, TIFFTAG_IMAGELENGTH, h);
  TIFF_FN(TIFFSetField)(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFF_FN(TIFFSetField)(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFF_FN(TIFFSetField)(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  TIFF_FN(TIFFSetField)(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFF_FN(TIFFSetField)(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFF_FN(TIFFSetField)(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFF_FN(TIFFSetField)(tif, TIFFTAG_ROWSPERSTRIP, h);
  std::vector<uint8_t> row(size_t{w} * 4);
  bool ok = true;
  for (uint32_t y = 0; ok && y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t p = pixels[size_t{y} * w + x];
      uint8_t* o = &row[size_t{x} * 4];
      o[0] = uint8_t(p >> 16), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p), o[3] = uint8_t(p >> 24);
    }
    ok = TIFF_FN(TIFFWriteScanline)(tif, row.data(), y, 0) == 1;
  }
  TIFF_FN(TIFFClose)(tif);
  return ok;
}

}  // namespace vyn::imaging
