// eval/pure_natives.cpp: natives, actions and routines called from a pure run. Each catalog row
// says what its callable may do (values/callables/effects.hpp); a run calls only what reads its
// arguments and nothing else, or what writes or walks deep only through arguments that refer to
// no series, given such arguments.
#include <cstring>
#include <vector>

#include "core/fault.hpp"
#include "core/print_hooks.hpp"
#include "core/run_guard.hpp"
#include "core/stack.hpp"
#include "eval/call_steps.hpp"
#include "eval/natives/support.hpp"
#include "eval/pure_steps.hpp"
#include "eval/quick_readers.hpp"
#include "eval/routine_call.hpp"
#include "platform/signals.hpp"
#include "values/action_effects.hpp"
#include "values/callables/function.hpp"
#include "values/callables/routine.hpp"
#include "values/objects/context.hpp"
#include "values/objects/object.hpp"
#include "values/maps/map_entries.hpp"
#include "values/registry.hpp"
#include "values/frames.hpp"
#include "values/series/block.hpp"
#include "values/series/blocks/block_actions.hpp"
#include "values/series/series.hpp"
#include "values/words/typeset.hpp"

namespace vyn::interp::pure {

effect::Flags effects_of(const Cell& callable) {
  switch (callable.type()) {
    case Type::native: return natives::effects(native::index(callable));
    case Type::action: return actions::effects(native::index(callable));
    case Type::routine: return routine::effects_of(callable);
    default: return effect::runs_code | effect::reads_frames | effect::writes;
  }
}

void note_fresh(Run& r, const Cell& made) {
  if (r.made < most_fresh) r.fresh[r.made++] = series_node(made);
}

namespace {

// Text and binary: series that hold no values of their own, which a native walking its
// arguments deep walks no deeper.
constexpr uint64_t flat_types = type_bit(Type::string) | type_bit(Type::file) | type_bit(Type::url) |
                                type_bit(Type::tag) | type_bit(Type::email) | type_bit(Type::ref) |
                                type_bit(Type::binary);

// What make is called on from a run (effect::makes): datatypes whose values hold no code, made
// from a spec that refers to no series (a size, a number), or for these, from text too.
constexpr uint64_t made_from_text = flat_types | type_bit(Type::bitset) | type_bit(Type::integer) |
                                    type_bit(Type::float_) | type_bit(Type::percent) | type_bit(Type::char_);
constexpr uint64_t made_from_size = made_from_text | type_bit(Type::block) | type_bit(Type::paren) |
                                    type_bit(Type::hash) | type_bit(Type::map);
bool makes_plainly(const Cell* args) {
  if (!args[0].is(Type::datatype)) return false;
  Type t = datatype_of(args[0]);
  if (in(immediate_types, args[1].type())) return in(made_from_size, t);
  return in(flat_types, args[1].type()) && in(made_from_text, t);
}

// A series or map a native may have made in the run, known by its node.
inline bool may_be_made(Type t) { return in(flat_types, t) || series::is_cell_series(t) || t == Type::map; }


bool made_in(const Run& r, const Cell& value) {
  if (!may_be_made(value.type())) return false;
  NodeId node = series_node(value);
  for (int32_t i = r.made - 1; i >= 0; --i)  // the latest first: most often the one changed
    if (r.fresh[i] == node) return true;
  return false;
}

// A block whose values from its position on are text or refer to no series, or a small map whose
// keys and values are: walked one level. (A larger map is not looked through: a look-up in it
// costs far less than that.)
constexpr int32_t most_map_cells = 64;
// Whether a block holds nothing but values that refer to no series, words, text, and blocks (or
// paths, parens) of such, nested no deeper than a native's room on the road lets a deep copy go: the
// code a function is made from.
bool code_only(const Cell& block, int32_t level = 0) {
  constexpr int32_t most_levels = 8;
  if (level > most_levels) return false;
  int32_t end = block::length_total(block);
  const Cell* c = block::cells(block);
  for (int32_t i = series_head(block) < 0 ? 0 : series_head(block); i < end; ++i) {
    Type t = c[i].type();
    if (in(immediate_types, t) || in(flat_types, t) || in(word_types, t)) continue;
    if (!block::is_any_block(t) || t == Type::hash || !code_only(c[i], level + 1)) return false;
  }
  return true;
}

bool shallow(const Cell& value) {
  if (!value.is(Type::block) && !value.is(Type::map)) return false;
  int32_t end = block::length_total(value);  // a map's cell refers to its block of pairs
  if (value.is(Type::map) && end > most_map_cells) return false;
  const Cell* c = block::cells(value);
  int32_t from = value.is(Type::map) || series_head(value) < 0 ? 0 : series_head(value);
  for (int32_t i = from; i < end; ++i)
    if (!in(immediate_types, c[i].type()) && !in(flat_types, c[i].type())) return false;
  return true;
}

// An argument of a native whose row walks or writes through its arguments: one that refers to no
// series, or for a native that only walks them, text; a series made in the run may be written.
// The arguments a row's flags let through besides: a word (no walk enters its context: a search
// compares it by its spelling, reflect takes it for the field asked), a block a plain copy walks
// one level (a path call's effects never say so), a function handed to a native that changes its
// first argument (data to it, or a comparator it calls back on the road: called_back).
[[gnu::noinline]] bool also_harmless(effect::Flags flags, const Cell& value) {
  if (in(word_types, value.type())) return true;
  if ((flags & effect::deep_refined) && series::is_cell_series(value.type())) return true;
  return (flags & effect::changes_first) && value.is(Type::function);
}

[[gnu::always_inline]] inline bool harmless(effect::Flags flags, const Run& r, const Cell& value) {
  if (in(immediate_types, value.type())) return true;
  if (flags & effect::writes_arguments) return made_in(r, value);
  if (!(flags & effect::deep) || in(flat_types, value.type())) return true;
  return also_harmless(flags, value) || shallow(value);
}

// Whether a function is among the arguments after the first (a sort's comparator).
bool handed_function(const Cell* args, int32_t count) {
  for (int32_t i = 1; i < count; ++i)
    if (args[i].is(Type::function)) return true;
  return false;
}

// Whether the native may be called on these arguments: they are no port (whose actor is code), and
// refer to no series, or to text, when its row's flags need that; a native changing its first
// argument changes one made in the run (or a plain block, set back if the run is given up). While
// the run holds words it set, a word argument may have its value read from its context, which has
// not been written yet.
// With Kept, a first argument the native changes is a series made in the run or whose old units
// the run has kept.
template <bool Kept = false>
[[gnu::always_inline]] inline bool callable_on(const Node& n, const Run& r, const Cell* args, int32_t count) {
  if (count > 0 && args[0].is(Type::port)) return false;
  effect::Flags flags = n.effects;
  int32_t from = 0;
  if ((flags & effect::changes_first) && count > 0 && !in(immediate_types, args[0].type())) {
    if (!Kept && !made_in(r, args[0])) return false;
    // a series sorted by a comparator is walked by it alone, on the road (called_back)
    from = flags & effect::walks_first && !handed_function(args, count) ? 0 : 1;
  }
  // a block or map searched, whatever it holds (an object's fields may wait in the run's log)
  if ((flags & effect::compares_first) && count > 0 && (series::is_cell_series(args[0].type()) || args[0].is(Type::map)))
    from = 1;
  if (flags & effect::through_arguments)
    for (int32_t i = from; i < count; ++i)
      if (!harmless(flags, r, args[i])) return false;
  if (r.writes > 0)
    for (int32_t i = 0; i < count; ++i)
      if (in(word_types, args[i].type())) return false;
  return true;
}

// A series the native answers that none of its arguments refers to is one it made, when all it
// was handed is text or refers to no series (a native that reads only those reaches no other).
[[gnu::always_inline]] inline void note_made(const Node& n, Run& r, const Cell* args, int32_t count, const Cell& out) {
  if (!may_be_made(out.type())) return;
  NodeId node = series_node(out);
  if (n.effects & effect::answers_new) {  // a new one whatever it was handed
    bool handed = count > 0 && !in(immediate_types, args[0].type()) && series_node(args[0]) == node;
    if (!handed && r.made < most_fresh) r.fresh[r.made++] = node;
    return;
  }
  // most often the series it was handed first (a change's answer)
  if (count > 0 && !in(immediate_types, args[0].type()) && series_node(args[0]) == node) return;
  if (!(n.effects & (effect::deep | effect::port_writes | effect::changes_first)) || r.made == most_fresh) return;
  for (int32_t i = 0; i < count; ++i) {
    if (!in(immediate_types, args[i].type()) && !in(flat_types, args[i].type())) return;
    if (!in(immediate_types, args[i].type()) && series_node(args[i]) == node) return;
  }
  r.fresh[r.made++] = node;
}

// Leaves: -1 when an argument is stepped, else every argument is read in place, a local where
// its bit is set and a literal value where it is clear.
// Checked: the arguments are checked against the types the native takes before the answer is
// asked; else only once it declines (the native takes every type it answers for).
template <int Count, quick::Answer A, int Leaves, bool Checked>
Step quick_call(const Node& n, Run& r, Cell& out);

Step predicate_call(const Node& n, Run& r, Cell& out);
Step typeset_predicate_call(const Node& n, Run& r, Cell& out);

// Which arguments of the node are locals (by bit) when each is a local or a literal value, read
// in place; else -1.
int leaf_arguments(const Node& n) {
  int locals = 0;
  for (int32_t i = 0; i < n.count; ++i) {
    if (n.kid[i]->kind == Kind::local) locals |= 1 << i;
    else if (n.kid[i]->kind != Kind::constant) return -1;
  }
  return locals;
}

// The routine of a native's node: one made for its answer, when it has one worked in place, and
// for arguments all read in place or not.
template <int Count, quick::Answer A, bool Checked>
Handler quick_routine(const Node& n) {
  switch (leaf_arguments(n)) {
    case 0: return quick_call<Count, A, 0, Checked>;
    case 1: return quick_call<Count, A, 1, Checked>;
    case 2: return quick_call<Count, A, 2, Checked>;
    case 3: return quick_call<Count, A, 3, Checked>;
    default: return quick_call<Count, A, -1, Checked>;
  }
}
template <int Count, quick::Answer A>
Handler quick_routine(const Node& n, Quick q) {
  if (n.count != Count) return native_call;
  for (int32_t i = 0; i < Count; ++i)
    if (answered_types(q, i) & ~n.types[i]) return quick_routine<Count, A, true>(n);
  return quick_routine<Count, A, false>(n);
}

Handler native_routine(const Node& n, Quick q) {
  switch (q) {
    case Quick::none: return n.effects & effect::makes_function ? maker_call : native_call;
    case Quick::length: return quick_routine<1, quick::length>(n, q);
    case Quick::pick: return quick_routine<2, quick::pick>(n, q);
    case Quick::head: return quick_routine<1, quick::position<Action::head_q, series::head_answer>>(n, q);
    case Quick::tail: return quick_routine<1, quick::position<Action::tail_q, series::tail_answer>>(n, q);
    case Quick::index: return quick_routine<1, quick::position<Action::index_q, series::index_answer>>(n, q);
    case Quick::even: return quick_routine<1, quick::parity<true>>(n, q);
    case Quick::odd: return quick_routine<1, quick::parity<false>>(n, q);
    case Quick::to: return quick_routine<2, quick::to>(n, q);
    case Quick::not_: return quick_routine<1, quick::not_>(n, q);
    case Quick::type_of: return quick_routine<1, quick::type_of>(n, q);
    case Quick::type_is: return n.count == 1 ? predicate_call : native_call;
    case Quick::in_typeset: return n.count == 1 ? typeset_predicate_call : native_call;
  }
  return native_call;
}

// The C++ entry the node calls the native or action through (a routine has none).
// The types a native's argument takes from a run: the plain ones, and a function for a native
// that changes its first argument (data to it, or a comparator it calls back: called_back).
uint64_t native_types(uint64_t taken, effect::Flags flags) {
  uint64_t functions = flags & effect::changes_first ? type_bit(Type::function) : 0;
  return taken & (plain_types | functions);
}

void entries_noted(const Node& n, const Cell& callable) {
  n.native_entry = callable.is(Type::native) ? natives::entry(native::index(callable)) : nullptr;
  n.action_entry = callable.is(Type::action) ? actions::front_end(native::index(callable)) : nullptr;
}

bool check_native(const Node& n) {
  const Cell* v = resolved_value(n.cell);
  if (!v || !(v->is(Type::native) || v->is(Type::action) || v->is(Type::routine))) return false;
  if (seen_again(n, *v)) return true;
  uint32_t summary;
  const Cell* e = entries(*v, n.count, &summary);
  n.effects = effects_of(*v);
  if (!e || (effect::beyond_arguments(n.effects) && !(n.effects & effect::appends))) return false;
  entries_noted(n, *v);
  for (int32_t i = 0; i < n.count; ++i) n.types[i] = native_types(typeset::low_types(e[i]), n.effects);
  Quick q = quick_of(*v);
  if (q == Quick::type_is) n.field_index = static_cast<int32_t>(tested_type(*v));
  // the cell the typeset's word holds its value in: no context's values move while a run goes on
  if (q == Quick::in_typeset) n.slot = context::value_cell_of(context::global(), tested_typeset(*v));
  n.run = native_routine(n, q);
  return saw(n, *v);
}

// The quotient of two numbers as divide gives it, worked in place; false for other operands, a
// zero or overflowing integer divisor (which the native raises on).
bool divided(const Cell& x, const Cell& y, Cell& out) {
  if (x.is(Type::integer) && y.is(Type::integer)) return integer_op(Fast::divide, x.int_value(), y.int_value(), &out);
  bool numbers = (x.is(Type::integer) || x.is(Type::float_)) && (y.is(Type::integer) || y.is(Type::float_));
  return numbers && float_op(Fast::divide, number_of(x), number_of(y), &out);
}

// A call's arguments, each made and checked against the types it takes as the call checks it,
// before the next is made.
[[gnu::always_inline]] inline Step arguments_made(const Node& n, Run& r, Cell* args, Cell& out) {
  for (int32_t i = 0; i < n.count; ++i) {
    Step s = step_into(*n.kid[i], r, args[i], out);
    if (s != Step::normal) return s;
    if (!takes(n.types[i], args[i])) return Step::given_up;
  }
  return Step::normal;
}

// Where the stack's tops are before a callee's frame is pushed above them.
struct StackMark {
  Cell* top = stack::top();
  Cell* arguments = stack::arguments();
  stack::CallFrame* frames = stack::frames_top();
  void cut() const {
    stack::set_ctop(frames);
    stack::set_arguments(arguments);
    stack::set_top(top);
  }
};

// The steps of a callee, run under the guard: an error raised, a collection due, an exit or the
// heap refusing inside them gives the run up. The answer its result slot holds, which a run
// keeps only when it is a value a word stands for; whatever it pushed goes at once.
// With Functions, the answer may be a function too (a native making one: makes_function).
template <bool Functions = false, class Steps>
[[gnu::always_inline]] inline Step guarded(const StackMark& mark, Cell& out, Steps steps) {
  bool was_on = run_guard::on;
  run_guard::on = true;
  Flow f;
  try {
    f = steps();
  } catch (const run_guard::Abort&) {
    f = Flow::break_;
  } catch (const Exit&) {  // left to the interpreter's call, as are the next two, which raise
    f = Flow::break_;       // internal/no-memory there
  } catch (const std::bad_alloc&) {
    f = Flow::break_;
  } catch (const std::length_error&) {
    f = Flow::break_;
  }
  run_guard::on = was_on;
  if (f == Flow::normal) copy_fresh(out, *stack::arguments());
  mark.cut();
  // unset (print's answer) is a value a run may hold, as a loop's: what takes it checks for it
  constexpr uint64_t answers = plain_types | type_bit(Type::unset) | (Functions ? type_bit(Type::function) : 0);
  return f == Flow::normal && in(answers, out.type()) ? Step::normal : Step::given_up;
}

// The call's table of refinements for a path to a native: each used one's first argument, as the
// interpreter's call places them after the leading arguments in the path's order.
const int32_t* refinements_used(const Node& n, int32_t* table) {
  std::fill(table, table + max_refinements, -1);
  int32_t at = n.fixed;
  for (int32_t k = 0; k < n.refinements; ++k) {
    table[n.refinement_slots[k]] = at;
    at += n.refinement_counts[k];
  }
  return table;
}

// A native, action or routine run on the arguments where the interpreter's call puts them, the
// first in the result slot at the stack's top, but with no frame under them: nothing the road
// calls reads one (no row it takes reads frames), and an error raised or a collection coming due
// gives the run up before anything could look. The run's room counts the frame's cells, so they
// fit. A native or action runs through its entry, a routine through its call, which converts its
// arguments and may push a frame of its own.
template <bool Functions = false>
[[gnu::always_inline]] inline Step entry_steps(const Node& n, const Cell& callee, const Cell* args, int32_t count,
                                                Cell& out, const int32_t* refs) {
  StackMark mark;  // a routine's frame, or one a native left when it raised, goes too
  Cell* top = mark.top;
  if (!stack::has_room(count + 1)) [[unlikely]] return Step::given_up;
  for (int32_t i = 0; i < count; ++i) top[i] = args[i];
  stack::set_arguments(top);
  stack::set_top(top + count);
  return guarded<Functions>(mark, out, [&] {
    if (n.native_entry) return n.native_entry(Call{top, refs, false});
    if (n.action_entry) {
      n.action_entry(Call{top, refs, false});
      return Flow::normal;
    }
    return exec_routine(callee, n.cell);
  });
}
[[gnu::noinline]] Step entry_call(const Node& n, const Cell& callee, const Cell* args, int32_t count, Cell& out) {
  return entry_steps(n, callee, args, count, out, refinements_off.data());
}
// A native making a function (makes_function), whose answer is one.
[[gnu::noinline]] Step maker_entry_call(const Node& n, const Cell* args, Cell& out) {
  return entry_steps<true>(n, n.seen, args, n.count, out, refinements_off.data());
}
// With refinements used (a path to a native).
[[gnu::noinline]] Step refined_entry_call(const Node& n, const Cell& callee, const Cell* args, int32_t count,
                                          Cell& out, const int32_t* refs) {
  return entry_steps(n, callee, args, count, out, refs);
}
// The node's callee on its arguments, with the table of refinements when Refined.
template <bool Refined>
[[gnu::always_inline]] inline Step called_entry(const Node& n, const Cell* args, Cell& out, const int32_t* refs) {
  if (Refined) return refined_entry_call(n, n.seen, args, n.count, out, refs);
  return entry_call(n, n.seen, args, n.count, out);
}

}  // namespace

namespace {

// The blocks and strings runs changed in place that they did not make, but by appends and pokes
// (pure_natives.cpp's other logs): each one's units as they were before the run's first such
// change, with its unit, head and tail. One run is under way at a time, and its own are its last
// `Run::copies`. A series larger than the bound stays with the interpreter.
struct Copied {
  NodeId node;
  uint32_t unit;
  uint32_t head;
  uint32_t tail;
  size_t at;  // where its bytes start in copied_bytes
};
std::vector<Copied> copy_log;
std::vector<uint8_t> copied_bytes;
constexpr uint32_t most_copied = 4096;

// The units poked into series runs did not make, the latest last, with the values they held.
struct Poked {
  Cell series;
  int32_t index;
  Cell old;
};
std::vector<Poked> poke_log;
constexpr size_t most_poked = size_t{1} << 18;
// A log grown past this is let go once empty: a loop poking a large block holds its log only
// while it runs.
constexpr size_t kept_poke_room = size_t{1} << 14;
void trim_poke_log() {
  if (poke_log.empty() && poke_log.capacity() > kept_poke_room) std::vector<Poked>().swap(poke_log);
}

// Whether the run keeps the old units of the block or string, which it did not make, before a
// native changes it: kept already, or kept now. A series with an owner to tell or a form in its
// note (which a write drops) is not; nor one the run poked into, nor a string it appended to (which
// may have widened since), whose old units the series no longer holds. A block appended to is
// kept up to the length noted before the appends.
[[gnu::noinline]] bool kept(Run& r, const Cell& series) {
  if (!series.is(Type::block) && !series.is(Type::string)) return false;
  NodeId node = series_node(series);
  SeriesBuffer* b = buffer_of(node);
  if (b->code_note != 0 || (b->flags & SeriesBuffer::owned)) return false;
  for (size_t i = copy_log.size() - static_cast<size_t>(r.copies); i < copy_log.size(); ++i)
    if (copy_log[i].node == node) return true;
  for (size_t i = poke_log.size() - static_cast<size_t>(r.pokes); i < poke_log.size(); ++i)
    if (series_node(poke_log[i].series) == node) return false;
  uint32_t tail = b->tail;
  for (int32_t i = 0; i < r.appends; ++i) {
    if (r.appended[i].node != node) continue;
    if (series.is(Type::string)) return false;
    tail = r.appended[i].tail;
  }
  if (tail > most_copied) return false;
  size_t at = copied_bytes.size();
  copied_bytes.insert(copied_bytes.end(), b->data(), b->data() + tail);
  copy_log.push_back(Copied{node, b->unit(), b->head, tail, at});
  ++r.copies;
  return true;
}

// A series kept, as it was: its unit (a change may have widened a string), bounds and units. A
// buffer only grows while a run goes on, so its room holds them.
void put_back(const Copied& c) {
  SeriesBuffer* b = buffer_of(c.node);
  if (b->size < c.tail) fault::report(101, "a series changed in a run lost room", __builtin_return_address(0));
  b->flags = (b->flags & ~SeriesBuffer::unit_mask) | c.unit;
  b->head = c.head;
  b->tail = c.tail;
  if (c.tail > 0) std::memcpy(b->data(), copied_bytes.data() + c.at, c.tail);  // none kept of an empty one
}

// A series a plain append may add to and a run given up set back by its length: a block, or a
// string given a value that is text or refers to no series (which the append forms, one level).
[[gnu::always_inline]] inline bool appendable(const Node& n, const Cell* args) {
  if (args[0].is(Type::block)) return true;
  return args[0].is(Type::string) && n.count == 2 &&
         (in(immediate_types, args[1].type()) || in(flat_types, args[1].type()));
}

// A string the append widened for a wider character: its lengths to set back are counted in
// units of the new width.
[[gnu::noinline]] void widened(Run& r, NodeId node, uint32_t was) {
  uint32_t now = buffer_of(node)->unit();
  if (now == was) return;
  for (int32_t i = 0; i < r.appends; ++i)
    if (r.appended[i].node == node) r.appended[i].tail = r.appended[i].tail / (was ? was : 1) * (now ? now : 1);
}

// append of one value to a plain block with room at its tail: written in place, as append writes
// it (block::append_in_place), without the action's call; the answer the series at its head.
[[gnu::always_inline]] inline bool appended_in_place(const Node& n, const Cell* args, Cell& out) {
  if (!args[0].is(Type::block) || n.count != 2 || !n.seen.is(Type::action) ||
      native::index(n.seen) != static_cast<int>(Action::append) ||
      registry::entry<Action::append>(Type::block) != &block::append || !block::append_in_place(args[0], args[1]))
    return false;
  out = args[0];
  set_series_head(out, 0);
  return true;
}

// An append to a series the run did not make: only to one with no owner to tell and no form kept
// in its note, which a write drops; its length noted first, so that a run given up, here or later,
// sets it back. With Fresh, to one the run made, which a run given up leaves as garbage: nothing
// to note.
// Refined: a path to a native with refinements used, whose table is refs.
template <bool Refined, bool Fresh = false>
[[gnu::always_inline]] inline Step appended_call(const Node& n, Run& r, const Cell* args, Cell& out,
                                                 const int32_t* refs) {
  NodeId node = series_node(args[0]);
  SeriesBuffer* b = buffer_of(node);
  if (b->code_note != 0 || (b->flags & SeriesBuffer::owned) || signals::pending()) return Step::given_up;
  if (r.writes > 0)
    for (int32_t i = 0; i < n.count; ++i)
      if (in(word_types, args[i].type())) return Step::given_up;
  if constexpr (Fresh) {
    if (!Refined && appended_in_place(n, args, out)) return Step::normal;
    return called_entry<Refined>(n, args, out, refs);
  }
  // its length before the run's first append to it is the one to set back
  bool noted = false;
  for (int32_t i = 0; i < r.appends; ++i) noted |= r.appended[i].node == node;
  if (!noted) {
    if (r.appends == most_appends) return Step::given_up;
    r.appended[r.appends++] = Appended{node, b->tail};
  }
  if (!args[0].is(Type::string)) {
    if (!Refined && appended_in_place(n, args, out)) return Step::normal;
    return called_entry<Refined>(n, args, out, refs);
  }
  uint32_t unit = b->unit();
  Step s = called_entry<Refined>(n, args, out, refs);
  widened(r, node, unit);
  return s;
}

// An append to a series the run made, out of its caller's line.
template <bool Refined>
[[gnu::noinline]] Step fresh_append(const Node& n, Run& r, const Cell* args, Cell& out, const int32_t* refs) {
  return appended_call<Refined, true>(n, r, args, out, refs);
}

template <bool Refined>
Step kept_call(const Node& n, Run& r, const Cell* args, Cell& out, const int32_t* refs);

// A call its arguments do not allow as they stand: a change to a series the run did not make,
// which keeps the series first, or none.
template <bool Refined>
[[gnu::noinline]] Step refused_call(const Node& n, Run& r, const Cell* args, Cell& out, const int32_t* refs) {
  if (!(n.effects & effect::changes_first) || n.count == 0 || in(immediate_types, args[0].type()) ||
      made_in(r, args[0]) || signals::pending())
    return Step::given_up;
  return kept_call<Refined>(n, r, args, out, refs);
}

// The native called on arguments its row's flags allow, noting a series it made as the run's.
template <bool Refined>
[[gnu::always_inline]] inline Step allowed_call(const Node& n, Run& r, const Cell* args, Cell& out,
                                                const int32_t* refs) {
  if (!callable_on(n, r, args, n.count) || signals::pending()) [[unlikely]]
    return refused_call<Refined>(n, r, args, out, refs);
  Step s = called_entry<Refined>(n, args, out, refs);
  if (s == Step::normal) note_made(n, r, args, n.count, out);
  return s;
}

// A print of text or of a value that refers to no series (print's answer is unset, and makes
// nothing): the prints made before the run's first are noted, for a replay to hold back.
template <bool Refined>
Step printed(const Node& n, Run& r, const Cell* args, Cell& out, const int32_t* refs) {
  if (!callable_on(n, r, args, n.count) || signals::pending()) return Step::given_up;
  if (r.prints == Run::no_prints) r.prints = output::prints_made();
  return called_entry<Refined>(n, args, out, refs);
}

// The text a block of values forms to, as print forms the block it reduced, made under the guard:
// false when an error or a collection coming due gives the run up.
bool formed(Run& r, const Cell& values, Cell& out) {
  if (!stack::has_room(4)) return false;
  Cell* top = stack::top();
  bool made = under_guard([&] { out = *natives::print_text(values); });
  stack::set_top(top);
  if (made) note_fresh(r, out);
  return made;
}

// A block handed to a native that outputs it (print): reduced on the road as the native would
// reduce it, within its frame and cells, then formed and output as the text it makes. Only a block
// of values that are text or refer to no series is formed so, one level deep.
template <bool Refined>
[[gnu::noinline]] Step output_of_block(const Node& n, Run& r, const Cell* args, Cell& out, const int32_t* refs) {
  constexpr int32_t frame = 1, cells = 4;  // the native's frame, its argument and buffer
  r.frames_left -= frame;
  r.cells_left -= cells;
  Cell values;
  Step s = reduced(args[0], r, values, true);
  r.frames_left += frame;
  r.cells_left += cells;
  Cell text;
  if (s != Step::normal || !shallow(values) || !formed(r, values, text)) return Step::given_up;
  return printed<Refined>(n, r, &text, out, refs);
}

// A native whose row says it outputs (print) or makes values of a datatype (make).
template <bool Refined>
[[gnu::noinline]] Step output_or_make(const Node& n, Run& r, const Cell* args, Cell& out, const int32_t* refs) {
  if (n.effects & effect::outputs) {
    if (n.count > 0 && args[0].is(Type::block))
      return n.count == 1 ? output_of_block<Refined>(n, r, args, out, refs) : Step::given_up;
    return printed<Refined>(n, r, args, out, refs);
  }
  if (!makes_plainly(args)) return Step::given_up;
  return allowed_call<Refined>(n, r, args, out, refs);
}

// A change to a block or string the run did not make (remove, insert, clear...): its units kept
// first, unless the run keeps them already, to be written back when the run is given up.
template <bool Refined>
[[gnu::noinline]] Step kept_call(const Node& n, Run& r, const Cell* args, Cell& out, const int32_t* refs) {
  if (!callable_on<true>(n, r, args, n.count) || signals::pending() || !kept(r, args[0])) return Step::given_up;
  Step s = called_entry<Refined>(n, args, out, refs);
  if (s == Step::normal) note_made(n, r, args, n.count, out);
  return s;
}

// A native whose row says it may walk, make or change what its arguments refer to.
template <bool Refined>
[[gnu::noinline]] Step changing_call(const Node& n, Run& r, const Cell* args, Cell& out, const int32_t* refs) {
  if ((n.effects & effect::appends) && appendable(n, args))
    return made_in(r, args[0]) ? fresh_append<Refined>(n, r, args, out, refs)
                               : appended_call<Refined>(n, r, args, out, refs);
  if (n.effects & (effect::outputs | effect::makes)) [[unlikely]]
    return output_or_make<Refined>(n, r, args, out, refs);
  return allowed_call<Refined>(n, r, args, out, refs);
}

}  // namespace

namespace {

// The native called on its arguments, made.
template <bool Refined = false>
[[gnu::always_inline]] inline Step native_called(const Node& n, Run& r, const Cell* args, Cell& out,
                                                 const int32_t* refs = nullptr) {
  if (n.effects != effect::none) {
    if ((n.effects & effect::appends) && r.made == 0 && appendable(n, args))
      return appended_call<Refined>(n, r, args, out, refs);
    return changing_call<Refined>(n, r, args, out, refs);
  }
  // one that only reads its arguments: no port, nor a word the run may have set
  if ((n.count > 0 && args[0].is(Type::port)) || signals::pending()) return Step::given_up;
  if (r.writes > 0)
    for (int32_t i = 0; i < n.count; ++i)
      if (in(word_types, args[i].type())) return Step::given_up;
  return called_entry<Refined>(n, args, out, refs);
}

}  // namespace

Step native_call(const Node& n, Run& r, Cell& out) {
  if (!checked(n)) {
    if (!check_native(n)) return Step::given_up;
    if (n.run == maker_call) return maker_call(n, r, out);  // the routine the check chose
  }
  Cell args[most_arguments];
  if (Step s = arguments_made(n, r, args, out); s != Step::normal) return s;
  return native_called(n, r, args, out);
}

// func and its kin (makes_function): on a body of code their deep copy may walk, the new function.
Step maker_call(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_native(n)) return Step::given_up;
  Cell args[most_arguments];
  if (Step s = arguments_made(n, r, args, out); s != Step::normal) return s;
  for (int32_t i = 0; i < n.count; ++i)
    if (!in(immediate_types, args[i].type()) && !(args[i].is(Type::block) && code_only(args[i]))) return Step::given_up;
  if (signals::pending()) return Step::given_up;
  return maker_entry_call(n, args, out);
}

