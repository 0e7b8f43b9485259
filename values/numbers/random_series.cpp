// values/numbers/random_series.cpp: random of a series: shuffled in place from its position, one
// unit picked with /only, or the generator seeded from its bytes with /seed.
#include <cstring>

#include "core/hash.hpp"
#include "core/hashtable/table.hpp"
#include "values/objects/ownership.hpp"
#include "values/numbers/random.hpp"
#include "values/series/series.hpp"
#include "values/series/blocks/hash_block.hpp"
#include "values/text/string_storage.hpp"
#include "values/series/vectors/vector.hpp"

namespace vyn::random {
namespace {

void swap_units(const Cell& s, int32_t i, int32_t j) {
  if (i == j) return;
  uint32_t unit = 1u << series::buffer(s)->shift();
  uint8_t tmp[16];
  uint8_t* a = series::unit_to_write(s, i);
  uint8_t* b = series::unit_to_write(s, j);
  std::memcpy(tmp, a, unit);
  std::memcpy(a, b, unit);
  std::memcpy(b, tmp, unit);
}

// Nothing here allocates but the owner's notices and a hash!'s re-indexing, between which no
// address is kept.
void shuffle(Cell* s, bool secure) {
  int32_t head = series_head(*s);
  int32_t left = series::units_left(*s, false);
  if (left <= 0) return;
  bool owned = ownership::before(*s, Action::random, head, left);
  int32_t total = series::length_total(*s);
  for (int32_t i = head; i < total; ++i) {
    int32_t r = int_(secure, total - i);
    swap_units(*s, i, i + r - 1);
  }
  if (s->is(Type::hash)) hashtable::rehash(hash_block::table(*s));  // its table indexes cells by position
  if (owned) ownership::after(*s, Action::random, head, left);
}

}  // namespace

Cell* of_series(Cell* value, bool seed_q, bool secure, bool only) {
  int32_t left = series::units_left(*value, false);
  if (seed_q) {
    uint32_t n = left > 0 ? static_cast<uint32_t>(left) << series::buffer(*value)->shift() : 0;
    uint32_t h = n ? hash::murmur3(series::unit_at(*value, series_head(*value)), n) : hash::murmur3("", 0);
    seed(static_cast<int32_t>(h));
    *value = make_unset();
    return value;
  }
  if (only) {
    *value = left <= 0 ? make_none() : series::unit_value(*value, series_head(*value) + int_(secure, left) - 1);
    return value;
  }
  shuffle(value, secure);
  return value;
}

}  // namespace vyn::random
