// core/run_guard.hpp: the guard the evaluator's record-free road sets while a native it called
// runs. That road writes no frames or stack cells for the calls around the native and holds values
// where no collection can see them, so an error raised, or a collection due, inside the native
// gives the run up (Abort) before anything notes it: the interpreter then runs the call from its
// start, and the error or the collection comes again where it comes today.
#pragma once

namespace vyn::run_guard {

struct Abort {};

inline bool on = false;

// Whether the last run given up met a collection that came due (not an error): its call or pass
// is the interpreter's then, but nothing in it gave the road a reason to stay off.
inline bool collection_due = false;

// Called first by fire and by the collector.
inline void check() {
  if (on) [[unlikely]] throw Abort{};
}
inline void check_collection() {
  if (on) [[unlikely]] {
    collection_due = true;
    throw Abort{};
  }
}

}  // namespace vyn::run_guard