// The path's native: the one the compile saw, its refinements in the same places; the row's
// `appends` is for plain calls only.
bool check_native_path(const Node& n) {
  const Cell* v = resolved_value(block::cells(n.cell)[0]);
  if (!v || !(v->is(Type::native) || v->is(Type::action))) return false;
  if (seen_again(n, *v)) return true;
  NativeRefinements refs;
  if (!native_refinements(*v, n.cell, refs) || refs.count != n.count || refs.fixed != n.fixed ||
      refs.used != n.refinements)
    return false;
  for (int32_t k = 0; k < refs.used; ++k)
    if (refs.places[k] != n.refinement_slots[k] || refs.counts[k] != n.refinement_counts[k]) return false;
  n.effects = effects_of(*v) & ~(effect::appends | effect::deep_refined);
  if (effect::beyond_arguments(n.effects)) return false;
  entries_noted(n, *v);
  for (int32_t i = 0; i < n.count; ++i) n.types[i] = native_types(refs.types[i], n.effects);
  return saw(n, *v);
}

Step native_path(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_native_path(n)) return Step::given_up;
  Cell args[most_arguments];
  if (Step s = arguments_made(n, r, args, out); s != Step::normal) return s;
  int32_t table[max_refinements];
  return native_called<true>(n, r, args, out, refinements_used(n, table));
}

