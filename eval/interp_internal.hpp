// eval/interp_internal.hpp: what the interpreter's files share.
#pragma once

#include <cstdint>

#include "core/cell.hpp"
#include "core/flow.hpp"
#include "core/stack.hpp"
#include "eval/call.hpp"
#include "eval/trace.hpp"

namespace vyn::interp {

// How a call site takes its arguments.
enum SiteFlags : uint8_t {
  infix_site = 1,        // an operator's: the left operand is pushed already, the right is one value
  literal_site = 2,      // every argument is the next value as it stands (calls made from C++)
  unchecked_site = 4,    // no argument is checked against its types (the tracer's call)
  apply_positional = 8,  // apply/all: the block's values follow the list, refinements switched in turn
  apply_named = 16,      // apply: the fixed arguments, then refinements named with their switches
  apply_single = 32,     // apply/safer: one value per argument, never an expression
};
inline constexpr uint8_t applied_site = apply_positional | apply_named;

// How a call was reached: through a word or a path, and from which element of the path on its
// refinements follow.
struct CallSite {
  Cell name;              // the word (or path element) naming the call; <anon> when none
  Cell path;              // the path of a call made through one, else none
  int32_t path_next = 0;  // index in the path of the first refinement element
  Cell owner;             // the object of a method call, else none
  uint8_t flags = 0;      // SiteFlags

  bool has(uint8_t f) const { return flags & f; }
};

// Calls the callable with arguments taken from code at position; position moves past them.
[[nodiscard]] Flow eval_code(const Cell& callable, Cell code, int32_t& position, int32_t end, bool push,
                             const CallSite& site);
// An expression's operators after its first value, pushed at start, when the first operator (at
// position) was found already: it is op. eval_expression's lookahead.
[[nodiscard]] Flow infix_tail_from(const Cell& op, Cell code, int32_t& position, int32_t end, Cell* start);
// Evaluates the path met at code[position] (moving position on).
// What a path is evaluated for: its value (a callable met on the way is called), its value as
// it stands (a get-path), or a store into its last element of the value in the current frame's
// result slot (a set-path).
enum class PathUse : uint8_t { value, get, set };
[[nodiscard]] Flow eval_path_at(Cell path, Cell code, int32_t& position, int32_t end, PathUse use, bool push);

// Calls the callable named by a word (no refinements, no apply) with arguments from code.
[[nodiscard]] Flow eval_word_call(Cell callable, const Cell& name, Cell code, int32_t& position, int32_t end,
                                  bool push);
// The same for a callable known to be a native or action, or a function.
[[nodiscard]] Flow eval_native_word_call(Cell callable, const Cell& name, Cell code, int32_t& position,
                                         int32_t end, bool push);
[[nodiscard]] Flow eval_function_word_call(Cell callable, const Cell& name, Cell code, int32_t& position,
                                           int32_t end, bool push);

// The value as the expression's result: pushed, or stored in the current frame's result slot.
[[gnu::always_inline]] inline void put(const Cell& value, bool push) {
  if (push) stack::push(value);
  else *stack::arguments() = value;
  if (trace::active) [[unlikely]] trace::pushed(value);
}
inline bool is_callable(Type t) {
  return t == Type::native || t == Type::action || t == Type::function || t == Type::routine || t == Type::op;
}

// What the interpreter's files share of its steps: the value kinds other than words, values, parens
// and set-words (the value already read, position past it); a set-word's evaluation; the error of a
// word whose value cannot start an expression; a native or action call; and the plain call's pieces.
[[nodiscard]] Flow single_rare(Cell v, Cell code, int32_t& position, int32_t end, uint32_t flags);
// A set-word (position past it): its value's expression, then the store.
[[nodiscard]] Flow set_word(const Cell& sw, Cell code, int32_t& position, int32_t end, bool push);
[[noreturn]] void word_error(const Cell& w, Type t);
[[nodiscard]] Flow call_native(const Cell& callable, const Call& call);
[[noreturn]] void plain_type_error(const Cell& callable, const Cell& name, int32_t i, const Cell& value);
void plain_missing(const Cell& callable, const Cell& name, int32_t i, const Cell& types);
// An infix call as eval_code makes it, for an operator whose callee takes the plain road
// (plain_infix): the left operand at start, the top of the stack just above it. Not while a tracer
// listens, which must hear the call's events.
bool plain_infix(const Cell& callee);
[[nodiscard]] Flow infix_native_call(const Cell& callee, const Cell& name, Cell code, int32_t& position,
                                     int32_t end, bool push, Cell* start);
Cell anon_word();
// Points the C++ callback hooks (sort comparators) at the interpreter.
void install_callbacks();

}  // namespace vyn::interp
