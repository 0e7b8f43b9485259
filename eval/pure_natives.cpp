// eval/pure_natives.cpp: natives, actions and routines called from a pure run. Each catalog row
// says what its callable may do (values/callables/effects.hpp); a run calls only what reads its
// arguments and nothing else, or what writes or walks deep only through arguments that refer to
// no series, given such arguments.
#include "core/run_guard.hpp"
#include "core/stack.hpp"
#include "eval/call_steps.hpp"
#include "eval/pure_steps.hpp"
#include "eval/routine_call.hpp"
#include "platform/signals.hpp"
#include "values/action_effects.hpp"
#include "values/callables/routine.hpp"
#include "values/frames.hpp"

namespace vyn::interp::pure {

effect::Flags effects_of(const Cell& callable) {
  switch (callable.type()) {
    case Type::native: return natives::effects(native::index(callable));
    case Type::action: return actions::effects(native::index(callable));
    case Type::routine: return routine::effects_of(callable);
    default: return effect::runs_code | effect::reads_frames | effect::writes;
  }
}

namespace {

// Values that refer to no series: a native whose row says it writes only what its arguments refer
// to, or walks them deep, does neither on these.
constexpr uint64_t immediate_types =
    type_bit(Type::none_) | type_bit(Type::logic) | type_bit(Type::integer) | type_bit(Type::char_) |
    type_bit(Type::float_) | type_bit(Type::percent) | type_bit(Type::time) | type_bit(Type::pair) |
    type_bit(Type::point2D) | type_bit(Type::point3D) | type_bit(Type::datatype);
constexpr uint64_t word_types = type_bit(Type::word) | type_bit(Type::set_word) | type_bit(Type::lit_word) |
                                type_bit(Type::get_word) | type_bit(Type::refinement);

// Whether the native may be called on these arguments: they are no port (whose actor is code), and
// refer to no series when its row's flags need that. While the run holds words it set, a word
// argument may have its value read from its context, which has not been written yet.
bool callable_on(const Node& n, const Run& r, const Cell* args, int32_t count) {
  if (count > 0 && args[0].is(Type::port)) return false;
  if (n.effects & effect::appends) {
    // only to a block with no owner to tell and no form kept in its note, which a write drops
    if (!args[0].is(Type::block) || r.appends == most_appends) return false;
    const SeriesBuffer* b = buffer_of(series_node(args[0]));
    if (b->code_note != 0 || (b->flags & SeriesBuffer::owned)) return false;
  } else if (n.effects & effect::through_arguments)
    for (int32_t i = 0; i < count; ++i)
      if (!in(immediate_types, args[i].type())) return false;
  if (r.writes > 0)
    for (int32_t i = 0; i < count; ++i)
      if (in(word_types, args[i].type())) return false;
  return true;
}

bool check_native(const Node& n) {
  const Cell* v = resolved_value(n.cell);
  if (!v || !(v->is(Type::native) || v->is(Type::action) || v->is(Type::routine))) return false;
  if (seen_again(n, *v)) return true;
  uint32_t summary;
  const Cell* e = entries(*v, n.count, &summary);
  n.effects = effects_of(*v);
  if (!e || ((n.effects & ~effect::through_arguments) && !(n.effects & effect::appends))) return false;
  for (int32_t i = 0; i < n.count; ++i) n.types[i] = types_taken(e[i]);
  return saw(n, *v);
}

// The quotient of two numbers as divide gives it, worked in place; false for other operands, a
// zero or overflowing integer divisor (which the native raises on).
bool divided(const Cell& x, const Cell& y, Cell& out) {
  if (x.is(Type::integer) && y.is(Type::integer)) return integer_op(Fast::divide, x.int_value(), y.int_value(), &out);
  bool numbers = (x.is(Type::integer) || x.is(Type::float_)) && (y.is(Type::integer) || y.is(Type::float_));
  return numbers && float_op(Fast::divide, number_of(x), number_of(y), &out);
}

// The native's frame and arguments pushed where the stack's top is now, as the plain call pushes
// them, and its work run under the guard: an error raised or a collection due inside it gives the
// run up. Only its result is kept; the frame goes at once.
[[gnu::noinline]] Step invoke(const Node& n, const Cell& callee, const Cell* args, int32_t count, Cell& out) {
  Cell* top = stack::top();
  Cell* arguments = stack::arguments();
  stack::CallFrame* frames = stack::frames_top();
  Cell callable = callee;
  stack::push(callable);
  stack::mark_interp_native(&n.cell);
  for (int32_t i = 0; i < count; ++i) stack::push(args[i]);
  bool guarded = run_guard::on;
  run_guard::on = true;
  Flow f;
  try {
    if (callable.is(Type::routine)) f = exec_routine(callable, n.cell);
    else f = native_steps(callable, Call{stack::arguments(), refinements_off.data(), false});
  } catch (const run_guard::Abort&) {
    f = Flow::break_;
  }
  run_guard::on = guarded;
  if (f == Flow::normal) out = *stack::arguments();
  stack::set_ctop(frames);
  stack::set_arguments(arguments);
  stack::set_top(top);
  return f == Flow::normal && in(plain_types, out.type()) ? Step::normal : Step::given_up;
}

}  // namespace

Step native_call(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_native(n)) return Step::given_up;
  Cell args[most_arguments];
  for (int32_t i = 0; i < n.count; ++i) {
    Step s = step_into(*n.kid[i], r, args[i], out);
    if (s != Step::normal) return s;
    if (!takes(n.types[i], args[i])) return Step::given_up;
  }
  if (!callable_on(n, r, args, n.count) || signals::pending()) return Step::given_up;
  if (!(n.effects & effect::appends)) return invoke(n, n.seen, args, n.count, out);
  // the block's length noted first, so that a run given up, here or later, sets it back
  NodeId node = series_node(args[0]);
  r.appended[r.appends++] = Appended{node, buffer_of(node)->tail};
  return invoke(n, n.seen, args, n.count, out);
}

