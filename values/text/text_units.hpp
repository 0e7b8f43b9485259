// values/text/text_units.hpp: one routine run over a text buffer's units at their own width, so
// loops over text read and write whole units without asking the width character by character.
#pragma once

#include <cstdint>

#include "core/series.hpp"
#include "core/text/unicode.hpp"

namespace vyn::string {

// Calls f with a value of the unit's integer type (uint8_t, uint16_t or uint32_t); the unit must
// have been checked.
template <class F>
decltype(auto) by_unit(uint32_t unit, F&& f) {
  switch (unit) {
    case 1: return f(uint8_t{});
    case 2: return f(uint16_t{});
    default: return f(uint32_t{});
  }
}

// The buffer's data as units of T; good until the next allocation.
template <class T>
T* units_of(SeriesBuffer* b) {
  return reinterpret_cast<T*>(b->data());
}

}  // namespace vyn::string
