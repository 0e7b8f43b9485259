// eval/natives/support.hpp: what the natives that evaluate blocks share.
#pragma once

#include <cstdint>

#include "core/cell.hpp"
#include "eval/call.hpp"
#include "core/flow.hpp"
#include "core/stack.hpp"
#include "eval/interp.hpp"
#include "eval/interp_steps.hpp"

namespace vyn::natives {

// Evaluates the block; its value becomes the current call's result.
[[nodiscard]] Flow do_block(const Cell& block);
// Evaluates the block in the current call's frame (interp::eval_block_here). A block that is one
// value and the integer steps after it (`[n]`, `[i < 3]`: interp::lone_expression) stores that
// value in the result slot without being opened: while's condition. (The branches of if, unless
// and either pay the test more often than they gain by it.)
[[nodiscard]] inline Flow branch_here(const Cell& block) {
  Cell value;
  if (interp::lone_expression(block, &value)) {
    *stack::arguments() = value;
    return Flow::normal;
  }
  return interp::eval_block_here(block);
}
// One pass of a loop body inside the loop frame: break_ ends the loop (its value in the loop
// frame's result slot), continue_ and normal go on; any other code is passed on.
inline bool goes_on(Flow f) { return f == Flow::normal || f == Flow::continue_; }
[[nodiscard]] Flow body_pass(const Cell& body);
// The count of loop and repeat: a float! truncated toward zero, out-of-range counts clamped.
int64_t loop_count(const Cell& count);
// Pushes a loop frame named <body>; its result slot starts as the given value.
void open_loop(const Cell& initial);
// Pops the loop frame; its result slot's value becomes the native's result.
void close_loop();
// Pushes the error! the pending error makes (the value a try answers).
Cell* caught_error();
// Reduces the block's expressions into out (appended at its tail, else inserted at its position).
[[nodiscard]] Flow reduce_into(Cell source, Cell* out);
// The word of a call frame pushed by a native for its own work.
const Cell& body_word();

// A fresh runtime's root block holds no print buffer yet: the one print kept is gone.
void forget_print_buffer();

}  // namespace vyn::natives
