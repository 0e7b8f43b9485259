// eval/native_table.hpp: the native table, generated from the catalog eval/natives.def; a native!
// value keeps its index.
#pragma once

#include <array>
#include <cstdint>

#include "eval/call.hpp"
#include "eval/catalog_refs.hpp"
#include "values/callables/effects.hpp"

namespace vyn::natives {

enum class Native : uint8_t {
#define VYN_NATIVE(index, name, word, function, effects, spec, ...) name = index,
#include "eval/natives.def"
#undef VYN_NATIVE
};

inline constexpr int count = 0
#define VYN_NATIVE(index, name, word, function, effects, spec, ...) +1
#include "eval/natives.def"
#undef VYN_NATIVE
    ;

// The entry of each native, defined in eval/natives/*.cpp (parse's in eval/parse/native.cpp): a
// row whose function is missing does not link.
#define VYN_NATIVE(index, name, word, function, effects, spec, ...) Flow function(const Call& c);
#include "eval/natives.def"
#undef VYN_NATIVE

// The refinement positions of each native, as its row lists them: Refs<Native::parse>::trace is
// where c.has and c.ref find /trace.
template <Native N>
struct Refs;
#define VYN_NATIVE(index, name, word, function, effects, spec, ...) \
  VYN_CATALOG_REFS(Native::name, __VA_ARGS__)
#include "eval/natives.def"
#undef VYN_NATIVE

// The table, indexed 1..count; slot 0 is empty.
extern const std::array<NativeFn, count + 1> table;
// The entry of a 1-based index; nullptr for an index no native has.
inline NativeFn entry(int index) { return index >= 1 && index <= count ? table[index] : nullptr; }
const char* word_of(int index);  // "" for an index no native has
const char* spec_of(int index);  // the spec text start-up makes the native from

namespace detail {
struct EffectRow {
  int index;
  effect::Flags flags;
};
inline constexpr EffectRow effect_rows[] = {
#define VYN_NATIVE(index, name, word, function, effects, spec, ...) {index, effects},
#include "eval/natives.def"
#undef VYN_NATIVE
};
// An index no row fills keeps a mark no row makes (every flag at once), so that it cannot pass for
// effect::none.
inline constexpr effect::Flags unfilled = 0xFFFF;
constexpr std::array<effect::Flags, count + 1> effects_by_index() {
  std::array<effect::Flags, count + 1> t{};
  t.fill(unfilled);
  for (const EffectRow& r : effect_rows)
    if (r.index >= 1 && r.index <= count) t[r.index] = r.flags;
  return t;
}
inline constexpr std::array<effect::Flags, count + 1> effect_table = effects_by_index();
constexpr bool every_index_has_flags() {
  for (int i = 1; i <= count; ++i)
    if (effect_table[i] == unfilled) return false;
  return true;
}
static_assert(every_index_has_flags(), "every native's row gives its effects");
}  // namespace detail

// What the native of an index may do beyond reading its arguments, as its row says; an index no
// native has gets the flags that keep a caller from taking it for harmless.
constexpr effect::Flags effects(int index) {
  return index >= 1 && index <= count ? detail::effect_table[index]
                                      : effect::runs_code | effect::reads_frames | effect::writes;
}

}  // namespace vyn::natives
