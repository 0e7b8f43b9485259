// eval/engine/records.hpp: the engine's explicit stack: one small record per activation that the
// interpreter would make a C++ call for and that must wait for a child: a call, a paren, a
// set-word, an infix operator waiting for its right operand, and the block a loop's entry runs. A
// call or paren runs its own block (a function's body, a branch, a loop's pass, the paren's code)
// in its record, so a block opened there takes no record of its own. An expression whose value is
// found without a child (a value, a word's value, integer operators) takes no record; one that
// waits keeps its continuation (its first stack cell, whether its value is pushed, whether
// operators may follow, where it goes on) in the record it waits on.
#pragma once

#include <cstdint>

#include "core/cell.hpp"
#include "eval/engine/plans.hpp"

namespace vyn::engine {

enum class RecKind : uint8_t { block, infix, call, paren, set_word };

// Where the loop goes on: when the block a record runs ends (or, for the block records at the loop's
// entries, when it is resumed), and when an expression's value is complete (its lookahead done).
enum class Cont : uint8_t { block_step, body_done, branch_done, loop_cond_done, loop_body_done, paren_done,
                            next, argument_done, infix_done, set_done };

struct Record {
  RecKind kind;
  uint8_t stage;   // call: how far it got (CallStage)
  bool push;       // the expression's value is pushed, else it goes to the current frame's result slot
  bool no_infix;   // the expression takes no operator lookahead
  Cont cont;       // where the loop goes on once the block this record runs ends
  Cont done;       // where the waiting expression goes on once its value is complete
  bool function;   // call: a function! frame
  bool running;    // a block runs in this record now (code, saved, position, end, outer, plan)
  bool begun;      // that block's first expression has begun
  bool planned;    // its plan was looked up (at its first call site in this run)
  int32_t position;  // the block's next expression
  int32_t end;       // the block's end
  int32_t step;      // call: the argument step under way; infix: its operator's kind
  Record* outer;     // the record of the block that ran before this one
  Plan* plan;        // the block's plan, once planned
  Cell code;         // the block
  Cell saved;        // the current code it interrupted
  Cell a;            // call: the callable; infix: the operator; set-word: it
  Cell b;            // call, infix: the name
  Cell* at;          // the waiting expression's first stack cell (a call's: the callable's slot)
  const CallPlan* call;    // call
  Cell* args;              // a loop native's call: its arguments
  int64_t count;           // loop, repeat: the passes to make
  int64_t pass;            // loop, repeat: the passes begun
};

// Flags the plans and call plans that records still run (the sweep keeps them).
void flag_running();

}  // namespace vyn::engine