bool native_refinements(const Cell& callable, const Cell& path, NativeRefinements& out) {
  uint32_t summary;
  const Cell* e = evaluated_entries(callable, &summary);
  int32_t len = block::length_total(path);
  if (!e || len - 1 > most_refinements) return false;
  int32_t entries = block::length_total(callable::extra_cells(callable)[callable::arg_list_cell]);
  out.fixed = out.count = argument_count(summary);
  if (out.fixed > most_arguments) return false;
  for (int32_t i = 0; i < out.fixed; ++i) out.types[i] = typeset::low_types(e[i]);
  NodeId ctx = native::context_of(callable);
  for (int32_t k = 1; k < len; ++k) {
    const Cell& element = block::cells(path)[k];
    if (!element.is(Type::word)) return false;
    int32_t index = context::find_word(ctx, word::symbol(element), true);
    if (index < 0 || index >= entries || !e[index].is(Type::refinement)) return false;
    int32_t place = callable::ordinal(e[index]) - 1;
    if (place < 0 || place >= max_refinements) return false;
    for (int32_t j = 0; j < out.used; ++j)
      if (out.places[j] == place) return false;  // the interpreter's error
    int32_t taken = 0;
    for (int32_t i = index + 1; i < entries && e[i].is(Type::typeset); ++i, ++taken) {
      if (args::kind_of(e[i]) != args::evaluated || out.count == most_arguments) return false;
      out.types[out.count++] = typeset::low_types(e[i]);
    }
    out.places[out.used] = static_cast<uint8_t>(place);
    out.counts[out.used++] = static_cast<uint8_t>(taken);
  }
  return true;
}

