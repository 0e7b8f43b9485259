// eval/natives/loops.cpp: while, until, loop, repeat and forever.
#include <cmath>
#include <cstdint>

#include "core/error.hpp"
#include "eval/interp.hpp"
#include "eval/interp_steps.hpp"
#include "eval/native_table.hpp"
#include "eval/pure_call.hpp"
#include "eval/natives/support.hpp"
#include "core/stack.hpp"
#include "values/numbers/logic.hpp"
#include "values/objects/context.hpp"
#include "values/words/word.hpp"

namespace vyn::natives {
namespace {

using Pass = interp::pure::Loop::Pass;

// while's condition, evaluated in the loop frame: one value and the integer steps after it
// (`[i < 3]`: interp::lone_expression) stores that value in the result slot without the block
// being opened.
[[nodiscard]] inline Flow condition_here(const Cell& block) {
  Cell value;
  if (interp::lone_expression(block, &value)) {
    *stack::arguments() = value;
    return Flow::normal;
  }
  return interp::eval_block_here(block);
}

// The passes a loop with no count may run: while's and until's.
constexpr int64_t unbounded = INT64_MAX;

}  // namespace

int64_t loop_count(const Cell& count) {
  if (count.is(Type::integer)) return count.int_value();
  double d = std::trunc(count.float_value());
  if (!(d == d)) return 0;
  if (d > 2147483647.0) return 2147483647;
  if (d < -2147483648.0) return -2147483648LL;
  return static_cast<int64_t>(d);
}

Flow while_(const Call& c) {
  Cell cond = c.args[0], body = c.args[1];
  open_loop(make_unset());
  interp::pure::Loop road(interp::pure::Loop::Shape::while_, cond, body);
  for (;;) {
    int64_t passes;
    Pass p = road.off() ? Pass::interpreter : road.pass(0, unbounded, passes);
    if (p == Pass::ended) break;
    if (p == Pass::went_on) continue;
    interp::pure::Replay replay(p == Pass::thrown_away);
    road.interpreter_pass();
    stack::keep();
    Flow f = condition_here(cond);
    if (f == Flow::break_ || f == Flow::continue_) fire(Err::throw_while_cond);
    if (f != Flow::normal) return f;
    if (!logic::result_true()) break;
    f = body_pass(body);
    if (f == Flow::break_) break;
    if (!goes_on(f)) return f;
  }
  close_loop();
  c.args[0] = make_unset();
  return Flow::normal;
}

Flow until(const Call& c) {
  Cell body = c.args[0];
  open_loop(make_unset());
  interp::pure::Loop road(interp::pure::Loop::Shape::until, body, body);
  for (;;) {
    int64_t passes;
    Pass p = road.off() ? Pass::interpreter : road.pass(0, unbounded, passes);
    if (p == Pass::ended) break;
    if (p == Pass::went_on) continue;
    interp::pure::Replay replay(p == Pass::thrown_away);
    road.interpreter_pass();
    stack::reset();
    Flow f = interp::eval_block(body, true);
    if (f == Flow::continue_) continue;
    if (f == Flow::break_) break;
    if (f != Flow::normal) return f;
    if (logic::result_true()) break;
  }
  stack::set_top(stack::arguments() + 1);
  close_loop();
  return Flow::normal;
}

Flow loop_(const Call& c) {
  int64_t count = loop_count(c.args[0]);
  Cell body = c.args[1];
  if (count <= 0) {
    c.args[0] = make_none();
    return Flow::normal;
  }
  open_loop(make_unset());
  interp::pure::Loop road(interp::pure::Loop::Shape::count, body, body);
  for (int64_t i = 0; i < count;) {
    int64_t passes;
    Pass p = road.off() ? Pass::interpreter : road.pass(i, count - i, passes);
    if (p == Pass::went_on || p == Pass::ended) {
      i += passes;
      continue;
    }
    interp::pure::Replay replay(p == Pass::thrown_away);
    road.interpreter_pass();
    Flow f = body_pass(body);
    if (f == Flow::break_) break;
    if (!goes_on(f)) return f;
    ++i;
  }
  close_loop();
  return Flow::normal;
}

// The counter lives apart from the word, which is set from it before each pass.
Flow repeat_(const Call& c) {
  Cell word_cell = c.args[0];
  int64_t count = loop_count(c.args[1]);
  Cell body = c.args[2];
  if (count <= 0) {
    c.args[0] = make_none();
    return Flow::normal;
  }
  open_loop(make_unset());
  // the counter is set as always before each pass; an object's word tells its owner, which may
  // run code, so such a loop stays off the road
  NodeId counter = word::context(word_cell);
  bool plain = counter && context::kind_of(counter) != context::Kind::object;
  interp::pure::Loop road(interp::pure::Loop::Shape::count, body, plain ? body : make_none());
  road.feeds(interp::pure::Loop::Feed::counter, word_cell);
  for (int64_t i = 1; i <= count;) {
    word::set(word_cell, make_integer(static_cast<int32_t>(i)));
    int64_t passes;
    Pass p = road.off() ? Pass::interpreter : road.pass(i, count - i + 1, passes);
    if (p == Pass::went_on || p == Pass::ended) {
      i += passes;
      continue;
    }
    interp::pure::Replay replay(p == Pass::thrown_away);
    road.interpreter_pass();
    Flow f = body_pass(body);
    if (f == Flow::break_) break;
    if (!goes_on(f)) return f;
    ++i;
  }
  close_loop();
  return Flow::normal;
}

Flow forever_(const Call& c) {
  Cell body = c.args[0];
  open_loop(make_unset());
  for (;;) {
    Flow f = body_pass(body);
    if (f == Flow::break_) break;
    if (!goes_on(f)) return f;
  }
  close_loop();
  return Flow::normal;
}

}  // namespace vyn::natives
