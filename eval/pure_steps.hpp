// eval/pure_steps.hpp: what the pure road's steps share (eval/pure_run.cpp, and the calls of
// natives in eval/pure_natives.cpp): the checks a node makes once a run, and running a child node.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>

#include "core/cell.hpp"
#include "core/flow.hpp"
#include "core/run_guard.hpp"
#include "eval/pure_form.hpp"
#include "values/words/typeset.hpp"

namespace vyn::interp::pure {

inline bool takes(uint64_t types, const Cell& value) { return in(types, value.type()); }

// The callable's cached argument list when it has `count` leading evaluated arguments.
inline const Cell* entries(const Cell& callable, int32_t count, uint32_t* summary) {
  const Cell* e = evaluated_entries(callable, summary);
  return e && argument_count(*summary) == count ? e : nullptr;
}

// The checks, made once a run for each node that reads a word other than a local.
inline bool checked(const Node& n) { return n.checked == run_number; }

// Whether the word holds what it held when the node was last checked in full; when not, the
// node's full check runs and then notes what it saw.
inline bool seen_again(const Node& n, const Cell& value) {
  if (n.seen_cycles != run_cycles || !same_cell(value, n.seen)) return false;
  n.checked = run_number;
  return true;
}
inline bool saw(const Node& n, const Cell& value) {
  n.seen = value;
  n.seen_cycles = run_cycles;
  n.checked = run_number;
  return true;
}

[[gnu::always_inline]] inline Step step(const Node& n, Run& r, Cell& out) { return n.run(n, r, out); }
// A step whose value goes to a cell of the caller's own (an operand, an argument, a condition): a
// return met there carries its value on in `out`.
[[gnu::always_inline]] inline Step step_into(const Node& n, Run& r, Cell& into, Cell& out) {
  Step s = n.run(n, r, into);
  if (s == Step::returned) [[unlikely]] out = into;
  return s;
}

// An argument or operand: a local or a literal value read in place, any other node stepped.
[[gnu::always_inline]] inline Step operand(const Node& n, Run& r, Cell& into, Cell& out) {
  if (n.kind == Kind::local) {
    into = r.slots[n.index];
    return Step::normal;
  }
  if (n.kind == Kind::constant) {
    into = n.cell;
    return Step::normal;
  }
  return step_into(n, r, into, out);
}

// A block's form (one reduce's blocks take) run for its last value (unset for none), with the
// room its steps and `frames` and `cells` more need: given up when the run has less.
[[gnu::always_inline]] inline Step form_value(const Form& f, Run& r, int32_t frames, int32_t cells, Cell& out) {
  frames += f.frames;
  cells += f.cells;
  if (r.frames_left < frames || r.cells_left < cells) return Step::given_up;
  r.frames_left -= frames;
  r.cells_left -= cells;
  const Node& whole = f.nodes[f.body_index];
  Step s = Step::normal;
  out = make_unset();
  for (int32_t i = 0; i < whole.count && s == Step::normal; ++i) s = step(*whole.kid[i], r, out);
  r.frames_left += frames;
  r.cells_left += cells;
  return s;
}

// C++ work a run hands to the runtime (a native's helper, an allocation), done under the guard:
// false when an error raised, a collection coming due, an exit or the heap refusing inside it
// gives the run up.
template <class Work>
bool under_guard(Work work) {
  bool was_on = run_guard::on;
  run_guard::on = true;
  bool done = true;
  try {
    work();
  } catch (const run_guard::Abort&) {
    done = false;
  } catch (const Exit&) {
    done = false;
  } catch (const std::bad_alloc&) {
    done = false;
  } catch (const std::length_error&) {
    done = false;
  }
  run_guard::on = was_on;
  return done;
}

// The steps of natives called from a run (eval/pure_natives.cpp).
Step native_call(const Node& n, Run& r, Cell& out);
Step maker_call(const Node& n, Run& r, Cell& out);
Step native_path(const Node& n, Run& r, Cell& out);
Step infix_native(const Node& n, Run& r, Cell& out);
// What a run given up leaves to its replay: the blocks it appended to set back to their lengths
// before it, and the prints it made held back, since the replay makes them again.
void undo_run(Run& r);
// A run that ends keeps its changes to series it did not make: their old values are forgotten.
void keep_changes(Run& r);
// The value poked by a set-path into a block or string (selector: the path's integer), as the
// path's step pokes it: a unit of a series the run did not make is noted first, and written back
// if the run is given up. Gives the run up where the interpreter would raise, or on a series with
// an owner to tell or a form in its note.
Step poked(Run& r, const Cell& series, const Cell& selector, const Cell& value, Cell& out);
// reduce of the value on the road: a new block of its expressions' values. With `inner`, a block
// only a C++ body reads (rejoin's), made with no room to spare.
Step reduced(const Cell& block, Run& r, Cell& out, bool inner = false);
// Whether the run may change the block in place: one it made, or one it keeps now (as a native
// whose row says `changes_first` may change it).
bool changeable(Run& r, const Cell& series);
// remove-each's removal of count values at index from such a block, as its native removes them,
// under the guard: false gives the run up.
bool removed(const Cell& series, int32_t index, int32_t count);
// A map's key as foreach gives it out (map::key_out), a fresh copy of text the run's own, made
// under the guard: false gives the run up.
bool key_given(Run& r, const Cell& stored, Cell& out);
// A series a native made in the run, noted as the run's own while there is room to note it.
void note_fresh(Run& r, const Cell& made);
// compose of a block on the road (eval/pure_compose.cpp).
Step compose_(const Node& n, Run& r, Cell& out);
// make object! from a spec on the road, and the fields of the object it makes (eval/pure_make.cpp).
Step make_object(const Node& n, Run& r, Cell& out);
Step new_field(const Node& n, Run& r, Cell& out);
Step set_new_field(const Node& n, Run& r, Cell& out);
// A function with a C++ body called as a native is.
Step body_call(const Node& n, Run& r, Cell& out);
// A new block holding the values, as reduce makes it from the source block (room for the source's
// length, or for the values alone when `inner`); false when a collection came due while it was
// made (the run is given up).
bool made_block(Run& r, const Cell& source, const Cell* values, int32_t count, Cell& out, bool inner);

}  // namespace vyn::interp::pure