bool names_only(const Cell& native, const Cell& path, int refinement) {
  NativeRefinements refs;
  return native_refinements(native, path, refs) && refs.count == refs.fixed && refs.used == 1 &&
         refs.places[0] == refinement;
}

namespace {

// A call whose quick answer declined: the native's own.
[[gnu::noinline]] Step quick_declined(const Node& n, Run& r, const Cell* args, Cell& out) {
  return native_called(n, r, args, out);
}

// The first meeting of a quick answer's node in a run: its checks, then the routine they leave.
[[gnu::noinline]] Step quick_checked(const Node& n, Run& r, Cell& out) {
  if (!check_native(n)) return Step::given_up;
  return n.run(n, r, out);
}

// A declined answer on arguments read in place: each copied and checked, then the native's call.
template <int Count, int Leaves>
[[gnu::noinline]] Step leaves_declined(const Node& n, Run& r, Cell& out) {
  Cell args[Count];
  for (int32_t i = 0; i < Count; ++i) {
    const Node& k = *n.kid[i];
    args[i] = (Leaves >> i) & 1 ? r.slots[k.index] : k.cell;
    if (!takes(n.types[i], args[i])) return Step::given_up;
  }
  return quick_declined(n, r, args, out);
}

// A declined answer on the one argument made in `out`: checked, then the native's call.
[[gnu::noinline]] Step argument_declined(const Node& n, Run& r, Cell& out) {
  Cell argument = out;
  if (!takes(n.types[0], argument)) return Step::given_up;
  return quick_declined(n, r, &argument, out);
}

// A datatype predicate's call (none?, block?...): whether its argument is of the type the node
// notes, as the routine's body answers, which only reads that type.
Step predicate_call(const Node& n, Run& r, Cell& out) {
  if (!checked(n)) [[unlikely]] return quick_checked(n, r, out);
  Cell value;
  if (Step s = operand(*n.kid[0], r, value, out); s != Step::normal) return s;
  if (!takes(n.types[0], value) || signals::pending()) return Step::given_up;
  out = make_logic(value.type() == static_cast<Type>(n.field_index));
  return Step::normal;
}

// A typeset predicate's call (number?, series?...): whether its argument's type is in the typeset
// the global word the node notes holds (n.slot), as the routine's body reads it at each call. While
// the run holds words it set, or when the word holds no typeset (the body raises), the routine is
// called.
Step typeset_predicate_call(const Node& n, Run& r, Cell& out) {
  if (!checked(n)) [[unlikely]] return quick_checked(n, r, out);
  Cell value;
  if (Step s = operand(*n.kid[0], r, value, out); s != Step::normal) return s;
  if (!takes(n.types[0], value)) return Step::given_up;
  if (r.writes > 0 || !n.slot || !n.slot->is(Type::typeset)) [[unlikely]] return quick_declined(n, r, &value, out);
  if (signals::pending()) return Step::given_up;
  out = make_logic(typeset::has(*n.slot, value.type()));
  return Step::normal;
}

// A native with an answer worked in place: its arguments, then the answer, or the native's call
// when the answer declines. The port and word checks of that call are not needed here: no quick
// answer takes a port, and none reads a word's value. With Leaves, every argument is a local or a
// literal value, read in place: nothing is stepped, nor copied when the answer answers.
template <int Count, quick::Answer A, int Leaves, bool Checked>
Step quick_call(const Node& n, Run& r, Cell& out) {
  if (!checked(n)) [[unlikely]] return quick_checked(n, r, out);  // then this routine, or another native's
  if constexpr (Leaves >= 0 && !Checked) {
    auto leaf = [&](int32_t i) -> const Cell& {
      const Node& k = *n.kid[i];
      return (Leaves >> i) & 1 ? r.slots[k.index] : k.cell;
    };
    if (signals::pending()) [[unlikely]] return Step::given_up;
    if (A(leaf(0), leaf(Count - 1), out)) [[likely]] return Step::normal;
    return leaves_declined<Count, Leaves>(n, r, out);
  } else if constexpr (Count == 1 && Leaves < 0) {
    // the argument made in `out`, which the step owns until it returns; an answer reads its
    // arguments before it writes, and writes nothing when it declines
    Step s = step(*n.kid[0], r, out);
    if (s != Step::normal) return s;
    if (Checked && !takes(n.types[0], out)) return Step::given_up;
    if (signals::pending()) [[unlikely]] return Step::given_up;
    if (A(out, out, out)) [[likely]] return Step::normal;
    return argument_declined(n, r, out);
  } else {
    Cell args[Count];
    for (int32_t i = 0; i < Count; ++i) {
      const Node& k = *n.kid[i];
      if constexpr (Leaves >= 0) {
        args[i] = (Leaves >> i) & 1 ? r.slots[k.index] : k.cell;
      } else {
        // with one argument, it is the one stepped
        Step s = Count == 1 ? step_into(k, r, args[i], out) : operand(k, r, args[i], out);
        if (s != Step::normal) return s;
      }
      if (Checked && !takes(n.types[i], args[i])) return Step::given_up;
    }
    if (signals::pending()) [[unlikely]] return Step::given_up;
    if (A(args[0], args[Count - 1], out)) [[likely]] return Step::normal;
    if constexpr (!Checked)
      for (int32_t i = 0; i < Count; ++i)
        if (!takes(n.types[i], args[i])) return Step::given_up;
    return quick_declined(n, r, args, out);
  }
}

}  // namespace