void undo_appends(Run& r) {
  for (int32_t i = r.appends - 1; i >= 0; --i) buffer_of(r.appended[i].node)->tail = r.appended[i].tail;
  r.appends = 0;
}

namespace {

bool check_infix_native(const Node& n) {
  const Cell* op = resolved_value(n.cell);
  if (!op || !op->is(Type::op)) return false;
  if (seen_again(n, *op)) return true;
  Cell callee = op::callee(*op);
  n.effects = effects_of(callee);
  if (!(callee.is(Type::native) || callee.is(Type::action)) || (n.effects & ~effect::through_arguments)) return false;
  uint32_t summary;
  const Cell* e = evaluated_entries(callee, &summary);
  if (!e || argument_count(summary) < 2) return false;
  n.types[0] = types_taken(e[0]);
  n.types[1] = types_taken(e[1]);
  n.target = callee;
  n.fast = is_divide(callee) ? Fast::divide : Fast::none;
  return saw(n, *op);
}

}  // namespace

// An operator made from a native that only reads its arguments: its two operands, then the call.
Step infix_native(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_infix_native(n)) return Step::given_up;
  Cell args[2];
  Step s = step_into(*n.kid[0], r, args[0], out);
  if (s != Step::normal) return s;
  if (!takes(n.types[0], args[0])) return Step::given_up;
  s = step_into(*n.kid[1], r, args[1], out);
  if (s != Step::normal) return s;
  if (!takes(n.types[1], args[1])) return Step::given_up;
  // two numbers divided in place: no port, word or series for the checks below to refuse
  if (n.fast != Fast::none && !signals::pending() && divided(args[0], args[1], out)) return Step::normal;
  if (!callable_on(n, r, args, 2) || signals::pending()) return Step::given_up;
  return invoke(n, n.target, args, 2, out);
}

}  // namespace vyn::interp::pure
