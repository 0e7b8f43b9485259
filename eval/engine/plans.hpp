// eval/engine/plans.hpp: what the engine remembers about code: per block, what the cell at each
// position is (a plan); per callable, how a plain call of it gathers its arguments (a call plan).
//
// Both are caches. A plan entry keeps the cell it was made from and is used only while the live
// cell is the same, all 16 bytes; any change to a block in place (insert, remove, poke, bind, sort,
// parse's changes) thus shows at the position it touched, however it was made, and the entry is
// made again from the live cell. A call plan is found through the callable's whole cell and
// the collection count: a collection frees nodes that a later value may reuse, so every call
// plan made before it is dropped.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/cell.hpp"
#include "core/series.hpp"
#include "eval/engine/engine.hpp"

namespace vyn::engine {

// What a cell of code is to the evaluator.
enum class Kind : uint8_t {
  unknown,   // not classified yet
  inert,     // stands for itself
  word,      // a word: its value decides
  set_word,
  paren,
  other,     // paths, get-words, lit-words, functions met literally, issues...: the general routine
};

enum class ArgOp : uint8_t { evaluated, literal, quoted, push_none, push_false };
struct ArgStep {
  ArgOp op;
  int32_t index;  // the argument's entry in the callable's argument list
  uint64_t mask;  // its typeset as one bit per type id
  Cell types;     // its typeset
};

// Control natives the engine runs in its own loop when a call site still names them.
enum class Special : uint8_t { none, if_, unless, either, while_, loop_, repeat_ };

struct CallPlan {
  Cell callee;
  uint32_t epoch;
  std::vector<ArgStep> steps;  // a plain call: fixed arguments, every refinement off
  int32_t count = 0;           // steps.size(), read where the call gathers
  int32_t locals = 0;          // function locals pushed after the arguments
  Special special = Special::none;
  bool in_use = false;         // set while sweeping: a record still runs this call
};

struct Entry {
  Cell cell{};
  Kind kind = Kind::unknown;
  uint32_t epoch = 0;
  CallPlan* call = nullptr;  // the call site's cache: valid while epoch and its callee match
};

// A block's entries are made for the length it had when its plan was made; a position past them
// (the block grew) is classified afresh every time.
struct Plan {
  NodeId node;
  int32_t size = 0;
  Entry* entries = nullptr;
  bool in_use = false;
  bool engine = true;       // worth the engine's entry when a native enters it (worth_engine)
  bool engine_loop = true;  // worth a loop's passes in the engine (worth_engine_loop)
  ~Plan() { delete[] entries; }
};

inline uint32_t epoch = 1;  // the collection count, as far as call plans are concerned

// if, unless and either (by their table index 1..3) as the loop may take them without a call: the
// callee whose call plan, made in this epoch, takes an evaluated condition (its typeset as
// `condition`) and evaluated block! arguments, nothing else. A native made from the same entry
// with another spec has a plan of its own and does not match.
struct BranchCallee {
  Cell cell{};
  uint32_t epoch = 0;
  uint64_t condition = 0;
};
inline BranchCallee branch_callees[4];
inline bool branch_callee(uint32_t which, const Cell& callee, Type condition) {
  const BranchCallee& b = branch_callees[which];
  return b.epoch == epoch && same_cell(b.cell, callee) && ((b.condition >> static_cast<unsigned>(condition)) & 1);
}

Kind classify(const Cell& cell);
// The block's plan, or nullptr while it has run only once. A buffer's code_note word says which: 0
// never run, all ones run once, else the plan's index + 1.
Plan* plan_for_slow(const Cell& block);
inline std::vector<Plan*>& plan_table = *new std::vector<Plan*>;  // by index; nullptr where one was dropped
inline Plan* plan_for(const Cell& block) {
  NodeId node = series_node(block);
  uint32_t s = buffer_of(node)->code_note - 1;
  if (s < plan_table.size()) [[likely]] {
    Plan* p = plan_table.data()[s];
    if (p && p->node == node) [[likely]] return p;
  }
  return plan_for_slow(block);
}
// The block's plan when it has one, looked up without counting a run.
inline Plan* plan_peek(const Cell& block) {
  NodeId node = series_node(block);
  uint32_t s = buffer_of(node)->code_note - 1;
  if (s < plan_table.size()) {
    Plan* p = plan_table.data()[s];
    if (p && p->node == node) return p;
  }
  return nullptr;
}
// Whether the engine gains on a block: it calls a function or runs a while, loop or repeat, at any
// depth of its literal blocks and parens, as its words' values are now. A block of native and
// action calls runs as fast on the interpreter, whose entry costs less: a native that runs such a
// block for each pass (foreach, a parse rule's paren) has it run there.
bool worth_engine(const Cell& block);
// Whether a while, loop or repeat gains by running its passes over the block in the engine's loop:
// worth_engine, or the block sets a word to a plain value worked by an integer operator
// (`s: s + i`), which the engine stores without the set-word's frame (fused_set). A loop over
// native and action calls runs as fast through the native, whose passes cost less.
bool worth_engine_loop(const Cell& block);
// The node of the block the interpreter last found not worth the engine; cleared by the sweep,
// which may give the node to another block.
inline NodeId interpreted = 0;
inline bool loop_worth(const Cell& block) {
  if (!block.is(Type::block)) return true;
  Plan* p = plan_peek(block);
  return p ? p->engine_loop : worth_engine_loop(block);
}

// The plan's entry for position, made again from the live cell when it differs; nullptr past the
// plan's entries.
Entry* entry_at(Plan& plan, int32_t position, const Cell& live);
// The call plan of callable (native!, action!, function!, routine!), through the entry's cache.
const CallPlan* call_plan(Entry* entry, const Cell& callable);
void init_plans();

// Whether the typeset, as a step's mask, holds the type.
inline bool mask_has(uint64_t mask, Type t) { return (mask >> static_cast<unsigned>(t)) & 1; }

// The two look-ups above, their common case inline: the entry still made from the live cell, the
// call site's cache still naming this callee in this collection epoch; the verifier takes the
// long road, which checks them.
inline Entry* entry_fast(Plan& plan, int32_t position, const Cell& live) {
  if (position < plan.size && !verify) [[likely]] {
    Entry* e = plan.entries + position;
    if (e->kind != Kind::unknown && same_cell(e->cell, live)) [[likely]] return e;
  }
  return entry_at(plan, position, live);
}
inline const CallPlan* call_plan_fast(Entry* entry, const Cell& callable) {
  if (entry && entry->call && entry->epoch == epoch && !verify && same_cell(entry->call->callee, callable))
    [[likely]] return entry->call;
  return call_plan(entry, callable);
}
// The collector's sweep: plans of dead blocks go, every call plan is dropped. Records that still
// run a plan or call plan flag it (in_use) before.
void sweep_plans();

// Verifier mode: stops the program with a report.
[[noreturn]] void verify_failed(const char* what);

}  // namespace vyn::engine
