// eval/natives/conditionals.cpp: if, unless, either, any, all, case and switch.
#include "core/error.hpp"
#include "eval/branch_natives.hpp"
#include "eval/dispatch.hpp"
#include "values/frames.hpp"
#include "eval/interp.hpp"
#include "eval/native_table.hpp"
#include "eval/natives/support.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "core/compare_ops.hpp"
#include "values/numbers/logic.hpp"
#include "values/predefined.hpp"
#include "values/words/word.hpp"

namespace vyn::natives {
namespace {

// any and all: expression by expression into the result slot.
template <bool Any>
Flow any_all(const Call& c) {
  Cell code = c.args[0];
  int32_t end = block::length_total(code);
  int32_t position = series_head(code) < 0 ? 0 : series_head(code);
  // An empty block never enters the loop, so this none is the answer of both any and all for it.
  c.args[0] = make_none();
  stack::keep();
  Cell* held = stack::push(code);  // keeps the block alive while it is evaluated
  while (position < end) {
    Flow f = interp::eval_next(code, position, end, false);
    if (f != Flow::normal) return f;
    bool falsy = logic::falsy(c.args[0]);
    // The deciding value is already in the result slot, so any answers the value itself, not a
    // logic.
    if (Any && !falsy) return Flow::normal;
    if (!Any && falsy) {
      c.args[0] = make_none();
      return Flow::normal;
    }
    // Drops what the expression left above the held block, so the stack does not grow with the
    // block's length and the block stays held.
    stack::set_top(held + 1);
  }
  // Every value was falsy here, and the slot may hold false, which any turns into none. all keeps
  // its last value: all [1 2] gives 2.
  if (Any) c.args[0] = make_none();
  return Flow::normal;
}

// Evaluates a case branch: a block is run, any other value is the next expression.
[[nodiscard]] Flow branch(Cell code, int32_t& position, int32_t end) {
  Cell v = block::cells(code)[position];
  if (v.is(Type::block)) {
    ++position;
    return do_block(v);
  }
  return interp::eval_next(code, position, end, false);
}

}  // namespace

// Finds the first matching value, then the first block after it, so several values can share a
// body. In [1 2 [a] 3 [b]], both 1 and 2 give index 2, and 3 gives 4. Indexes count from the
// buffer's head; -1 means nothing to run.
int32_t switch_target(const Cell& value, Cell cases) {
  // Blocks in the cases are bodies, so a block is never matched as a value.
  if (value.is(Type::block)) return -1;
  int32_t n = block::length_total(cases);
  for (int32_t i = series_head(cases); i < n; ++i) {
    Cell item = block::cells(cases)[i];
    // The types must be equal before the values are compared, so 1 does not select a case written
    // 1.0.
    if (item.type() != value.type()) continue;
    Cell v = value;
    if (!actions::compare(&item, &v, cmp::equal)) continue;
    for (int32_t j = i + 1; j < n; ++j)
      if (block::cells(cases)[j].is(Type::block)) return j;
    return -1;
  }
  return -1;
}

Flow if_(const Call& c) {
  if (logic::falsy(c.args[0])) {
    c.args[0] = make_none();
    return Flow::normal;
  }
  return interp::eval_block_here(c.args[1]);
}

Flow unless_(const Call& c) {
  if (logic::truthy(c.args[0])) {
    c.args[0] = make_none();
    return Flow::normal;
  }
  return interp::eval_block_here(c.args[1]);
}

Flow either(const Call& c) {
  return interp::eval_block_here(logic::result_true() ? c.args[1] : c.args[2]);
}

Flow case_(const Call& c) {
  using Ref = Refs<Native::case_>;
  Cell code = c.args[0];
  bool all = c.has(Ref::all);
  int32_t end = block::length_total(code);
  int32_t position = series_head(code) < 0 ? 0 : series_head(code);
  c.args[0] = make_none();
  stack::keep();
  stack::push(code);  // keeps the block alive while it is evaluated
  // Each condition overwrites c.args[0], so a branch's value needs a cell of its own to outlast
  // the next test under /all.
  Cell* result = stack::push(make_none());  // the last branch's value, kept alive too
  bool last_true = false;
  while (position < end) {
    Flow f = interp::eval_next(code, position, end, false);
    if (f != Flow::normal) return f;
    // A condition with nothing after it is an error whether it is true or false.
    if (position >= end) fire(Err::script_need_value, {predefined::word(predefined::W::case_)});
    last_true = logic::result_true();
    if (!last_true) {
      // An untaken branch is stepped over as one cell, unevaluated.
      ++position;
      continue;
    }
    f = branch(code, position, end);
    if (f != Flow::normal) return f;
    *result = c.args[0];
    // The branch's value is still in c.args[0], so the first true condition ends the call with it.
    if (!all) return Flow::normal;
    stack::set_top(result + 1);
  }
  // Under /all the last condition decides: [true [1] false [2]] runs the first branch yet gives
  // none.
  c.args[0] = last_true ? *result : make_none();
  stack::keep();
  return Flow::normal;
}

Flow switch_(const Call& c) {
  using Ref = Refs<Native::switch_>;
  Cell chosen;
  // A match wins over /default, which is used only when switch_target gives -1.
  if (int32_t at = switch_target(c.args[0], c.args[1]); at >= 0) chosen = block::cells(c.args[1])[at];
  else if (c.has(Ref::default_)) chosen = *c.ref(Ref::default_);
  else {
    c.args[0] = make_none();
    stack::keep();
    return Flow::normal;
  }
  return do_block(chosen);
}

Flow any_(const Call& c) { return any_all<true>(c); }
Flow all_(const Call& c) { return any_all<false>(c); }

}  // namespace vyn::natives
