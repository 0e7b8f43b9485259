// values/images/image_transform.cpp: the pixel geometry that places an image into a quad.
#include "values/images/image_transform.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/stack.hpp"
#include "platform/image_codec.hpp"
#include "values/images/image.hpp"
#include "values/numbers/points/pair.hpp"

namespace vyn::image_transform {

double length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
// A zero vector comes back unchanged rather than being divided by zero; quad_warp tests for that
// length.
Vec2 normalize(Vec2 v) {
  double l = length(v);
  return l == 0 ? v : Vec2{v.x / l, v.y / l};
}
// Widened to double before subtracting, so the difference is not rounded to float.
Vec2 between(float ax, float ay, float bx, float by) { return {double(bx) - ax, double(by) - ay}; }
double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// With y growing downwards, a positive angle turns clockwise on screen: (1, 0) by 90 degrees
// becomes (0, 1), up to rounding.
Vec2 rotate(Vec2 v, int degrees) {
  double a = degrees * 3.14159265359 / 180.0;
  return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
}
// With y downwards, a point inside a clockwise quad is on the negative side of each edge: for the
// edge (0,0) to (10,0), the point (5,5) gives -50. A point on the line is on neither side.
bool side_negative(float px, float py, float ax, float ay, float bx, float by) {
  return cross(between(ax, ay, px, py), between(ax, ay, bx, by)) < 0;
}
bool side_positive(float px, float py, float ax, float ay, float bx, float by) {
  return cross(between(ax, ay, px, py), between(ax, ay, bx, by)) > 0;
}
double line_distance(float px, float py, float ax, float ay, float bx, float by) {
  // With the edge scaled to length 1, the cross product is the perpendicular distance. If both
  // ends coincide the result is 0.
  return std::fabs(cross(between(ax, ay, px, py), normalize(between(ax, ay, bx, by))));
}

// Needs a convex quad with its corners clockwise on screen; in the opposite order interior points
// are rejected. Points on an edge count as inside.
bool point_in_quad(const Quad& q, float x, float y) {
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    if (side_positive(x, y, q.x[i], q.y[i], q.x[j], q.y[j])) return false;
  }
  return true;
}

// c is passed by value, so a caller can give one of the quad's own corners as the axis even though
// the loop overwrites it.
void flip_x(Quad& q, float c) {
  for (float& x : q.x) x = 2.0f * c - x;
}
void flip_y(Quad& q, float c) {
  for (float& y : q.y) y = 2.0f * c - y;
}

bool copy_rectangle(const uint32_t* src, int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t w, int32_t h,
                    std::vector<uint32_t>& dst) {
  if (x < 0 || y < 0 || x >= sw || y >= sh || w <= 0 || h <= 0) return false;
  // Rows in dst are packed at the clipped width, so a caller must clip in the same way to know the
  // stride: x = 3 and w = 5 in a 4-wide source gives rows of one pixel.
  int32_t cw = std::min(w, sw - x), ch = std::min(h, sh - y);
  dst.resize(size_t(cw) * ch);
  for (int32_t r = 0; r < ch; ++r) std::memcpy(&dst[size_t(r) * cw], src + int64_t(y + r) * sw + x, size_t(cw) * 4);
  return true;
}