bool changeable(Run& r, const Cell& series) {
  return series.is(Type::block) && (made_in(r, series) || kept(r, series));
}

bool removed(const Cell& series, int32_t index, int32_t count) {
  return under_guard([&] { natives::remove_at(series, index, count); });
}

bool key_given(Run& r, const Cell& stored, Cell& out) {
  out = map::key_out(stored, true);
  if (!map::copied_key(out.type())) return true;
  bool made = under_guard([&] { series::copy_in_place(&out, true); });  // the script may add to it
  if (made) note_fresh(r, out);
  return made;
}

bool made_block(Run& r, const Cell& source, const Cell* values, int32_t count, Cell& out, bool inner) {
  bool made = under_guard([&] {
    int32_t capacity = inner ? count : std::max(block::vs_length(source), count);
    block::make_at(&out, capacity);
    SeriesBuffer* b = block::buffer(out);
    Cell* cells = reinterpret_cast<Cell*>(b->head_ptr());
    for (int32_t i = 0; i < count; ++i) {
      cells[i] = values[i];
      cells[i].set_new_line(false);
    }
    b->tail = b->head + static_cast<uint32_t>(count) * sizeof(Cell);
  });
  if (made) note_fresh(r, out);
  return made;
}

namespace {

bool check_body_call(const Node& n) {
  const Cell* v = resolved_value(n.cell);
  if (!v || !v->is(Type::function)) return false;
  if (seen_again(n, *v)) return true;
  int32_t entry = function::entry_of(*v);
  Layout layout;
  if (!entry || !layout_of(*v, layout) || layout.arguments != n.count) return false;
  function::BodyTraits traits = function::traits_of(entry);
  if (effect::beyond_arguments(traits.effects)) return false;
  n.effects = traits.effects;
  n.body = traits.after_reduce ? traits.after_reduce : function::compiled_body(entry);
  n.fast = traits.after_reduce ? Fast::add : Fast::none;  // the mark of a body that reduces first
  n.locals = layout.slots - layout.arguments;
  n.falses = layout.falses;
  for (int32_t i = 0; i < n.count; ++i) n.types[i] = types_taken(layout.entries[i]);
  return saw(n, *v);
}

// The function's frame, its arguments and locals pushed where the stack's top is, as the plain call
// pushes them, and its C++ body run under the guard as a native's is; the frame goes at once, and
// the context's values are the interpreter's again.
[[gnu::noinline]] Step invoke_body(const Node& n, const Cell* args, Cell& out) {
  StackMark mark;
  NodeId ctx = function::context_of(n.seen);
  uint32_t values = context::values_word(ctx);
  stack::push(n.seen);
  stack::mark_interp_func(&n.cell, ctx);
  for (int32_t i = 0; i < n.count; ++i) stack::push(args[i]);
  for (int32_t i = 0; i < n.locals; ++i) *stack::push_cell() = local_start(n.falses, i);
  Step s = guarded(mark, out, [&] {
    // as the function's call runs its C++ body
    Cell* frame_args = stack::arguments();
    stack::set_context_values(ctx, stack::index_of(frame_args) + 1);
    stack::set_frame_flag(true);
    return compiled_call(n.body, frame_args, 0);
  });
  context::set_values_word(ctx, values);
  return s;
}

}  // namespace

