// eval/pure_compose.cpp: compose on the record-free road. The native's own walk of the block
// (natives::compose_into) runs under the guard, each paren's value made by the steps of a form
// of its own, within the room the interpreter's frames for it would leave.
#include "core/run_guard.hpp"
#include "core/stack.hpp"
#include "eval/natives/compose.hpp"
#include "eval/native_table.hpp"
#include "eval/pure_steps.hpp"
#include "values/registry.hpp"
#include "values/series/block.hpp"

namespace vyn::interp::pure {
namespace {

// The deepest nesting compose/deep walks on the road.
constexpr int32_t most_levels = 8;

// How deep blocks nest in a block (0 for none), or -1 past most_levels.
int32_t levels_in(const Cell& block, int32_t level = 0) {
  if (level > most_levels) return -1;
  int32_t deepest = level;
  int32_t end = block::length_total(block);
  for (int32_t i = series_head(block) < 0 ? 0 : series_head(block); i < end; ++i) {
    const Cell& v = block::cells(block)[i];
    if (!v.is(Type::block)) continue;
    int32_t d = levels_in(v, level + 1);
    if (d < 0) return -1;
    deepest = std::max(deepest, d);
  }
  return deepest;
}

bool check_compose(const Node& n) {
  const Cell* v = resolved_value(n.cell.is(Type::path) ? block::cells(n.cell)[0] : n.cell);
  if (!v || !v->is(Type::native) || native::index(*v) != n.index) return false;
  if (seen_again(n, *v)) return true;
  uint32_t summary;
  const Cell* e = entries(*v, 1, &summary);
  return e && typeset::has(e[0], Type::block) && saw(n, *v);
}

// A paren's value: its expressions run in turn, with the room its frame and compose's cells
// around it (`frames`, `cells`) and its own steps need. False gives the run up: too little room,
// a form that is not pure, an exit or an error value.
bool paren_value(const Cell& p, Run& r, int32_t frames, int32_t cells, Cell& value) {
  const Form* f = reduced_form_of(p);
  return f && form_value(*f, r, frames, cells, value) == Step::normal && !value.is(Type::error);
}

// compose's walk of the block, into a new block or with /into the one given (`into`, a block the
// run made or keeps as it was), as the native's.
[[gnu::noinline]] Step composed(const Node& n, Run& r, const Cell& block, const Cell& into, Cell& out) {
  bool deep = n.fixed & compose_deep, only = n.fixed & compose_only;
  int32_t levels = deep ? levels_in(block) : 0;
  if (levels < 0) return Step::given_up;
  // a paren's frame and the cell under it, the output, the value added, and per level the nested
  // output and the block made of it
  int32_t frames = 1 + levels, cells = 4 + 2 * levels;
  if (!stack::has_room(cells + 4)) return Step::given_up;
  auto paren = [&](const Cell& p, Cell& value) {
    if (!paren_value(p, r, frames, cells, value)) throw run_guard::Abort{};
    return Flow::normal;
  };
  Cell* top = stack::top();
  Cell result;
  bool given = n.fixed & compose_into;
  bool made = under_guard([&] {
    Cell* o = given ? stack::push(into) : natives::new_output(block);
    bool at_tail = !given || natives::appends(*o);
    if (natives::compose_into(block, o, deep, only, at_tail, paren) != Flow::normal) throw run_guard::Abort{};
    result = *o;
  });
  stack::set_top(top);
  if (!made) return Step::given_up;
  if (!given) note_fresh(r, result);
  out = result;
  return Step::normal;
}

}  // namespace

Step compose_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_compose(n)) return Step::given_up;
  Cell block;
  Step s = step_into(*n.kid[0], r, block, out);
  if (s != Step::normal) return s;
  if (!block.is(Type::block)) return Step::given_up;
  Cell into;
  if (n.count > 1) {
    if ((s = step_into(*n.kid[1], r, into, out)) != Step::normal) return s;
    if (!changeable(r, into)) return Step::given_up;
  }
  return composed(n, r, block, into, out);
}

}  // namespace vyn::interp::pure
