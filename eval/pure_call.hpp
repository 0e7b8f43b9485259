// eval/pure_call.hpp: the fast road of a pure function's call (eval/pure_form.hpp): its body run
// on the compiled form without the interpreter's records, which nothing can look at meanwhile.
// Whatever could look makes the run throw its work away; the interpreter then runs the call from
// its start, and its callees with it, making every frame, cell, error and limit as always.
#pragma once

#include <cstdint>

#include "core/cell.hpp"
#include "core/series.hpp"

namespace vyn::interp::pure {

// On unless a test compares the answers with the road and without it.
inline bool enabled = true;

// The code note of a body noted off the road for good: its calls take the interpreter after one
// load and a branch.
inline constexpr uint32_t off_road_note = 0xFFFE;
inline bool noted_off(const Cell& body) {
  return body.is(Type::block) && buffer_of(series_node(body))->code_note == off_road_note;
}

enum class Outcome : uint8_t {
  declined,     // not taken: the interpreter runs the call
  done,         // the result is the call's
  thrown_away,  // taken and given up: the interpreter runs the call, and its callees, again
};

// Runs the function's body on the arguments and locals in the current frame (args) when the road
// takes it. Never allocates series, never raises, never runs code.
// body: the function's body cell, as its call read it.
Outcome try_call(const Cell& function, const Cell& body, const Cell* args, Cell* result);

// The passes of a loop native (while, until, loop, repeat) on the road: each pass runs its blocks'
// forms, and the words it set are written when it ends, as its value is to the loop frame's result
// slot (the current call's first cell), so that between passes everything is as the interpreter
// leaves it. A pass the road gives up, or does not take, is the interpreter's; after a few of those
// the loop stays on the interpreter.
struct Run;
class Loop {
 public:
  enum class Pass : uint8_t {
    interpreter,  // the native runs this pass itself
    thrown_away,  // the same, after the road gave it up: its calls stay off the road
    went_on,      // the pass ran; the loop goes on
    ended,        // the pass ran and ended the loop (while's condition false, until's body true)
  };
  enum class Shape : uint8_t { while_, until, count };
  // condition: while's condition block, else unused.
  Loop(Shape shape, const Cell& condition, const Cell& body);
  ~Loop() { innermost = below_; }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  // The word the native sets before each pass, and what it sets it to: repeat's counter (the
  // pass's number, from 1), or foreach's word over a block (the value at the pass's index). The
  // native sets it for the first pass of a run; the run sets it for the others, as the native would.
  enum class Feed : uint8_t { none, counter, cells };
  void feeds(Feed feed, const Cell& word, const Cell& series = Cell{}) {
    feed_ = feed;
    word_ = word;
    series_ = series;
  }
  // Whether the loop stays on the interpreter from now on.
  bool off() const { return given_up_ > 2; }
  // Runs passes of the loop, the first numbered `at` (a counter's value, or an index into the
  // block a word is fed from), `most` at the most (at least one): the passes run go in `passes`.
  // Several passes run as one run, whose changes are written when it ends; a run given up runs
  // none (the native runs the first itself).
  Pass pass(int64_t at, int64_t most, int64_t& passes);
  // After a pass the native ran itself: it may have changed anything.
  void interpreter_pass() { fresh_ = true; }
  // A form taken over by one made for a body holding the loops (eval/pure_form.cpp): each loop
  // under way that runs it asks for its forms again before its next pass.
  static void form_taken(const struct Form* f);

 private:
  bool forms();
  Shape shape_;
  Cell condition_block_, body_block_;
  // made again after a pass the native ran: it may have changed the blocks
  const struct Form* condition_ = nullptr;
  const struct Form* body_ = nullptr;
  // Sets the fed word (its cell `slot`) for the pass `at` in the run, or does not: at the tail of
  // the block it is fed from, or for a value the native sets itself.
  enum class Fed : uint8_t { set, tail, other };
  Fed fed(Run& r, Cell* slot, int64_t at);
  Cell fed_value(int64_t at) const;
  // How a run of passes went: the passes that ran through, whether one ended the loop, the form
  // that gave the run up, and the fed word's cell once a pass after the first set it.
  struct Outcome {
    int64_t done = 0;
    bool ends = false;
    const struct Form* failed = nullptr;
    Cell* fed_slot = nullptr;
  };
  void ran(Run& r, Cell& out, Outcome& o);
  void more_passes(Run& r, Cell& out, int64_t at, int64_t chunk, Outcome& o);
  int32_t given_up_ = 0;
  int32_t frames_left_ = 0;  // the room a pass has, found when a run begins
  int32_t cells_left_ = 0;
  int64_t chunk_ = 1;  // the passes the next run may take: doubled after each that ends well
  int64_t chunk_cap_ = INT64_MAX;  // the passes a run held before one was given up after them
  Feed feed_ = Feed::none;
  bool fed_plain_ = true;  // whether the last run's word held a value a word stands for
  Cell word_, series_;
  bool fresh_ = true;
  Loop* below_;  // the loops under way, innermost first
  static inline Loop* innermost = nullptr;
};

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