namespace {

// Bilinear sample of the source at (u, v), byte by byte.
uint32_t sample(const uint32_t* src, int32_t sw, int32_t sh, float u, float v) {
  // u and v must be at least 0 and below the source size; truncation then rounds down and the
  // indexes stay in the array.
  int32_t iu = int32_t(u), iv = int32_t(v);
  // At the last column or row the neighbour is the pixel itself, which repeats the edge.
  int32_t iu1 = iu + 1 < sw ? iu + 1 : iu, iv1 = iv + 1 < sh ? iv + 1 : iv;
  float fu = std::max(u - float(iu), 0.0f), fv = std::max(v - float(iv), 0.0f);
  const uint32_t p[4] = {src[int64_t(iv) * sw + iu], src[int64_t(iv) * sw + iu1], src[int64_t(iv1) * sw + iu],
                         src[int64_t(iv1) * sw + iu1]};
  // The weights add up to 1: fu = 0.25 and fv = 0.5 give 0.375, 0.125, 0.375 and 0.125.
  const float wt[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
  uint32_t out = 0;
  for (int byte = 0; byte < 4; ++byte) {
    float sum = 0;
    for (int k = 0; k < 4; ++k) sum += wt[k] * float(p[k] >> (8 * byte) & 0xFF);
    out |= uint32_t(std::clamp(int32_t(sum), 0, 255)) << (8 * byte);
  }
  return out;
}

Box bounding_box(const Quad& q) {
  float min_x = 3.4028235e38f, min_y = 3.4028235e38f, max_x = -3.4028235e38f, max_y = -3.4028235e38f;
  for (int i = 0; i < 4; ++i) {
    min_x = std::min(min_x, q.x[i]), max_x = std::max(max_x, q.x[i]);
    min_y = std::min(min_y, q.y[i]), max_y = std::max(max_y, q.y[i]);
  }
  // Clamped first because converting an out-of-range double to int32_t is undefined.
  auto clamp_int = [](double d) { return int32_t(std::clamp(d, -2147483648.0, 2147483647.0)); };
  return Box{clamp_int(min_x), clamp_int(min_y), clamp_int(double(max_x) - min_x), clamp_int(double(max_y) - min_y)};
}

}  // namespace

// Works backwards, from each output pixel to its source position, so enlarging leaves no holes. An
// empty result means failure; box is set in either case.
std::vector<uint32_t> quad_warp(const uint32_t* src, int32_t sw, int32_t sh, const Quad& q, Box& box) {
  box = bounding_box(q);
  if (sw < 1 || sh < 1 || box.w <= 0 || box.h <= 0 || uint64_t(box.w) * uint64_t(box.h) > imaging::max_pixels) return {};
  Vec2 e[4];
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    e[i] = normalize(between(q.x[i], q.y[i], q.x[j], q.y[j]));
    // Two neighbouring corners that coincide leave an edge without direction, so the quad cannot
    // be mapped.
    if (length(e[i]) == 0 || !std::isfinite(e[i].x) || !std::isfinite(e[i].y)) return {};
  }
  // Pixels outside the quad stay 0, which is fully transparent.
  std::vector<uint32_t> out(size_t(box.w) * box.h, 0);
  for (int32_t j = 0; j < box.h; ++j) {
    for (int32_t i = 0; i < box.w; ++i) {
      float px = float(i + box.x), py = float(j + box.y);
      if (!point_in_quad(q, px, py)) continue;
      double d[4];
      for (int k = 0; k < 4; ++k) d[k] = std::fabs(cross(between(q.x[k], q.y[k], px, py), e[k]));
      // Edges 0 to 3 are top, right, bottom and left. The position is the share of the distance
      // between opposite edges: 4 from the left and 6 from the right in a 20-wide source gives u =
      // 8.
      float u = float(d[3] / (d[3] + d[1]) * sw), v = float(d[0] / (d[0] + d[2]) * sh);
      // a pixel where opposite edges meet has no defined position in the source
      if (!std::isfinite(u) || !std::isfinite(v) || u < 0 || v < 0 || u >= float(sw) || v >= float(sh)) continue;
      out[size_t(j) * box.w + i] = sample(src, sw, sh, u, v);
    }
  }
  return out;
}

std::vector<uint32_t> resize_buffer(const uint32_t* src, int32_t sw, int32_t sh, int32_t nw, int32_t nh) {
  Quad q;
  float w = float(nw), h = float(nh);
  q.x[0] = 0, q.y[0] = 0, q.x[1] = w, q.y[1] = 0, q.x[2] = w, q.y[2] = h, q.x[3] = 0, q.y[3] = h;
  Box box;
  std::vector<uint32_t> out = quad_warp(src, sw, sh, q, box);
  // Callers get exactly nw × nh pixels or nothing. A negative size ends here too, as the box is
  // measured with positive sides.
  if (box.w != nw || box.h != nh) out.clear();
  return out;
}

