// values/dispatch_direct.hpp: reaching a datatype's entry for an action from C++, by the type of
// the value at hand, the typed dispatchers of form, mold and copy built on it, and the raw
// comparison through the comparison entry of the first value's type.
#pragma once

#include "core/cell.hpp"
#include "values/action_sigs.hpp"
#include "values/registry.hpp"

namespace vyn::actions {

// The entry of the value's datatype for the slot; a missing entry raises script/expect-arg (for a
// port whose actor has no such action, access/no-port-action).
registry::ActionFn get_action_rare(Type type, const Cell* value, Action slot);
inline registry::ActionFn get_action(Type type, const Cell* value, Action slot) {
  registry::ActionFn fn = type == Type::port ? nullptr : registry::raw_entry(type, slot);
  return fn ? fn : get_action_rare(type, value, slot);
}
template <Action A>
typename Sig<A>::type get(const Cell* value) {
  return reinterpret_cast<typename Sig<A>::type>(get_action(value->type(), value, A));
}

// Direct variants used by C++ callers: they look up the entry by the first value's type.
int32_t form_direct(Cell* value, Cell* buffer, Cell* part, int32_t limit);
int32_t mold_direct(Cell* value, Cell* buffer, const MoldOptions& o, Cell* part, int32_t limit);
Cell* copy_direct(Cell* value, Cell* result, Cell* part, bool deep, Cell* types);

}  // namespace vyn::actions

namespace vyn {
// The raw answer of the comparison entry: -1, 0, 1, or -2 when the values cannot be compared
// (also when the type has no comparison entry). The entries only read their cells.
int compare_value(const Cell* a, const Cell* b, int op);
}  // namespace vyn
