// values/images/image_codec_routines.cpp: decoding and encoding image files for image! values, and the
// routines through which the image codec objects of system/codecs reach them.
#include <string>

#include "core/error.hpp"
#include "core/stack.hpp"
#include "platform/files.hpp"
#include "platform/image_codec.hpp"
#include "values/series/binary.hpp"
#include "values/images/image.hpp"
#include "values/routines.hpp"
#include "values/text/url.hpp"

namespace vyn::image {

namespace {

// An image from decoded pixels, or nullptr when the bytes do not decode.
Cell* push_decoded(const uint8_t* bytes, size_t n) {
  imaging::Pixels px;
  if (!imaging::decode(bytes, n, px)) return nullptr;
  return push_pixels(px.data.data(), static_cast<int32_t>(px.width), static_cast<int32_t>(px.height));
}

Cell* load_file(Cell* file) {
  auto data = os::read_file(file::to_local(*file, false));
  Cell* img = data ? push_decoded(reinterpret_cast<const uint8_t*>(data->data()), data->size()) : nullptr;
  if (!img) fire(Err::access_cannot_open, {*file});
  return img;
}

}  // namespace

Cell* decode(Cell* data) {
  if (!data->is(Type::binary)) return load_file(data);
  // Copy the bytes out first: the buffer may move once the image is allocated.
  std::string bytes(reinterpret_cast<const char*>(binary::head_bytes(*data)), size_t(binary::length(*data)));
  auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  if (imaging::sniff(b, bytes.size()) < 0) return stack::push(make_none());
  Cell* img = push_decoded(b, bytes.size());
  if (!img) fire(Err::access_bad_media);
  return img;
}

Cell* encode(Cell* img, int format) {
  if (width(*img) == 0 || height(*img) == 0) fire(Err::access_bad_media);
  std::vector<uint32_t> px(pixels(*img), pixels(*img) + count(*img));
  std::string out;
  if (!imaging::encode(px.data(), uint32_t(width(*img)), uint32_t(height(*img)), format, out))
    fire(Err::access_bad_media);
  return binary::push_bytes(reinterpret_cast<const uint8_t*>(out.data()), out.size());
}

}  // namespace vyn::image

// image-decode* and image-encode-<format>*, from which the image codec objects take their decode
// and encode; the base library unsets the words once the codecs hold the routines.
namespace vyn::routines {
namespace {

// One encoder per format: a codec's encode is a routine of its own, the format fixed in its body.
template <int Format>
void encode_as(Invocation& inv) {
  Cell* img = arg_cell(inv, 0);
  if (!img->is(Type::image)) fire(Err::script_invalid_arg, {*img});
  *inv.result = *image::encode(img, Format);
}

}  // namespace

void image_decode(Invocation& inv) {
  Cell* data = arg_cell(inv, 0);
  if (!data->is(Type::binary) && !data->is(Type::file)) fire(Err::script_invalid_arg, {*data});
  *inv.result = *image::decode(data);
}

void image_encode_bmp(Invocation& inv) { encode_as<imaging::bmp>(inv); }
void image_encode_png(Invocation& inv) { encode_as<imaging::png>(inv); }
void image_encode_gif(Invocation& inv) { encode_as<imaging::gif>(inv); }
void image_encode_jpeg(Invocation& inv) { encode_as<imaging::jpeg>(inv); }
void image_encode_tiff(Invocation& inv) { encode_as<imaging::tiff>(inv); }

}  // namespace vyn::routines