// Four source bytes hold two pixels that share their cb and cr. w should be even, since each step
// writes two pixels.
void yuyv_to_rgba(int32_t w, int32_t h, const uint8_t* src, uint32_t* dst) {
  auto clamp = [](int32_t c) { return uint32_t(std::clamp(c, 0, 255)); };
  auto pixel = [&](int32_t y, int32_t cb, int32_t cr) {
    // The factors are scaled by 65536: cr = 100 adds 9188100 >> 16 = 140 to red. Sums can leave
    // 0..255, hence the clamp.
    uint32_t r = clamp(y + (cr * 91881 >> 16)), g = clamp(y - (cr * 46792 >> 16) - (cb * 21889 >> 16));
    uint32_t b = clamp(y + (cb * 116129 >> 16));
    // Red is in the lowest byte here, unlike the 0xAARRGGBB words of image!.
    return 0xFF000000u | b << 16 | g << 8 | r;
  };
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t x = 0; x < w; x += 2) {
      int32_t y0 = src[0], cb = src[1] - 128, y1 = src[2], cr = src[3] - 128;
      src += 4;
      *dst++ = pixel(y0, cb, cr);
      *dst++ = pixel(y1, cb, cr);
    }
  }
}

namespace {

void corner_of(const Cell& c, float& x, float& y) {
  if (c.is(Type::pair)) x = float(pair::x_of(c)), y = float(pair::y_of(c));
  else x = pair::point_x(c), y = pair::point_y(c);
}

// The quad the corner values name: top-left, then top-right, bottom-left, bottom-right.
Quad quad_of(const Cell* corners, int count, int32_t w, int32_t h) {
  float x[4] = {}, y[4] = {};
  for (int i = 0; i < count; ++i) corner_of(corners[i], x[i], y[i]);
  Quad q;
  auto set = [&](int k, float cx, float cy) { q.x[k] = cx, q.y[k] = cy; };
  set(0, x[0], y[0]);
  // A single corner places the image at its own size.
  if (count == 1) set(1, x[0] + w, y[0]), set(2, x[0] + w, y[0] + h), set(3, x[0], y[0] + h);
  if (count == 2) set(1, x[1], y[0]), set(2, x[1], y[1]), set(3, x[0], y[1]);
  // The fourth corner completes a parallelogram: (0,0), (10,2) and (3,8) give (13,10).
  if (count == 3) set(1, x[1], y[1]), set(2, x[1] + x[2] - x[0], y[1] + y[2] - y[0]), set(3, x[2], y[2]);
  // The last two values are swapped because the quad runs clockwise while the values go row by
  // row.
  if (count == 4) set(1, x[1], y[1]), set(2, x[3], y[3]), set(3, x[2], y[2]);
  return q;
}

}  // namespace

Cell* transform(Cell* img, const Cell* crop, const Cell* corners, int count, Box& box) {
  if (count < 1 || count > 4) return stack::push(make_none());
  int32_t w = image::width(*img), h = image::height(*img), cx = 0, cy = 0;
  if (crop) {
    cx = pair::x_of(crop[0]), cy = pair::y_of(crop[0]);
    // Clipped as copy_rectangle does, so w is also the row stride of src.
    w = std::min(pair::x_of(crop[1]), w - cx), h = std::min(pair::y_of(crop[1]), h - cy);
  }
  Quad q = quad_of(corners, count, w, h);
  // A mirrored quad runs anticlockwise and point_in_quad would reject its interior, so it is
  // flipped about corner 0, which stays in place.
  bool mirror_x = q.x[0] > q.x[1], mirror_y = q.y[1] > q.y[2];
  if (mirror_x) flip_x(q, q.x[0]);
  if (mirror_y) flip_y(q, q.y[0]);
  std::vector<uint32_t> src, warped;
  int32_t n = image::count(*img);
  if (crop) {
    if (n && copy_rectangle(image::pixels(*img), image::width(*img), image::height(*img), cx, cy, w, h, src))
      warped = quad_warp(src.data(), w, h, q, box);
  } else if (n) {
    src.assign(image::pixels(*img), image::pixels(*img) + n);
    warped = quad_warp(src.data(), w, h, q, box);
  }
  if (warped.empty()) return stack::push(make_none());
  // A negative side tells the caller that the image was mirrored on that axis.
  if (mirror_x) box.w = -box.w;
  if (mirror_y) box.h = -box.h;
  // The sides may just have been negated, but warped still has the positive size.
  return image::push_pixels(warped.data(), std::abs(box.w), std::abs(box.h));
}

}  // namespace vyn::image_transform
