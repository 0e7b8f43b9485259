// values/callables/effects.hpp: what a native, action or routine may do beyond reading its
// arguments and making new values, as each catalog row says it. The evaluator's record-free road
// calls only what does none of these: everything else may look at, or change, what the road
// leaves unwritten.
#pragma once

#include <cstdint>

namespace vyn::effect {

using Flags = uint8_t;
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

// Adds at the tail of the block! its first argument refers to, and does nothing else, when that
// block has no owner to tell of changes and no refinement is used: the row's other flags are for
// every other target. Undone by setting the block's length back.
inline constexpr Flags appends = 32;

// The flags that arguments referring to no series (numbers, chars, logic, none...) make harmless.
inline constexpr Flags through_arguments = writes_arguments | deep;

}  // namespace vyn::effect
