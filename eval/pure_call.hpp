// eval/pure_call.hpp: the fast road of a pure function's call (eval/pure_form.hpp): its body run
// on the compiled form without the interpreter's records, which nothing can look at meanwhile.
// Whatever could look makes the run throw its work away; the interpreter then runs the call from
// its start, and its callees with it, making every frame, cell, error and limit as always.
#pragma once

#include <cstdint>

#include "core/cell.hpp"

namespace vyn::interp::pure {

// On unless a test compares the answers with the road and without it.
inline bool enabled = true;

enum class Outcome : uint8_t {
  declined,     // not taken: the interpreter runs the call
  done,         // the result is the call's
  thrown_away,  // taken and given up: the interpreter runs the call, and its callees, again
};

// Runs the function's body on the arguments and locals in the current frame (args) when the road
// takes it. Never allocates series, never raises, never runs code.
Outcome try_call(const Cell& function, const Cell* args, Cell* result);

// While the interpreter runs a call whose run was thrown away, the road takes none of its
// callees: each would be thrown away again, at the same place.
inline int replaying = 0;
class Replay {
 public:
  explicit Replay(bool on) : on_(on) { replaying += on; }
  ~Replay() { replaying -= on_; }
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

 private:
  bool on_;
};

}  // namespace vyn::interp::pure
