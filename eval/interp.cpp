// eval/interp.cpp: evaluating blocks and expressions, with the infix lookahead.
#include "eval/interp.hpp"

#include <vector>

#include "core/error.hpp"
#include "core/gc.hpp"
#include "eval/compiled_infix.hpp"
#include "eval/fast_ops.hpp"
#include "values/frames.hpp"
#include "eval/interp_internal.hpp"
#include "eval/interp_steps.hpp"
#include "eval/pure_form.hpp"
#include "core/stack.hpp"
#include "eval/trace.hpp"
#include "platform/signals.hpp"
#include "values/action_sigs.hpp"
#include "values/callables/callable.hpp"
#include "values/series/block.hpp"
#include "values/objects/context.hpp"
#include "values/predefined.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"

namespace vyn::interp {
namespace {

// The current-code cells of the evaluations the innermost one interrupted, outermost first: kept
// here, where the collector marks them, rather than in C++ locals. Every nested evaluation also
// holds a call frame, so the frame limit bounds the depth.
constexpr int saved_capacity = stack::frame_capacity + 64;
Cell saved_code[saved_capacity];
int saved_count = 0;

// Puts the current-code cell back when an evaluation ends, however it ends.
struct CodeScope {
  CodeScope() {
    if (saved_count >= saved_capacity) stack::overflow();
    saved_code[saved_count++] = code_cell;
  }
  ~CodeScope() { code_cell = saved_code[--saved_count]; }
};

void mark_code(void*) {
  gc::mark_cell(code_cell);
  for (int i = 0; i < saved_count; ++i) gc::mark_cell(saved_code[i]);
}

const Cell* at(const Cell& code, int32_t i) { return block::cells(code) + i; }

// A store into a word or a path's target, which runs an object's on-change* handler: an exit
// started in that handler's C++ that could not answer a status arrives as an Exit, its frames
// already cut to its target, and goes on from here as the store's status, so the loop, catch or
// function it reaches takes it as it takes a break written in the block.
template <class Store>
[[gnu::always_inline]] inline Flow exit_as_status(Store store) {
  try {
    return store();
  } catch (const Exit& e) {
    return e.code;
  }
}

}  // namespace

// A word whose value cannot be an expression's result.
[[noreturn, gnu::cold, gnu::noinline]] void word_error(const Cell& w, Type t) {
  if (t == Type::op) fire(Err::script_no_op_arg, {w});
  fire(Err::script_no_value, {w});
}

namespace {

[[nodiscard]] Flow set_path(const Cell& sp, Cell code, int32_t& position, int32_t end, bool push) {
  if (position >= end) fire(Err::script_need_value, {sp});
  Cell name = predefined::word(predefined::W::set_path);
  stack::mark_interp_native(&name);
  Flow f = eval_expression(code, position, end, push_value);
  if (f != Flow::normal) return f;
  if (trace::active) [[unlikely]] trace::fire(trace::set, code, position, *stack::last_value(), sp);
  int32_t path_pos = 0;
  f = exit_as_status([&] { return eval_path_at(sp, make_none(), path_pos, 0, PathUse::set, false); });
  if (f != Flow::normal) return f;
  if (push) stack::unwind(); else stack::unwind_last();
  return Flow::normal;
}

[[nodiscard, gnu::noinline]] Flow paren(const Cell& p, bool push) {
  Cell body = predefined::word(predefined::W::body);
  stack::mark_interp_native(&body);
  stack::push_unset();
  Flow f = eval_block_here(p);
  if (f != Flow::normal) return f;
  if (push) stack::unwind(); else stack::unwind_last();
  return Flow::normal;
}

bool system_issue(const Cell& v, const Cell& code, int32_t position, int32_t end) {
  if (!v.is(Type::issue) || position >= end || !at(code, position)->is(Type::block)) return false;
  uint32_t s = symbol::resolve(word::symbol(v));
  return s == symbol::resolve(predefined::symbol(predefined::S::system)) ||
         s == symbol::resolve(predefined::symbol(predefined::S::system_global));
}

}  // namespace

// The value kinds the hot path of single leaves to this routine.
[[nodiscard, gnu::noinline]] Flow single_rare(Cell v, Cell code, int32_t& position, int32_t end, uint32_t flags) {
  bool push = flags & push_value;
  switch (v.type()) {
    case Type::paren: return paren(v, push);
    case Type::set_word: return set_word(v, code, position, end, push);
    case Type::set_path: return set_path(v, code, position, end, push);
    case Type::get_word: put(*word::value_cell(v), push); return Flow::normal;
    case Type::lit_word: v.header = static_cast<uint32_t>(Type::word); put(v, push); return Flow::normal;
    case Type::path: --position; return eval_path_at(v, code, position, end, PathUse::value, push);
    case Type::get_path: --position; return eval_path_at(v, code, position, end, PathUse::get, push);
    case Type::lit_path:
      v.header = static_cast<uint32_t>(Type::path);
      set_series_extra(v, 0);
      put(v, push);
      return Flow::normal;
    case Type::native: case Type::action: case Type::function: case Type::routine:
      if (flags & literal_callables) break;
      return eval_code(v, code, position, end, push, CallSite{anon_word(), make_none(), 0, make_none()});
    case Type::op: fire(Err::internal_not_done);
    case Type::issue:
      if (system_issue(v, code, position, end)) fire(Err::internal_vyn_system);
      break;
    default: break;
  }
  put(v, push);
  return Flow::normal;
}

namespace {

// One value's evaluation, before any infix lookahead. Words and values that stand for themselves
// take the short road.
[[nodiscard, gnu::always_inline]] inline Flow single(Cell code, int32_t& position, int32_t end, uint32_t flags) {
  bool push = flags & push_value;
  const Cell v = block::cells(code)[position++];
  Type t = v.type();
  if (t == Type::word) {
    const Cell* value = word::value_cell(v);
    Type vt = value->type();
    if (in(not_plain_types, vt)) [[unlikely]] {
      if (!in(callable_types, vt)) word_error(v, vt);  // unset! or op!
      if (!(flags & literal_callables)) {
        if (vt == Type::function) return eval_function_word_call(*value, v, code, position, end, push);
        if (vt == Type::routine) return eval_word_call(*value, v, code, position, end, push);
        return eval_native_word_call(*value, v, code, position, end, push);
      }
    }
    put(*value, push);
    return Flow::normal;
  }
  if (t == Type::paren) return paren(v, push);
  if (t == Type::set_word) return set_word(v, code, position, end, push);
  if (in(rare_types, t)) return single_rare(v, code, position, end, flags);
  put(v, push);
  return Flow::normal;
}

// An infix call: the left operand is at start, the operator's right operand follows in the code.
// Two integers are worked here without a call, but not while a tracer listens: it must see the
// call open, run and return.
[[nodiscard]] Flow infix_call(Cell op, const Cell& name, Cell code, int32_t& position, int32_t end,
                              bool push, Cell* start) {
  Fast kind = fast_kind(op);
  op = op::callee(op);
  // modulo's right operand is evaluated inside its frame, as its call does: an error raised there
  // names `//`
  if (kind == Fast::none || kind == Fast::modulo || !start->is(Type::integer) || position >= end ||
      trace::active) {
    stack::set_top(start + 1);
    if (!trace::active && plain_infix(op)) return infix_native_call(op, name, code, position, end, push, start);
    if (!trace::active && compiled_infix(op)) return infix_compiled_call(op, name, code, position, end, push, start);
    return eval_code(op, code, position, end, push, CallSite{name, make_none(), 0, make_none(), infix_site});
  }
  stack::set_top(start + 1);
  Flow f = single(code, position, end, push_value);
  if (f != Flow::normal) return f;
  Cell values[2] = {*start, start[1]};
  Cell result;
  if (values[1].is(Type::integer) && integer_op(kind, values[0].int_value(), values[1].int_value(), &result)) {
    stack::set_top(start);
    put(result, push);
    return Flow::normal;
  }
  // the operands stay on the stack while the call is made: call_with allocates before it copies them
  f = call_with(op, values, 2, name);
  if (f != Flow::normal) return f;
  result = *stack::last_value();
  stack::set_top(start);
  put(result, push);
  return Flow::normal;
}

}  // namespace

Cell anon_word() { return predefined::word(predefined::W::anon); }

void init() {
  code_cell = make_unset();
  saved_count = 0;
  gc::add_mark_callback(mark_code);
  install_callbacks();
  pure::init();
  evaluator::set_hooks({eval_block, call_with, call_function, current_code});
  trace::set_tracer_call(call_unchecked);
}

namespace {

// What the lookahead knows of the first operator after the first value.
enum class FirstOp : uint8_t {
  unknown,      // it looks for one
  found,        // found already (op)
  step_failed,  // found, and its integer step tried already and failed
};

// eval_expression after its first value: the operators that follow it.
[[gnu::always_inline]] inline Flow lookahead(Cell code, int32_t& position, int32_t end, bool push, Cell* start,
                                             FirstOp first = FirstOp::unknown, Cell op = Cell{}) {
  Flow f;
  for (;;) {
    const Cell* at_op = first != FirstOp::unknown ? at(code, position) : infix_operator(code, position, end, &op);
    if (!at_op) break;
    bool step_failed = first == FirstOp::step_failed;
    first = FirstOp::unknown;
    if (!step_failed && integer_step(op, at_op, position, end, push ? start : stack::arguments())) continue;
    Cell name = *at(code, position++);
    if (trace::active) [[unlikely]] trace::fire(trace::fetch, code, position - 1, name, make_none());
    Cell left = push ? *start : *stack::arguments();
    stack::set_top(start);
    stack::push(left);
    f = infix_call(op, name, code, position, end, push, start);
    if (f != Flow::normal) return f;
  }
  if (trace::active) [[unlikely]] trace::expression_done(code, position, push);
  return Flow::normal;
}

}  // namespace

namespace {

// eval_expression's steps, in line where a block's loop takes its expressions.
[[gnu::always_inline]] inline Flow expression(Cell code, int32_t& position, int32_t end, uint32_t flags) {
  Cell* start = stack::top();
  if (trace::active) [[unlikely]] trace::fire(trace::fetch, code, position, *at(code, position), make_none());
  Flow f = single(code, position, end, flags);
  if (f != Flow::normal || (flags & first_value_only)) return f;
  return lookahead(code, position, end, flags & push_value, start);
}

}  // namespace

namespace {

// Stores a set-word's value worked without its frame (below), when the word is in a context that
// is not an object's: the value goes where the ordinary steps leave it, in the cell the frame held,
// the one above it and, when not pushed, the result slot.
[[gnu::always_inline]] inline bool store_quick(const Cell& sw, const Cell& value, bool push) {
  NodeId ctx = word::context(sw);
  int32_t index = word::index(sw);
  if (!ctx || index < 0 || context::kind_of(ctx) == context::Kind::object) return false;
  Cell* slots = context::values(ctx);
  if (!slots) return false;
  slots[index] = value;
  Cell* t = stack::top();
  t[0] = value;
  t[1] = value;
  stack::set_top(t + 1);
  if (!push) *stack::arguments() = value;
  return true;
}

// The store of a set-word whose value is pushed after it (exit_as_status).
[[gnu::always_inline]] inline Flow store_from_arg() {
  return exit_as_status([] {
    word::set_from_arg();  // an unset! value raises script/need-value there
    return Flow::normal;
  });
}

// A set-word's last steps, its value pushed after it: the store and the frame's end. What the
// value's evaluation called may have installed a tracer, which hears the store.
[[gnu::always_inline]] inline Flow store_set(const Cell& sw, const Cell& code, int32_t position, bool push) {
  if (trace::active) [[unlikely]] trace::fire(trace::set, code, position, *stack::last_value(), sw);
  if (Flow f = store_from_arg(); f != Flow::normal) return f;
  if (push) stack::unwind(); else stack::unwind_last();
  return Flow::normal;
}

}  // namespace

// The value expression runs in line here: a set-word takes no further call to reach it.
// Its first value is read once: a word holding a callable is called from here. A plain value with
// only integer steps after it (`total: total + 1`) is worked first, as the expression's steps work
// it: nothing on the way can raise an error, allocate, poll or run code, so when the word can take
// it at once the set-word's frame, which nothing could see, is left out. That is done only where
// both stacks have room for what the ordinary steps push, so the limits trip at the same set-word.
// Else the ordinary steps go on from the value so far.
[[gnu::noinline]] Flow set_word(const Cell& sw, Cell code, int32_t& position, int32_t end, bool push) {
  if (position < end && !trace::active) {
    const Cell* at_v = at(code, position);
    Type t = at_v->type();
    const Cell* first = at_v;
    if (t == Type::word) {
      first = resolved_value(*at_v);
      if (first && in(callable_types, first->type())) {
        const Cell w = *at_v;
        const Cell callee = *first;
        stack::mark_interp_native(&sw);
        stack::push(sw);
        Cell* start = stack::top();
        ++position;
        Flow f = callee.is(Type::function) ? eval_function_word_call(callee, w, code, position, end, true)
                 : callee.is(Type::routine) ? eval_word_call(callee, w, code, position, end, true)
                                            : eval_native_word_call(callee, w, code, position, end, true);
        if (f != Flow::normal) return f;
        f = lookahead(code, position, end, true, start);
        return f == Flow::normal ? store_set(sw, code, position, push) : f;
      }
      if (first && in(not_plain_types, first->type())) first = nullptr;
    } else if (t == Type::paren || t == Type::set_word || in(rare_types, t)) {
      first = nullptr;
    }
    if (first && stack::top() + 2 < stack::state.end && stack::frames.top < stack::frames.end) {
      Cell value = *first;
      int32_t p = position + 1;
      Cell op;
      const Cell* o;
      while ((o = infix_operator(code, p, end, &op)) && integer_step(op, o, p, end, &value)) {}
      if (!o && !value.is(Type::unset) && store_quick(sw, value, push)) {
        position = p;
        return Flow::normal;
      }
      stack::mark_interp_native(&sw);
      stack::push(sw);
      Cell* start = stack::push(value);
      position = p;
      if (!o) return store_set(sw, code, position, push);
      // the lookahead goes on from the operator whose integer step failed
      Flow f = lookahead(code, position, end, true, start, FirstOp::step_failed, op);
      return f == Flow::normal ? store_set(sw, code, position, push) : f;
    }
  }
  stack::mark_interp_native(&sw);
  stack::push(sw);
  if (trace::active) [[unlikely]] trace::fire(trace::push, code, position - 1, sw, make_none());
  if (position >= end) fire(Err::script_need_value, {sw});
  Flow f = expression(code, position, end, push_value);
  return f == Flow::normal ? store_set(sw, code, position, push) : f;
}

Flow eval_expression(Cell code, int32_t& position, int32_t end, uint32_t flags) {
  return expression(code, position, end, flags);
}

Flow eval_block(Cell block, bool chain) {
  Cell body = predefined::word(predefined::W::body);
  stack::mark_eval(&body);
  stack::push_unset();
  Flow f = eval_block_here(block);
  if (f != Flow::normal) return f;
  if (chain) stack::unwind_last(); else stack::unwind();
  return Flow::normal;
}

Flow eval_block_here(Cell block) {
  CodeScope scope;
  int32_t end = block::length_total(block);
  int32_t position = series_head(block) < 0 ? 0 : series_head(block);
  if (position >= end) *stack::arguments() = make_unset();
  if (trace::active) [[unlikely]] trace::fire(trace::enter, block, position, make_none(), make_none());
  code_cell = block;
  // before each expression (and for an empty block, as in `forever []`): where a termination
  // request ends the process
  if (position >= end) signals::poll();
  while (position < end) {
    signals::poll();
    set_series_head(code_cell, position);
    Flow f = expression(block, position, end, to_result_slot);
    if (f != Flow::normal) return f;
    if (position < end) stack::between_expressions();
  }
  if (trace::active) [[unlikely]] trace::fire(trace::exit, block, position, *stack::arguments(), make_none());
  return Flow::normal;
}

Flow infix_tail_from(const Cell& op, Cell code, int32_t& position, int32_t end, Cell* start) {
  return lookahead(code, position, end, true, start, FirstOp::found, op);
}

Flow eval_next(Cell code, int32_t& position, int32_t end, bool push) {
  Cell body = predefined::word(predefined::W::body);
  stack::mark_interp_native(&body);
  stack::push_unset();
  Flow f = eval_expression(code, position, end, to_result_slot);
  if (f != Flow::normal) return f;
  if (push) stack::unwind(); else stack::unwind_last();
  return Flow::normal;
}

Flow eval_single(Cell& block, int32_t& next_index) {
  int32_t end = block::length_total(block);
  int32_t position = series_head(block) < 0 ? 0 : series_head(block);
  if (position >= end) {
    *stack::arguments() = make_unset();
    next_index = end;
    return Flow::normal;
  }
  Flow f = eval_next(block, position, end, false);
  next_index = position;
  return f;
}

}  // namespace vyn::interp
