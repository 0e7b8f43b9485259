// core/copy_bytes.hpp: a copy of a few bytes without a call (the runs copied most are short
// texts: a word, a key, a number's digits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vyn {

// Up to 16 bytes by two overlapping loads and stores, more by memcpy.
inline void copy_bytes(uint8_t* to, const uint8_t* from, size_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
}

}  // namespace vyn
