// values/callables/routine.hpp: the C++ bodies of routine! values. A routine is a callable whose body is
// native code: its spec is the language's, its body an entry of this registry, and it takes its
// arguments as machine values.
//
// The routine caller (eval/routine_call) converts each argument by the first word of its spec type
// block: logic! becomes 0 or 1, integer! its 32-bit value, float! its double, any other value the
// address of its cell. A routine made with the cells flag receives every argument as its cell
// instead and answers a cell. The return type kept in the routine's last companion cell (a type
// id: logic!, integer! or float!) turns the body's machine answer into the result; any other value
// (-1 for every routine made at start-up) leaves the result slot to the body.
#pragma once

#include <cstdint>

#include "core/cell.hpp"
#include "values/callables/effects.hpp"

namespace vyn::routine {

inline constexpr int max_arity = 31;

// One argument or answer as a machine value.
struct Machine {
  int32_t i = 0;          // integer! and logic! (0 or 1)
  double f = 0.0;         // float!
  Cell* cell = nullptr;   // any other type: the argument's cell on the value stack
};

// What a body receives. The cells live on the value stack, which never moves.
struct Invocation {
  Cell* result;                  // the call's result slot (the first argument's cell)
  Machine args[max_arity];
  int count;                     // the routine's arity
  Machine answer;                // the machine result, read by the return type
  Cell answer_cell;              // the result of a routine with the cells flag
};

// A body may raise errors (fire); it never evaluates language code that could exit.
using Body = void (*)(Invocation&);

// The flags of a body registered without any, and of an entry no body has: they keep a caller
// from taking it for harmless.
inline constexpr effect::Flags unknown_effects =
    effect::runs_code | effect::reads_frames | effect::writes;

// Registers a body with what it may do beyond reading its arguments (its catalog row's flags), and
// answers its entry index, from 1.
int32_t register_body(Body body, effect::Flags effects = unknown_effects);
// The body of an entry index, or nullptr.
Body body(int32_t entry);
// How many bodies are registered.
int32_t body_count();
// The flags an entry index was registered with.
effect::Flags effects(int32_t entry);
// The flags of a routine! value's body, found by the entry index the value keeps; any other value
// gets unknown_effects.
effect::Flags effects_of(const Cell& routine);

// Routines are made from spec text and a C++ body by the catalogs (routine_catalog.hpp).

// Pushes the block that spec text scans to.
Cell* push_spec(const char* spec_text);
// Start-up may hold the blocks its spec texts scan to, made at build time (boot/prescanned_specs):
// push_spec asks it first, and scans the text when it answers nullptr. The first stage watches
// every scan instead, to write them.
inline Cell* (*push_prescanned)(const char* spec_text) = nullptr;
inline void (*on_spec_scanned)(const char* spec_text, const Cell& spec) = nullptr;
// The cell of argument k on the value stack. The caller hands an integer!, logic! or float!
// argument over as a machine value whatever the spec says, so bodies taking any-type! read the
// cells instead.
inline Cell* arg_cell(const Invocation& inv, int k) { return inv.result + k; }

}  // namespace vyn::routine
