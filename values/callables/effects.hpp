// values/callables/effects.hpp: what a native, action or routine may do beyond reading its
// arguments and making new values, as each catalog row says it. The evaluator's record-free road
// calls only what does none of these: everything else may look at, or change, what the road
// leaves unwritten.
#pragma once

#include <cstdint>

namespace vyn::effect {

using Flags = uint16_t;
inline constexpr Flags none = 0;
// Changes a value that existed before the call (an argument, a word, a field, a series) or the
// world outside (files, the console, the network, the clock's or random generator's state).
inline constexpr Flags writes = 1;
// Changes only a series its arguments refer to (a vector added to in place, say), which fires no
// handler: called on arguments that refer to no series, it changes nothing.
inline constexpr Flags writes_arguments = 16;
// May evaluate code: a block, a function, a change handler, a comparator, a port's actor.
inline constexpr Flags runs_code = 2;
// Reads the call frames, the value stack or the tracer's state.
inline constexpr Flags reads_frames = 4;
// Pushes value-stack cells or frames in proportion to its input (nested blocks walked on the
// stack, say), so a stack limit may trip inside it; on arguments that refer to no series it pushes
// no more than a few.
inline constexpr Flags deep = 8;

// Adds at the tail of the block! its first argument refers to, or of the string! given a value
// that is text or refers to no series, and does nothing else, when that series has no owner to
// tell of changes and no refinement is used: the row's other flags are for every other target.
// Undone by setting the series' length back.
inline constexpr Flags appends = 32;

// The flags that arguments referring to no series (numbers, chars, logic, none...) make harmless.
inline constexpr Flags through_arguments = writes_arguments | deep;

// The row's writes come from ports alone: on any other argument it only reads, makes its result
// and walks deep as the row says.
inline constexpr Flags port_writes = 64;
// Changes the series its first argument refers to, telling that series' owner (which may run
// code), and nothing else but a port or a function it is handed (a comparator), which no run
// holds: the row's writes and runs_code come from those. On a series no owner holds and nothing
// outside a run refers to (one a native made in the run), its change is the run's own.
inline constexpr Flags changes_first = 128;

// Its writes are output through the print hooks alone (core/print_hooks.hpp), and it runs code and
// reads frames only for a block argument, which it reduces first: on any other argument it forms
// its text (walking it as `deep` says) and prints it. A run may print so: when the run is given up,
// the interpreter's replay of it holds back as many prints as the run made.
inline constexpr Flags outputs = 256;

// Makes a new value of the datatype its first argument names from the spec its second gives, and
// does nothing else, for a datatype whose values hold no code (a series, map, bitset or number)
// and a spec that refers to no series (or, for text, binaries, bitsets and numbers, is text): its
// code runs and frame reads are for the other datatypes (an object's spec is run, an error notes
// where it was made) and specs.
inline constexpr Flags makes = 512;

// Its answer, when a series or map, is a new one it made (copy): nothing outside the call refers
// to it yet, whatever its arguments refer to.
inline constexpr Flags answers_new = 1024;

// With changes_first: walks the values of the series it changes as `deep` says (sort compares
// them), so that that series, too, is handed to it only when walked one level.
inline constexpr Flags walks_first = 2048;

// With deep: walks the series its first argument refers to one level, comparing its values with
// its other arguments (find, select), and walks deeper only where a value is compared with one of
// those that refers to series itself: handed others that are text or refer to no series (or a
// block of such), it walks no deeper, whatever the first one holds.
inline constexpr Flags compares_first = 4096;

// With deep: walks deeper than one level only as a refinement asks (copy/deep, copy/types); with
// every refinement off it walks its arguments one level.
inline constexpr Flags deep_refined = 8192;

// With deep: makes a function from a spec and a body it copies deep (func, does...), and does
// nothing else: its walk copies and binds the blocks, reading no value, pushing a cell or so a
// level, and its answer is the new function.
inline constexpr Flags makes_function = 16384;

// The flags left once those its arguments explain are set aside: what a native may do whatever
// arguments the record-free road hands it.
constexpr Flags beyond_arguments(Flags f) {
  if (f & port_writes) f &= ~writes;
  if (f & outputs) f &= ~(writes | runs_code | reads_frames);
  if (f & makes) f &= ~(runs_code | reads_frames);
  if (f & changes_first) f &= ~(writes | runs_code);
  return f & ~(through_arguments | port_writes | changes_first | outputs | makes | answers_new | walks_first |
                compares_first | deep_refined | makes_function);
}

}  // namespace vyn::effect
