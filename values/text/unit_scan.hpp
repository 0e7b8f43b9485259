// values/text/unit_scan.hpp: passing over the units of a text that cannot start a match, sixteen
// bytes at a time, so a search looks closely only at the few that may.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace vyn::string {

namespace unit_scan_detail {

// Per unit width: the lanes of one load equal to a value, and the lanes holding a value at or
// above 0x80, each as a byte mask.
inline __m128i splat(uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
inline __m128i splat(uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
inline __m128i splat(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
inline __m128i equal(__m128i v, __m128i x, uint8_t) { return _mm_cmpeq_epi8(v, x); }
inline __m128i equal(__m128i v, __m128i x, uint16_t) { return _mm_cmpeq_epi16(v, x); }
inline __m128i equal(__m128i v, __m128i x, uint32_t) { return _mm_cmpeq_epi32(v, x); }

}  // namespace unit_scan_detail

// The first index from p before end whose unit is a or b, or with high any unit at or above 0x80;
// end when there is none. a and b are cut to the unit (a unit that only looks like one is
// passed on: the caller checks each index it gets). Never allocates.
template <class T>
int32_t next_candidate(const T* s, int32_t p, int32_t end, uint32_t a, uint32_t b, bool high) {
  using namespace unit_scan_detail;
  constexpr int32_t lanes = 16 / sizeof(T);
  const __m128i va = splat(static_cast<T>(a)), vb = splat(static_cast<T>(b));
  const __m128i low = splat(static_cast<T>(~T{0x7F})), zero = _mm_setzero_si128();
  for (; p + lanes <= end; p += lanes) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
    __m128i hit = _mm_or_si128(equal(v, va, T{}), equal(v, vb, T{}));
    int mask = _mm_movemask_epi8(hit);
    if (high) mask |= ~_mm_movemask_epi8(equal(_mm_and_si128(v, low), zero, T{})) & 0xFFFF;
    if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask)) / static_cast<int32_t>(sizeof(T));
  }
  for (; p < end; ++p) {
    uint32_t c = s[p];
    if (c == static_cast<T>(a) || c == static_cast<T>(b) || (high && c >= 0x80)) return p;
  }
  return end;
}

}  // namespace vyn::string