Step body_call(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_body_call(n)) return Step::given_up;
  Cell args[most_arguments];
  if (Step s = arguments_made(n, r, args, out); s != Step::normal) return s;
  if (n.fast != Fast::none) {
    // reduced here first, and the body's steps after its own reduce handed the block made
    if (n.count < 1) return Step::given_up;
    Cell block;
    Step s = reduced(args[0], r, block, true);
    if (s != Step::normal) return s;
    args[0] = block;
  }
  if (!callable_on(n, r, args, n.count) || signals::pending()) return Step::given_up;
  Step s = invoke_body(n, args, out);
  if (s == Step::normal) note_made(n, r, args, n.count, out);
  return s;
}

Step poked(Run& r, const Cell& series, const Cell& selector, const Cell& value, Cell& out) {
  if (!selector.is(Type::integer) || value.is(Type::unset)) return Step::given_up;
  if (!series.is(Type::block) && !(series.is(Type::string) && value.is(Type::char_))) return Step::given_up;
  // the block's own entry, which the path's step calls, is the one every series shares
  if (series.is(Type::block) && registry::raw_entry(Type::block, Action::poke) != registry::raw_entry(Type::series, Action::poke))
    return Step::given_up;
  SeriesBuffer* b = buffer_of(series_node(series));
  int32_t target = series::pick_target(series, selector.int_value());
  if (target < 0 || b->code_note != 0 || (b->flags & SeriesBuffer::owned)) return Step::given_up;
  // a character its string's unit holds: widening the string would allocate, which a run never does
  if (series.is(Type::string)) {
    uint32_t cp = char_of(value), unit = b->unit();
    if (!(cp < 0x100 || (cp < 0x10000 && unit >= 2) || unit >= 4)) return Step::given_up;
  }
  if (!made_in(r, series)) {
    if (poke_log.size() >= most_poked) return Step::given_up;
    poke_log.push_back(Poked{series, target, series::unit_value(series, target)});
    ++r.pokes;
  }
  series::write_unit(series, target, value);
  out = value;
  return Step::normal;
}

