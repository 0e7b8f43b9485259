// eval/branch_natives.hpp: the natives that run one of their literal blocks once their condition
// is known (if, unless, either), and how each picks the block it runs; where switch finds its. The plain call runs them in
// line; the pure road (eval/pure_form.hpp) compiles them.
#pragma once

#include <array>
#include <cstdint>

#include "core/cell.hpp"
#include "eval/native_table.hpp"
#include "values/callables/arg_list.hpp"
#include "values/callables/callable.hpp"
#include "values/words/typeset.hpp"

namespace vyn::interp {

enum class Branches : uint8_t {
  none,
  when_true,   // one block, run when the condition is true (if)
  when_false,  // one block, run when it is false (unless)
  chosen,      // two blocks, the first when it is true, the second when it is false (either)
};
struct BranchNative {
  natives::Native native;
  Branches branches;
};
inline constexpr BranchNative branch_natives[] = {
    {natives::Native::if_, Branches::when_true},
    {natives::Native::unless_, Branches::when_false},
    {natives::Native::either, Branches::chosen},
};
inline constexpr auto branches_by_index = [] {
  std::array<Branches, natives::count + 1> table{};
  for (BranchNative b : branch_natives) table[static_cast<size_t>(b.native)] = b.branches;
  return table;
}();
// How the native picks its block; none for every other native.
inline Branches branches_of(const Cell& native_cell) {
  auto index = static_cast<uint32_t>(native::index(native_cell));
  return index < branches_by_index.size() ? branches_by_index[index] : Branches::none;
}
// How many blocks follow the condition.
inline int32_t block_count(Branches b) { return b == Branches::chosen ? 2 : 1; }

// Whether the argument list's entries after the condition, `count` of them, are evaluated and
// take block!, whatever spec the native was made with: then literal blocks pass as they stand.
inline bool blocks_taken(const Cell* entries, int32_t count) {
  for (int32_t k = 1; k <= count; ++k) {
    const Cell& e = entries[k];
    if (!e.is(Type::typeset) || args::kind_of(e) != args::evaluated || !typeset::has(e, Type::block)) return false;
  }
  return true;
}

}  // namespace vyn::interp

namespace vyn::natives {

// Where switch finds the block it runs: the place in cases of the first block after the first
// value of the cases equal to `value` (and of its type), or -1 (a block value never matches).
int32_t switch_target(const Cell& value, Cell cases);

}  // namespace vyn::natives
