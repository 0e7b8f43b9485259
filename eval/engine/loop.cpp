// eval/engine/loop.cpp: the flat loop. Each label does what the interpreter's routine of the same
// name does (eval_block_here, eval_expression with its infix lookahead and infix_call,
// eval_word_call with call_function, paren, set_word), step for step, with the C++ recursion
// between them replaced by records; every other step calls the interpreter's own routine.
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "core/error.hpp"
#include "core/gc.hpp"
#include "core/stack.hpp"
#include "eval/engine/engine.hpp"
#include "eval/engine/plans.hpp"
#include "eval/engine/records.hpp"
#include "eval/fast_ops.hpp"
#include "eval/interp.hpp"
#include "eval/interp_internal.hpp"
#include "eval/interp_steps.hpp"
#include "eval/natives/support.hpp"
#include "eval/routine_call.hpp"
#include "eval/trace.hpp"
#include "platform/signals.hpp"
#include "values/frames.hpp"
#include "values/callables/function.hpp"
#include "values/numbers/logic.hpp"
#include "values/predefined.hpp"
#include "values/series/block.hpp"
#include "values/words/typeset.hpp"
#include "values/words/word.hpp"

namespace vyn::engine {
namespace {

// Every record but the expressions of one block holds a call frame or lies in one, a frame holds
// at most a few, and the frames run out at 12,000: this never fills.
constexpr int record_capacity = stack::frame_capacity * 16;
Record* recs = nullptr;
Record* recs_end = nullptr;
Record* top = nullptr;  // the next free record
Record* blk = nullptr;  // the innermost block record: the code that expressions and arguments read

void mark_records(void*) {
  for (Record* r = recs; r < top; ++r) {
    if (r->running) {
      gc::mark_cell(r->code);
      gc::mark_cell(r->saved);
    }
    if (r->kind == RecKind::call || r->kind == RecKind::infix) {
      gc::mark_cell(r->a);
      gc::mark_cell(r->b);
    } else if (r->kind == RecKind::set_word) {
      gc::mark_cell(r->a);
    }
  }
}

[[gnu::always_inline]] inline Record& push_record(RecKind kind) {
  if (top >= recs_end) [[unlikely]] stack::overflow();
  Record& r = *top++;
  r.kind = kind;
  r.stage = 0;
  r.running = false;
  return r;
}

const Cell& body_word() { return predefined::word(predefined::W::body); }

using interp::direct_value;
using interp::integer_steps;
using interp::lone_expression;
using interp::resolved_value;

// The same out of line from an expression's first value, the value so far to out: its loop in a
// small function of its own keeps its values in registers.
[[gnu::noinline]] bool integer_run(const Cell& code, int32_t& position, int32_t end, const Cell& first, Cell* out) {
  Cell value = first;
  int32_t p = position;
  bool ended = integer_steps(code, p, end, value);
  position = p;
  *out = value;
  return ended;
}

// The same for a loop's condition, out of line: the loop's own steps stay small.
[[gnu::noinline]] bool lone_condition(const Cell& block, Cell* out) { return lone_expression(block, out); }

// A call of the built-in if, unless or either (callee, the word's value) whose condition is a plain
// value with integer steps after it and whose branches are literal blocks with no operator after
// them. Nothing in gathering those arguments could raise an error, allocate or run code. When the
// chosen branch is a lone expression of that kind (or none is chosen), so could nothing in the
// call: its value is put as the call would leave it, and the call's frame and cells, which nobody
// could see, are left out (fused_done). Else, when the condition is a value the collector need not
// know of, the call takes its ordinary steps with its arguments known (fused_arguments: the
// condition, the position of its blocks in `blocks`, and which of them runs in `pick`). Near either
// stack's end, or at anything else, fused_not with nothing changed. position is the first
// argument's; it moves past the call.
enum Fused { fused_not, fused_done, fused_arguments };
// first values that never start such a condition (tested before the call is tried)
inline constexpr uint64_t fused_never = interp::rare_types | interp::type_bit(Type::paren) |
                                        interp::type_bit(Type::set_word);
[[gnu::noinline]] Fused fused_branch(const Cell& code, int32_t& position, int32_t end, const Cell& callee,
                                     bool push, Cell* condition_out, int32_t* blocks, int32_t* pick) {
  uint32_t which = static_cast<uint32_t>(native::index(callee));  // the table's order: 1 if, 2 unless, 3 either
  if (which - 1 > 2 || trace::enabled || trace::active || signals::pending() || position >= end) return fused_not;
  Cell* t = stack::top();
  if (t + 4 >= stack::state.end || stack::frames.top >= stack::frames.end || top >= recs_end) return fused_not;
  const Cell* first = direct_value(block::cells(code) + position);
  if (!first) return fused_not;
  Cell condition = *first;
  int32_t p = position + 1;
  if (!integer_steps(code, p, end, condition)) return fused_not;
  Cell op;
  int32_t count = which == 3 ? 2 : 1;
  if (condition.is(Type::unset) || p + count > end || !branch_callee(which, callee, condition.type()))
    return fused_not;
  const Cell* branch = block::cells(code) + p;
  if (!branch[0].is(Type::block) || (count == 2 && !branch[1].is(Type::block))) return fused_not;
  if (interp::infix_operator(code, p + count, end, &op)) return fused_not;
  bool truth = logic::truthy(condition);
  const Cell* chosen = which == 3 ? branch + (truth ? 0 : 1) : truth == (which == 1) ? branch : nullptr;
  Cell result = make_none();
  if (chosen && !lone_expression(*chosen, &result)) {
    if (!condition.is(Type::logic) && !condition.is(Type::integer) && !condition.is(Type::none_)) return fused_not;
    *condition_out = condition;
    *blocks = p;
    *pick = static_cast<int32_t>(chosen - branch);
    position = p + count;
    return fused_arguments;
  }
  interp::put(result, push);
  position = p + count;
  return fused_done;
}

// A set-word whose value is found with no child: first, a plain value (the word's value, or the
// value at position as it stands), and the integer steps after it (interp::integer_step, which the
// lookahead takes the same way), stored into a word of a context that is not an object's. Nothing
// on the way can raise an error, allocate or run code, so the set-word's frame and its two stack
// cells, which nobody could see, are left out; the cells the set-word leaves behind (its value
// where its word was, the top just above) are written as it writes them (set_done). At an
// operator that is not such a step, set_partly: the value so far is `partial`, position is that
// operator's, and the set-word's steps go on from there as they would have after the same steps.
// Near either stack's end, or at anything else, set_not: the set-word takes its ordinary steps
// from the start. position is the value's; it moves past the expression.
enum SetStep { set_not, set_done, set_partly };
[[gnu::noinline]] SetStep fused_set(const Cell& code, int32_t& position, int32_t end, const Cell& sw,
                                    bool push, const Cell* first, Cell* partial) {
  if (trace::active) return set_not;
  Cell value = *first;
  NodeId ctx = word::context(sw);
  int32_t index = word::index(sw);
  if (!ctx || index < 0 || context::kind_of(ctx) == context::Kind::object) return set_not;
  Cell* slots = context::values(ctx);
  Cell* t = stack::top();
  if (!slots || t + 2 >= stack::state.end || stack::frames.top >= stack::frames.end || top >= recs_end)
    return set_not;
  int32_t p = position + 1;
  if (!integer_steps(code, p, end, value)) {
    *partial = value;
    position = p;
    return set_partly;
  }
  if (value.is(Type::unset)) return set_not;
  slots[index] = value;
  *t = value;
  stack::set_top(t + 1);
  if (!push) *stack::arguments() = value;
  position = p;
  return set_done;
}

// Whether the value at `at` (position) is followed by an operator whose right operand is no number
// as it stands nor a word holding one (`total + select m k`): fused_set would take no step there.
[[gnu::always_inline]] inline bool operand_not_number(const Cell* at, int32_t position, int32_t end) {
  if (position + 2 >= end || !at[1].is(Type::word) || interp::number_operand(at + 2)) return false;
  const Cell* op = resolved_value(at[1]);
  return op && op->is(Type::op);
}

// eval_block_here up to its first expression, the block run in record r (which must be on top
// of the records); its end goes where r's cont says.
[[gnu::always_inline]] inline void open_block_in(Record& r, const Cell& block_in) {
  const Cell block = block_in;  // a copy: r may hold the cell
  r.saved = interp::current_code();
  r.code = block;
  r.end = block::length_total(block);
  int32_t head = series_head(block);
  r.position = head < 0 ? 0 : head;
  r.begun = false;
  interp::current_code() = block;
  r.outer = blk;
  r.running = true;
  blk = &r;
  r.plan = nullptr;  // looked up at the block's first call site: a block with none never needs it
  r.planned = false;
  if (r.position >= r.end) {  // block_step polls before each expression
    *stack::arguments() = make_unset();
    signals::poll();
  }
}

// The block the record runs has ended, or is left.
inline void close_block(Record& r) {
  interp::current_code() = r.saved;
  blk = r.outer;
  r.running = false;
}

// The plan entry of a call site at position of the block record b runs, the plan looked up at
// the first call site of each run of the block, as a block's opening looked it up before (so a
// one-shot block still makes none); nullptr while the block has no plan.
[[gnu::always_inline]] inline Entry* entry_in(Record& b, int32_t position, const Cell& live) {
  if (!b.planned) {
    b.plan = plan_for(b.code);
    b.planned = true;
  }
  return b.plan ? entry_fast(*b.plan, position, live) : nullptr;
}

// Whether the native is one whose blocks run in this loop (if, unless, either, while, loop and
// repeat, by their table index: 1, 2, 3, 6, 8, 9).
inline bool runs_here(const Cell& native) {
  uint32_t index = static_cast<uint32_t>(native::index(native));
  return index < 16 && ((0x34Eu >> index) & 1);
}

// An action, or a native that runs no block in this loop: the interpreter's plain call takes
// exactly the steps this loop's would, in fewer instructions.
inline bool plain_callee(const Cell& callee) {
  return callee.is(Type::action) || (callee.is(Type::native) && !runs_here(callee));
}

// A set-word (at, at position) whose value's first cell is a word holding a plain callee: the
// interpreter's set-word takes it.
inline bool plain_set_call(const Cell* at, int32_t position, int32_t end) {
  if (!at->is(Type::set_word) || position + 1 >= end || !at[1].is(Type::word)) return false;
  const Cell* value = resolved_value(at[1]);
  return value && plain_callee(*value);
}

// A block record of the loop's entry.
void open_block(const Cell& block) {
  Record& r = push_record(RecKind::block);
  r.cont = Cont::block_step;
  open_block_in(r, block);
}

// What an expression does once its first value is in place: where it starts on the stack, whether
// its value is pushed, whether operators may follow.
struct Expr {
  Cell* at;
  bool push;
  bool no_infix;
  Cont done;  // where the loop goes on with the value
};

inline Record& push_waiting(RecKind kind, const Expr& e) {
  Record& r = push_record(kind);
  r.at = e.at;
  r.push = e.push;
  r.no_infix = e.no_infix;
  r.done = e.done;
  return r;
}
inline Expr waiting(const Record& r) { return Expr{r.at, r.push, r.no_infix, r.done}; }

// eval_word_call up to its first argument.
[[gnu::always_inline]] inline void open_call(const Cell& callable, const Cell& name, const Expr& e, Entry* entry) {
  Record& r = push_waiting(RecKind::call, e);
  r.a = callable;
  r.b = name;
  r.step = 0;
  stack::push(callable);
  r.function = callable.is(Type::function);
  if (r.function) stack::mark_interp_func(&r.b, function::context_of(callable));
  else stack::mark_interp_native(&r.b);
  r.call = nullptr;
  r.call = call_plan_fast(entry, r.a);  // callable may lie in a buffer that making a plan moves
}

[[gnu::always_inline]] inline void open_paren(const Cell& paren, const Expr& e) {
  stack::mark_interp_native(&body_word());
  stack::push_unset();
  Record& r = push_waiting(RecKind::paren, e);
  r.cont = Cont::paren_done;
  open_block_in(r, paren);
}

void open_set_word(const Cell& sw, const Expr& e) {
  Record& r = push_waiting(RecKind::set_word, e);
  r.a = sw;
  stack::mark_interp_native(&r.a);
  stack::push(sw);
  if (blk->position >= blk->end) fire(Err::script_need_value, {sw});
}

// The end of eval_word_call: the frame popped, the result moved into the callable's slot.
[[gnu::always_inline]] inline void finish_call(Record& r) {
  if (r.function) {
    if (r.push) stack::unwind_func(); else stack::unwind_func_last();
  } else {
    if (r.push) stack::unwind(); else stack::unwind_last();
  }
  if (r.push) {
    *r.at = r.at[1];
    stack::set_top(r.at + 1);
  } else {
    stack::set_top(r.at);
  }
  --top;
}

enum CallStage : uint8_t { gathering = 0, argument = 1, body = 2, branch = 3, loop_cond = 4, loop_body = 5 };

inline bool looping(const Record& r) { return r.stage == CallStage::loop_cond || r.stage == CallStage::loop_body; }


// The block a loop native's pass runs: while's condition or body, loop's or repeat's body.
inline const Cell& pass_block(const Record& r) {
  switch (r.call->special) {
    case Special::while_: return r.args[r.stage == CallStage::loop_cond ? 0 : 1];
    case Special::loop_: return r.args[1];
    default: return r.args[2];
  }
}

inline void check_argument(const Record& r, const ArgStep& s) {
  const Cell& value = stack::top()[-1];  // the argument just pushed
  if (!mask_has(s.mask, value.type())) [[unlikely]] interp::plain_type_error(r.a, r.b, s.index, value);
}

// An exit under way: records are left as their routines would return, down to the one that takes
// it (a function's call takes return and exit, a loop's call break and continue) or to the loop's
// entry; the record that takes it, or nullptr.
Record* unwind(Record* base, Flow f) {
  while (top > base) {
    Record& r = top[-1];
    if (r.running) close_block(r);
    if (r.kind == RecKind::call && r.stage == CallStage::body && (f == Flow::return_ || f == Flow::exit)) {
      stack::set_top(stack::arguments() + 1);
      stack::set_frame_flag(false);
      return top - 1;
    }
    if (r.kind == RecKind::call && looping(r) && (f == Flow::break_ || f == Flow::continue_)) {
      if (r.stage == CallStage::loop_cond) fire(Err::throw_while_cond);
      stack::set_top(stack::arguments() + 1);
      return top - 1;
    }
    --top;
  }
  return nullptr;
}

using interp::callable_types;
using interp::in;
using interp::not_plain_types;
using interp::plain_word_at;
using interp::put;
using interp::rare_types;
using interp::word_value;

// The loop itself: the interpreter's routines as labels, their C++ calls and returns as records
// pushed and popped. `e` is the expression under way: once its value is complete the loop goes on
// where e.done says. A child block that ends goes back to `resume`, which goes on where the
// record it waited on says (its cont).
Flow run(Record* base, Flow f) {
  static void* const labels[] = {&&block_step,     &&body_done,   &&branch_done,   &&loop_cond_done,
                                 &&loop_body_done, &&paren_done,  &&next,          &&argument_done,
                                 &&infix_done,     &&set_done};
  Expr e;
  Record* r;
  Entry* entry;
  if (f != Flow::normal) [[unlikely]] goto exiting;
resume:
  if (top == base) return Flow::normal;
  r = top - 1;
  if (r->running) goto block_step;
  goto *labels[static_cast<int>(r->cont)];

next:
  // an expression of the block the top record runs is done
  r = top - 1;

block_step: {
  // eval_block_here's loop; r is the block record
  if (r->position >= r->end) {
    close_block(*r);
    if (r->kind == RecKind::block) {
      --top;
      goto resume;
    }
    if (r->cont == Cont::body_done) goto body_done;
    if (r->cont == Cont::branch_done) goto branch_done;
    if (r->cont == Cont::paren_done) goto paren_done;
    goto *labels[static_cast<int>(r->cont)];
  }
  if (r->begun) stack::between_expressions();
  signals::poll();
  set_series_head(interp::current_code(), r->position);
  r->begun = true;
  e = Expr{stack::top(), false, false, Cont::next};
  goto expression;
}

paren_done:
  e = waiting(*r);
  --top;
  if (e.push) stack::unwind(); else stack::unwind_last();
  goto lookahead;

body_done:
  // a function's body ended: call_function's end, then eval_word_call's
  stack::unwind_last();
  stack::set_frame_flag(false);
  // and on as a branch's end: the call's
branch_done:
  e = waiting(*r);
  finish_call(*r);
  goto lookahead;

loop_cond_done:
  if (!logic::result_true()) {
    stack::unwind_last();
    r->args[0] = make_unset();
    e = waiting(*r);
    finish_call(*r);
    goto lookahead;
  }
  r->stage = CallStage::loop_body;
  r->cont = Cont::loop_body_done;
  goto loop_pass;

loop_body_done:
  goto loop_next;

argument_done:
  // a call's argument evaluated: checked, then the next
  r = top - 1;
  check_argument(*r, r->call->steps[r->step]);
  ++r->step;
  goto gather;

infix_done: {
  // the second half of infix_call: the right operand is in place
  r = top - 1;
  e = waiting(*r);
  Cell values[2] = {*e.at, e.at[1]};
  Cell result;
  auto kind = static_cast<interp::Fast>(r->step);
  if (!values[1].is(Type::integer) ||
      !interp::integer_op(kind, values[0].int_value(), values[1].int_value(), &result)) {
    // the operands stay on the stack while the call is made: call_with allocates before it copies
    f = interp::call_with(r->a, values, 2, r->b);
    if (f != Flow::normal) goto exiting;
    result = *stack::last_value();
  }
  --top;
  stack::set_top(e.at);
  put(result, e.push);
  goto lookahead;
}

set_done:
  // a set-word's value is in place
  r = top - 1;
  e = waiting(*r);
  word::set_from_arg();  // an unset! value raises script/need-value there
  --top;
  if (e.push) stack::unwind(); else stack::unwind_last();
  goto lookahead;

expression: {
  // eval_expression's first value (single), then its lookahead
  Record& b = *blk;
  int32_t position = b.position++;
  const Cell v = block::cells(b.code)[position];
  Type t = v.type();
  if (t == Type::word) {
    const Cell* value = word_value(v);
    Type vt = value->type();
    if (!in(not_plain_types, vt)) [[likely]] {
      if (!e.no_infix && b.position < b.end && block::cells(b.code)[b.position].is(Type::word)) {
        // only a word after it can be an operator
        Cell worked;
        bool ended = integer_run(b.code, b.position, b.end, *value, &worked);
        put(worked, e.push);
        if (ended) goto expression_done;
        goto lookahead;
      }
      put(*value, e.push);
      goto expression_done;
    }
    if (in(callable_types, vt)) {
      if (vt == Type::native && static_cast<uint32_t>(native::index(*value)) - 1 <= 2 && b.position < b.end &&
          !in(fused_never, block::cells(b.code)[b.position].type())) {
        Cell condition;
        int32_t at, pick;
        Fused k = fused_branch(b.code, b.position, b.end, *value, e.push, &condition, &at, &pick);
        if (k == fused_done) goto expression_done;
        if (k == fused_arguments) {
          // the call with its arguments pushed as its gathering would push them
          entry = entry_in(b, position, v);
          open_call(*value, v, e, entry);
          r = top - 1;
          stack::push(condition);
          const Cell* branch = block::cells(blk->code) + at;  // read again: a plan may have been made
          stack::push(branch[0]);
          if (r->call->special == Special::either) stack::push(branch[1]);
          // and the chosen branch run in this loop, as the call's steps would run it
          r->stage = CallStage::branch;
          r->cont = Cont::branch_done;
          open_block_in(*r, stack::arguments()[1 + pick]);
          goto block_step;
        }
      }
      if (plain_callee(*value)) {
        // a native or action that runs no block in this loop: the interpreter's plain call, which
        // takes exactly the steps this loop's would, in fewer instructions
        int32_t p = b.position;
        f = interp::eval_native_word_call(*value, v, b.code, p, b.end, e.push);
        blk->position = p;
        if (f != Flow::normal) goto exiting;
        goto lookahead;
      }
      // the call site's entry holds its call plan; nothing else here needs the plan
      entry = entry_in(b, position, v);
      open_call(*value, v, e, entry);
      r = top - 1;
      goto gather;
    }
    interp::word_error(v, vt);
  }
  if (t == Type::paren) {
    open_paren(v, e);
    r = top - 1;
    goto block_step;
  }
  if (t == Type::set_word) {
    // the value's first cell read as the set-word's ordinary steps read it next: a word holding a
    // callable is called from here; a plain value may finish the set-word at once
    if (b.position < b.end) {
      const Cell* at = block::cells(b.code) + b.position;
      Type at_type = at->type();
      const Cell* value = at;
      if (at_type == Type::word) {
        value = resolved_value(*at);
        if (value && plain_callee(*value)) goto set_word_whole;  // as plain_set_call says
        if (value && in(callable_types, value->type())) {
          open_set_word(v, e);  // nothing it does moves the value
          e = Expr{stack::top(), true, false, Cont::set_done};
          position = b.position++;
          const Cell w = block::cells(b.code)[position];
          entry = entry_in(b, position, w);
          open_call(*value, w, e, entry);
          r = top - 1;
          goto gather;
        }
        if (value && in(not_plain_types, value->type())) value = nullptr;
      } else if (at_type == Type::paren || at_type == Type::set_word || in(rare_types, at_type)) {
        value = nullptr;
      }
      // no integer step to take: the interpreter's set-word takes it whole
      if (value && operand_not_number(at, b.position, b.end)) goto set_word_whole;
      if (value) {
        Cell partial;
        SetStep k = fused_set(b.code, b.position, b.end, v, e.push, value, &partial);
        if (k == set_done) goto expression_done;
        if (k == set_partly) {
          open_set_word(v, e);  // fused_set found room for it and the value
          e = Expr{stack::top(), true, false, Cont::set_done};
          stack::push(partial);
          goto lookahead;
        }
      }
    }
    open_set_word(v, e);
    e = Expr{stack::top(), true, false, Cont::set_done};
    goto expression;
  set_word_whole:
    int32_t p = b.position;
    f = interp::set_word(v, b.code, p, b.end, e.push);
    blk->position = p;
    if (f != Flow::normal) goto exiting;
    goto lookahead;
  }
  if (in(rare_types, t)) {
    int32_t p = b.position;
    f = interp::single_rare(v, b.code, p, b.end, e.push, false);
    blk->position = p;
    if (f != Flow::normal) goto exiting;
    goto lookahead;
  }
  put(v, e.push);
  goto lookahead;
}

lookahead: {
  // the lookahead of eval_expression and the first half of infix_call
  if (e.no_infix) goto expression_done;
  Record& b = *blk;
  Cell op;
  while (const Cell* at = interp::infix_operator(b.code, b.position, b.end, &op)) {
    if (interp::integer_step(op, at, b.position, b.end, e.push ? e.at : stack::arguments())) continue;
    Cell name = block::cells(b.code)[b.position++];
    Cell left = e.push ? *e.at : *stack::arguments();
    stack::set_top(e.at);
    stack::push(left);
    interp::Fast kind = interp::fast_kind(op);
    op = op::callee(op);
    stack::set_top(e.at + 1);
    if (kind == interp::Fast::none || !e.at->is(Type::integer) || b.position >= b.end || trace::active) {
      int32_t p = b.position;
      if (!trace::active && interp::plain_infix(op))
        f = interp::infix_native_call(op, name, b.code, p, b.end, e.push, e.at);
      else
        f = interp::eval_code(op, b.code, p, b.end, e.push,
                              interp::CallSite{name, make_none(), 0, make_none(), true});
      blk->position = p;
      if (f != Flow::normal) goto exiting;
      continue;
    }
    Record& w = push_waiting(RecKind::infix, e);
    w.a = op;
    w.b = name;
    w.step = static_cast<int32_t>(kind);
    e = Expr{stack::top(), true, true, Cont::infix_done};
    goto expression;
  }
  goto expression_done;
}

expression_done:
  // the commonest continuations by direct branches, which predict better than one shared jump
  if (e.done == Cont::next) goto next;
  if (e.done == Cont::argument_done) goto argument_done;
  if (e.done == Cont::set_done) goto set_done;
  if (e.done == Cont::infix_done) goto infix_done;
  goto *labels[static_cast<int>(e.done)];


gather: {
  // eval_word_call's walk of the argument list, as its call plan wrote it down; r is the call
  const CallPlan& plan = *r->call;
  Record& b = *blk;
  int32_t n = plan.count;
  for (int32_t i = r->step; i < n; ++i) {
    const ArgStep& s = plan.steps.data()[i];
    if (s.op >= ArgOp::push_none) [[unlikely]] {  // a filler
      stack::push(s.op == ArgOp::push_none ? make_none() : make_logic(false));
      continue;
    }
    if (b.position >= b.end) {
      interp::plain_missing(r->a, r->b, s.index, s.types);
      continue;
    }
    if (s.op == ArgOp::evaluated) [[likely]] {
      // a value that stands for itself, or a word's plain value: pushed here, and when a word
      // follows, the operators after it taken from there
      const Cell* at = block::cells(b.code) + b.position;
      const Cell* v = interp::inert_at(at, b.position, b.end);
      if (v) {
        stack::push(*v);
        ++b.position;
      } else if ((v = plain_word_at(at))) {
        Cell* start = stack::push(*v);
        ++b.position;
        if (b.position < b.end && block::cells(b.code)[b.position].is(Type::word)) {
          r->step = i;
          r->stage = CallStage::argument;
          e = Expr{start, true, false, Cont::argument_done};
          goto lookahead;
        }
      } else {
        r->step = i;
        r->stage = CallStage::argument;
        e = Expr{stack::top(), true, false, Cont::argument_done};
        if (!plain_set_call(at, b.position, b.end)) goto expression;
        // as the expression's set-word would take it
        const Cell sw = *at;
        int32_t p = b.position + 1;
        f = interp::set_word(sw, b.code, p, b.end, true);
        blk->position = p;
        if (f != Flow::normal) goto exiting;
        goto lookahead;
      }
    } else if (s.op == ArgOp::literal) {
      stack::push(block::cells(b.code)[b.position++]);
    } else {
      int32_t p = b.position;
      f = interp::plain_quoted(b.code, p, b.end);
      blk->position = p;
      if (f != Flow::normal) goto exiting;
    }
    check_argument(*r, s);
  }
  goto invoke;
}

invoke: {
  Cell* a = stack::arguments();
  Type callee = r->a.type();
  if (callee == Type::function) {
    // call_function for an interpreted function, its body run in this loop
    int32_t locals = r->call->locals;
    if (locals > 0) {
      stack::push(make_logic(false));
      for (int32_t i = 1; i < locals; ++i) stack::push(make_none());
    }
    if (function::entry_of(r->a) || trace::enabled) {
      f = interp::call_function(r->a, 0, r->b, interp::ordinary);
      if (f != Flow::normal) goto exiting;
      e = waiting(*r);
      finish_call(*r);
      goto lookahead;
    }
    stack::set_context_values(function::context_of(r->a), stack::index_of(stack::arguments()) + 1);
    stack::set_frame_flag(true);
    Cell body = function::companion(r->a)[function::Companion::body];
    if (!body.is(Type::block)) {
      stack::set_frame_flag(false);
      e = waiting(*r);
      finish_call(*r);
      goto lookahead;
    }
    stack::mark_eval(&body_word());
    stack::push_unset();
    r->stage = CallStage::body;
    r->cont = Cont::body_done;
    open_block_in(*r, body);
    goto block_step;
  }
  if (callee == Type::routine) {
    f = interp::exec_routine(r->a, r->b);
    if (f != Flow::normal) goto exiting;
    e = waiting(*r);
    finish_call(*r);
    goto lookahead;
  }
  if (callee == Type::native) {
    Special s = r->call->special;
    if (s != Special::none && !trace::enabled) {
      if (s >= Special::while_) {
        // a loop whose passes gain nothing here runs through its native, as below
        const Cell& body = a[s == Special::repeat_ ? 2 : 1];
        if (loop_worth(body) || (s == Special::while_ && loop_worth(a[0]))) goto loop_open;
        goto native_call;
      }
      // if, unless and either as their natives do it, the branch run in this loop
      Cell* chosen;
      if (s == Special::either) chosen = logic::result_true() ? &a[1] : &a[2];
      else if (s == Special::if_) chosen = logic::falsy(a[0]) ? nullptr : &a[1];
      else chosen = logic::truthy(a[0]) ? nullptr : &a[1];
      if (!chosen) {
        a[0] = make_none();
        e = waiting(*r);
        finish_call(*r);
        goto lookahead;
      }
      if (lone_expression(*chosen, a)) {
        e = waiting(*r);
        finish_call(*r);
        goto lookahead;
      }
      r->stage = CallStage::branch;
      r->cont = Cont::branch_done;
      open_block_in(*r, *chosen);
      goto block_step;
    }
  }
native_call:
  f = interp::call_native(r->a, Call{a, interp::all_off, false});
  if (f != Flow::normal) goto exiting;
  e = waiting(*r);
  finish_call(*r);
  goto lookahead;
}

loop_open: {
  // while, loop and repeat as their natives do it, each pass run in this loop; r is the call
  Cell* a = stack::arguments();
  r->args = a;
  if (r->call->special == Special::while_) {
    stack::mark_loop(&body_word());
    stack::push_unset();
    r->stage = CallStage::loop_cond;
    r->cont = Cont::loop_cond_done;
    goto loop_pass;
  }
  r->count = natives::loop_count(a[r->call->special == Special::loop_ ? 0 : 1]);
  if (r->count <= 0) {
    a[0] = make_none();
    e = waiting(*r);
    finish_call(*r);
    goto lookahead;
  }
  stack::mark_loop(&body_word());
  stack::push_unset();
  r->pass = 0;
  r->stage = CallStage::loop_body;
  r->cont = Cont::loop_body_done;
  goto loop_next;
}

loop_next: {
  // a pass ended normally or by continue: the next one; r is the loop's call
  if (r->call->special == Special::while_) {
    r->stage = CallStage::loop_cond;
    r->cont = Cont::loop_cond_done;
    goto loop_pass;
  }
  if (++r->pass > r->count) {
    stack::unwind_last();
    e = waiting(*r);
    finish_call(*r);
    goto lookahead;
  }
  if (r->call->special == Special::repeat_) word::set(r->args[0], make_integer(static_cast<int32_t>(r->pass)));
  goto loop_pass;
}

loop_pass: {
  // one pass of a loop: its block run as the native runs it (through the interpreter once a
  // tracer is installed); the call's stage says which block and where its end goes
  stack::keep();
  if (trace::enabled) [[unlikely]] {
    f = interp::eval_block_here(pass_block(*r));
    if (f != Flow::normal) goto exiting;
    goto resume;
  }
  if (r->stage == CallStage::loop_cond && lone_condition(pass_block(*r), stack::arguments()))
    goto loop_cond_done;  // as running the condition block would leave it
  open_block_in(*r, pass_block(*r));
  goto block_step;
}

exiting: {
  Record* taker = unwind(base, f);
  if (!taker) return f;
  r = taker;
  if (looping(*r)) {
    // a loop's pass ended by break (the loop ends) or continue (it goes on)
    if (f == Flow::continue_) {
      f = Flow::normal;
      goto loop_next;
    }
    f = Flow::normal;
    stack::unwind_last();
    if (r->call->special == Special::while_) r->args[0] = make_unset();
    e = waiting(*r);
    finish_call(*r);
    goto lookahead;
  }
  f = Flow::normal;
  e = waiting(*r);
  finish_call(*r);
  goto lookahead;
}
}

// The innermost record above base running a control native's branch, or -1: an exit thrown as
// an exception (from C++ code that could not answer a status) ends that native's call, as the
// interpreter's call_native turns it into the call's status.
Record* running_native(Record* base) {
  for (Record* r = top - 1; r >= base; --r)
    if (r->kind == RecKind::call && (r->stage == CallStage::branch || looping(*r))) return r;
  return nullptr;
}

// Leaves every record from the top down to and including record, as the C++ activations of the
// interpreter return.
void cut_to(Record* record) {
  while (top > record) {
    if (top[-1].running) close_block(top[-1]);
    --top;
  }
}

// The heap refusing memory while a control native's branch runs: internal/no-memory, raised as
// call_native raises it, once the records above that native are left.
template <class Leave>
[[noreturn]] void no_memory(Record* base, Leave& leave) {
  Record* native = running_native(base);
  if (!native) {
    leave();
    throw;
  }
  cut_to(native);
  try {
    fire(Err::internal_no_memory);
  } catch (...) {
    leave();
    throw;
  }
}

}  // namespace

void init() {
  if (const char* v = std::getenv("VYN_ENGINE")) on = v[0] && !(v[0] == '0' && v[1] == 0);
  if (const char* v = std::getenv("VYN_ENGINE_VERIFY")) verify = v[0] && !(v[0] == '0' && v[1] == 0);
  if (!recs) recs = static_cast<Record*>(std::malloc(sizeof(Record) * record_capacity));
  if (!recs) throw std::bad_alloc();
  recs_end = recs + record_capacity;
  top = recs;
  blk = nullptr;
  gc::add_mark_callback(mark_records);
  init_plans();
}

void flag_running() {
  for (Record* r = recs; r < top; ++r) {
    if (r->running && r->plan) r->plan->in_use = true;
    if (r->kind == RecKind::call && r->call) const_cast<CallPlan*>(r->call)->in_use = true;
  }
}

namespace {

// The loop's entry after an exception from its records, called in the handler (`throw;` rethrows
// it): an exit that a control native run in the loop takes leaves the records above that native,
// whose status it becomes (the loop goes on from there with it); anything else leaves every record
// of this entry, puts back the current code and innermost block its block record found, and goes on.
[[gnu::noinline]] Flow taken(Record* base) {
  auto leave = [base] {
    if (top > base) {  // else its block record was never pushed
      blk = base->outer;
      interp::current_code() = base->saved;
    }
    top = base;
  };
  try {
    throw;
  } catch (const Exit& e) {
    Record* native = running_native(base);
    if (!native) {
      leave();
      throw;
    }
    cut_to(native);
    return e.code;
  } catch (const std::bad_alloc&) {
    no_memory(base, leave);
  } catch (const std::length_error&) {
    no_memory(base, leave);
  } catch (...) {
    leave();
    throw;
  }
}

[[gnu::noinline]] Flow after_throw(Record* base) {
  Flow f = taken(base);
  for (;;) {
    try {
      return run(base, f);
    } catch (...) {
      f = taken(base);
    }
  }
}

}  // namespace

Flow run_block_here(Cell block) {
  Record* base = top;
  try {
    open_block(block);
    return run(base, Flow::normal);
  } catch (...) {
    return after_throw(base);
  }
}

}  // namespace vyn::engine