void keep_changes(Run& r) {
  poke_log.resize(poke_log.size() - static_cast<size_t>(r.pokes));
  r.pokes = 0;
  trim_poke_log();
  if (r.copies == 0) return;
  copy_log.resize(copy_log.size() - static_cast<size_t>(r.copies));
  copied_bytes.resize(copy_log.empty() ? 0 : copy_log.back().at + copy_log.back().tail);
  r.copies = 0;
}

// Pokes, then appends, then the series kept: a series is kept with the units it held before the
// run's pokes and appends to it, and whatever they write back to it is written over.
void undo_run(Run& r) {
  if (cycles::depth() > r.cycles) cycles::pop_n(cycles::depth() - r.cycles);
  for (; r.pokes > 0; --r.pokes) {
    const Poked& p = poke_log.back();
    series::write_unit(p.series, p.index, p.old);
    poke_log.pop_back();
  }
  trim_poke_log();
  for (int32_t i = r.appends - 1; i >= 0; --i) {
    SeriesBuffer* b = buffer_of(r.appended[i].node);
    b->tail = r.appended[i].tail;
  }
  r.appends = 0;
  for (; r.copies > 0; --r.copies) {
    put_back(copy_log.back());
    copied_bytes.resize(copy_log.back().at);
    copy_log.pop_back();
  }
  if (r.prints != Run::no_prints) {
    output::hold_back(output::prints_made() - r.prints);
    r.prints = Run::no_prints;
  }
  if (r.first_class) {
    object::rewind_class_ids(r.first_class - 1);
    r.first_class = 0;
  }
}

