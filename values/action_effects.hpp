// values/action_effects.hpp: what each action slot may do beyond reading its arguments, from the
// rows of values/actions.def; the evaluator reads it to choose the calls it may make without
// writing its records.
#pragma once

#include <array>

#include "values/action_sigs.hpp"
#include "values/callables/effects.hpp"

namespace vyn::actions {

namespace detail {
// The rows run in slot order (action_sigs.hpp checks it), so row k is slot k + 1.
inline constexpr effect::Flags effect_rows[] = {
#define VYN_ACTION(slot, name, word, front_end, effects, ...) effects,
#include "values/actions.def"
#undef VYN_ACTION
};
static_assert(std::size(effect_rows) == action_count);
}  // namespace detail

// The flags of a slot, covering every datatype's entry for it but a port's, whose actor is code:
// a caller takes an action on a port! as running code whatever the slot. A slot no action has
// gets the flags that keep a caller from taking it for harmless.
constexpr effect::Flags effects(int slot) {
  constexpr effect::Flags unknown = effect::runs_code | effect::reads_frames | effect::writes;
  return slot >= 1 && slot <= action_count ? detail::effect_rows[slot - 1] : unknown;
}

}  // namespace vyn::actions
