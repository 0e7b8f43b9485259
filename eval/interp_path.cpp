// eval/interp_path.cpp: paths met in code: reading, setting, and calls through paths.
#include "core/error.hpp"
#include "eval/interp.hpp"
#include "values/frames.hpp"
#include "eval/interp_internal.hpp"
#include "core/stack.hpp"
#include "eval/trace.hpp"
#include "values/series/block.hpp"
#include "values/predefined.hpp"
#include "values/registry.hpp"
#include "values/words/word.hpp"

namespace vyn::interp {
namespace {

// The selector an element gives: a get-word's value, a paren's result, else the element itself.
[[nodiscard]] Flow selector(const Cell& element, Cell* out) {
  if (element.is(Type::get_word)) {
    *out = *word::value_cell(element);
    return Flow::normal;
  }
  if (!element.is(Type::paren)) {
    *out = element;
    return Flow::normal;
  }
  // A paren runs as code under its own anonymous stack mark. Unwinding drops that mark and leaves
  // the result on top, which is copied to out before the pop.
  Cell anon = anon_word();
  stack::mark_interp_native(&anon);
  stack::push_unset();
  Flow f = eval_block(element, true);
  if (f != Flow::normal) return f;
  stack::unwind();
  *out = *stack::last_value();
  stack::pop(1);
  return Flow::normal;
}

// The path cut after element k, for error reports.
Cell cut_after(const Cell& path, int32_t k) {
  // Truncating works in place, so it is done on a clone and the path held in the code stays whole.
  // For a/b/c with k = 1 the report shows a/b.
  Cell* copy = block::clone(path, false, false);
  block::truncate_at(*copy, k + 1);
  return *copy;
}

// The parent's type picks the handler. A null value asks for a read, a non-null one for a store.
Cell* apply_step(Cell* parent, Cell* element, Cell* value, const PathStep& step, const Cell& path) {
  auto fn = registry::entry<Action::eval_path>(parent->type());
  if (!fn) fire(Err::script_bad_path_type, {path, make_datatype(parent->type()), cut_after(path, step.index)});
  return fn(parent, element, value, step);
}

}  // namespace

Flow eval_path_at(Cell path, Cell code, int32_t& position, int32_t end, PathUse use, bool push) {
  const bool set = use == PathUse::set, get = use == PathUse::get;
  // Moves past the path first, so that a call made below takes its arguments from the value after
  // it.
  ++position;
  Cell* base = stack::top();
  int32_t len = block::length_total(path);
  if (len == 0) fire(Err::script_empty_path);
  if (trace::active) [[unlikely]] trace::fire(trace::enter, path, 0, make_none(), make_none());
  if (trace::active) [[unlikely]] trace::fire(trace::fetch, path, 0, block::cells(path)[0], make_none());
  Cell head = block::cells(path)[0];
  if (!head.is(Type::word)) fire(Err::script_word_first, {path});
  Cell value = *word::value_cell(head);
  if (is_callable(value.type())) {
    if (set) fire(Err::script_invalid_path_set, {path});
    if (get) fire(Err::script_invalid_path_get, {path});
    return eval_code(value, code, position, end, push, CallSite{head, path, 1, make_none()});
  }
  if (value.is(Type::unset)) fire(Err::script_unset_path, {path, head});
  Cell* cells = stack::push(make_none());  // [container, value, selector]
  stack::push(value);
  stack::push(make_none());
  for (int32_t k = 1; k < len; ++k) {
    Cell element = block::cells(path)[k];
    if (trace::active) [[unlikely]] trace::fire(trace::fetch, path, k, element, make_none());
    Flow f = selector(element, &cells[2]);
    if (f != Flow::normal) return f;
    if (cells[2].is(Type::unset)) fire(Err::script_invalid_path, {path, element});
    bool last = k == len - 1;
    // Only the last element stores: setting a/b/c reads b at k = 1 and hands over the value at k =
    // 2.
    Cell* to_set = set && last ? stack::arguments() : nullptr;
    PathStep step{&path, &cells[0], k, last};
    Cell* result = apply_step(&cells[1], &cells[2], to_set, step, path);
    // The old value becomes the container before the result overwrites it; a method call below
    // takes its owner from here.
    cells[0] = cells[1];
    cells[1] = *result;
    // Drops whatever the step left above the three working cells, once its result has been copied.
    stack::set_top(cells + 3);
    if (!get && !set && is_callable(cells[1].type())) {
      // Copied out first, since the cells lie above base and the call's own pushes reuse them. In
      // o/f/r, f is met at k = 1 and refinements start at index 2.
      Cell fn = cells[1];
      Cell owner = cells[0];
      stack::set_top(base);
      return eval_code(fn, code, position, end, push, CallSite{element, path, k + 1, owner});
    }
  }
  // With a single element the loop never runs and this is the head word's value.
  Cell final_value = cells[1];
  stack::set_top(base);
  if (trace::active) [[unlikely]] trace::fire(trace::exit, path, len, final_value, make_none());
  put(final_value, push);
  return Flow::normal;
}

}  // namespace vyn::interp