namespace {

bool check_infix_native(const Node& n) {
  const Cell* op = resolved_value(n.cell);
  if (!op || !op->is(Type::op)) return false;
  if (seen_again(n, *op)) return true;
  Cell callee = op::callee(*op);
  n.effects = effects_of(callee);
  if (!(callee.is(Type::native) || callee.is(Type::action)) || (n.effects & ~effect::through_arguments)) return false;
  uint32_t summary;
  const Cell* e = evaluated_entries(callee, &summary);
  if (!e || argument_count(summary) < 2) return false;
  n.types[0] = types_taken(e[0]);
  n.types[1] = types_taken(e[1]);
  n.target = callee;
  entries_noted(n, callee);
  n.fast = is_divide(callee) ? Fast::divide : Fast::none;
  return saw(n, *op);
}

}  // namespace

// An operator made from a native that only reads its arguments: its two operands, then the call.
Step infix_native(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_infix_native(n)) return Step::given_up;
  Cell args[2];
  Step s = step_into(*n.kid[0], r, args[0], out);
  if (s != Step::normal) return s;
  if (!takes(n.types[0], args[0])) return Step::given_up;
  s = step_into(*n.kid[1], r, args[1], out);
  if (s != Step::normal) return s;
  if (!takes(n.types[1], args[1])) return Step::given_up;
  // two numbers divided in place: no port, word or series for the checks below to refuse
  if (n.fast != Fast::none && !signals::pending() && divided(args[0], args[1], out)) return Step::normal;
  if (!callable_on(n, r, args, 2) || signals::pending()) return Step::given_up;
  return entry_call(n, n.target, args, 2, out);
}

}  // namespace vyn::interp::pure
