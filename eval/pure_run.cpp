// eval/pure_run.cpp: running a pure function's compiled form. Nothing a run does allocates, so
// no collection runs meanwhile and the values it holds need no rooting. Each node checks what the interpreter would read
// (a word's value, a callee's argument list) the first time a run meets it, and gives up on any
// difference from what the form was made for; nothing can change those while the run goes on.
#include "eval/pure_call.hpp"

#include <algorithm>
#include <utility>

#include "core/gc.hpp"
#include "core/run_guard.hpp"
#include "core/stack.hpp"
#include "eval/fast_ops.hpp"
#include "eval/interp_steps.hpp"
#include "eval/natives/support.hpp"
#include "eval/pure_form.hpp"
#include "eval/pure_steps.hpp"
#include "eval/quick_readers.hpp"
#include "values/registry.hpp"
#include "eval/trace.hpp"
#include "platform/signals.hpp"
#include "values/callables/arg_list.hpp"
#include "values/callables/function.hpp"
#include "values/dispatch_direct.hpp"
#include "values/frames.hpp"
#include "values/maps/map_entries.hpp"
#include "values/objects/context.hpp"
#include "values/objects/object.hpp"
#include "values/numbers/logic.hpp"
#include "values/series/block.hpp"
#include "values/series/series.hpp"
#include "values/words/typeset.hpp"
#include "values/words/word.hpp"

namespace vyn::interp::pure {
namespace {

bool check_infix(const Node& n) {
  const Cell* op = resolved_value(n.cell);
  if (!op || !op->is(Type::op)) return false;
  if (seen_again(n, *op)) return true;
  n.fast = fast_kind(*op);
  return n.fast != Fast::none && saw(n, *op);
}

// Whether the run under way gave up at a call whose function has no pure form: the interpreter
// then runs the call, and its callees may take the road (none of their runs was thrown away).
bool callee_off = false;

// A call's checks of the function it reaches: its form, argument types and slots.
// The slots of the refinements a path call uses, and the types their arguments take, found as the
// interpreter's call finds them (binding each path element to the function's context); false
// when one is named twice or takes other arguments than the form made room for.
bool check_refinements(const Node& n, const Cell& fn, const Form& callee) {
  int32_t taken = n.fixed;
  NodeId ctx = function::context_of(fn);
  uint32_t used = 0;
  for (int32_t k = n.index; k < n.index + n.refinements; ++k) {
    Cell* element = block::cells_for_cache(n.cell) + k;
    if (!element->is(Type::word)) return false;
    int32_t slot = context::find_bound(ctx, *element);
    int32_t count = refinement_arguments(fn, slot);
    if (count < 0 || slot + count >= most_slots || (used >> slot & 1) || taken + count > n.count) return false;
    used |= 1u << slot;
    word::bind(*element, ctx, slot);
    n.refinement_slots[k - n.index] = static_cast<uint8_t>(slot);
    n.refinement_counts[k - n.index] = static_cast<uint8_t>(count);
    for (int32_t i = 0; i < count; ++i) n.types[taken + i] = callee.slot_types[slot + 1 + i];
    taken += count;
  }
  return taken == n.count;
}

void calls_noted(const Node& n, const Form& callee, const Cell& fn);

// The callee's layout, kept in its form, taken by the node.
[[gnu::noinline]] bool took_layout(const Node& n, const Cell& fn, const Form* callee) {
  if (callee->arguments != n.fixed) return false;
  for (int32_t i = 0; i < n.fixed; ++i) n.types[i] = callee->slot_types[i];
  if (n.refinements && !check_refinements(n, fn, *callee)) return false;
  n.callee = callee;
  n.serial = callee->serial;
  calls_noted(n, *callee, fn);
  n.locals = callee->slots - callee->arguments;
  return saw(n, fn);
}

bool check_function(const Node& n, const Cell& fn) {
  const Form* callee = form_of(fn);
  if (!callee || !callee->pure) {
    callee_off = true;
    return false;
  }
  if (callee == n.callee && seen_again(n, fn)) return true;
  // another copy of the body last called (a method of another object made from one spec): the
  // same nodes, and the same layout when its arguments take the same types
  if (callee->serial && callee->serial == n.serial && n.refinements == 0 &&
      std::equal(n.types, n.types + n.fixed, callee->slot_types)) {
    n.callee = callee;
    return saw(n, fn);
  }
  return took_layout(n, fn, callee);
}

bool check_call(const Node& n) {
  const Cell* v = resolved_value(n.cell);
  return v && v->is(Type::function) && check_function(n, *v);
}

bool check_prefix_op(const Node& n) {
  const Cell* v = resolved_value(n.cell);
  if (!v) return false;
  if (seen_again(n, *v)) return true;
  n.fast = callable_fast_kind(*v);
  uint32_t summary;
  const Cell* e = n.fast == Fast::none ? nullptr : entries(*v, 2, &summary);
  if (!e) return false;
  n.types[0] = types_taken(e[0]);
  n.types[1] = types_taken(e[1]);
  return saw(n, *v);
}

bool check_branch(const Node& n) {
  const Cell* v = resolved_value(n.cell);
  if (!v || !v->is(Type::native) || branches_of(*v) != n.branches) return false;
  if (seen_again(n, *v)) return true;
  int32_t k = block_count(n.branches);
  uint32_t summary;
  const Cell* e = entries(*v, k + 1, &summary);
  if (!e || !blocks_taken(e, k)) return false;
  n.types[0] = types_taken(e[0]) & ~type_bit(Type::unset);  // an unset condition is given up
  return saw(n, *v);
}

// The native a node of a block-running native was made for, when its word still holds it: the
// native (nullptr when not), with `again` set when it is the one last checked in full.
const Cell* native_held(const Node& n, int index, bool& again) {
  const Cell* v = resolved_value(n.cell);
  if (!v || !v->is(Type::native) || native::index(*v) != index) return nullptr;
  again = seen_again(n, *v);
  return v;
}

// return and throw: the native the compile saw, and the types its value takes.
bool check_valued(const Node& n, int index) {
  bool again = false;
  const Cell* v = native_held(n, index, again);
  if (!v || again) return v != nullptr;
  uint32_t summary;
  const Cell* e = entries(*v, 1, &summary);
  if (!e) return false;
  n.types[0] = types_taken(e[0]);
  return saw(n, *v);
}
bool check_return(const Node& n) { return check_valued(n, static_cast<int>(natives::Native::return_)); }

bool check_block_native(const Node& n) {
  bool again = false;
  const Cell* v = native_held(n, n.index, again);
  if (!v || again) return v != nullptr;
  uint32_t summary;
  const Cell* e = entries(*v, 1, &summary);
  return e && typeset::has(e[0], Type::block) && saw(n, *v);
}

bool check_switch(const Node& n) {
  bool again = false;
  const Cell* v = native_held(n, static_cast<int>(natives::Native::switch_), again);
  if (!v || again) return v != nullptr;
  uint32_t summary;
  const Cell* e = entries(*v, 2, &summary);
  if (!e || !e[0].is(Type::typeset) || args::kind_of(e[0]) != args::evaluated || !blocks_taken(e, 1)) return false;
  n.types[0] = types_taken(e[0]);
  return saw(n, *v);
}

// Whether a native's argument entry takes a value of the type as it stands (a loop's word).
bool takes_as_it_stands(const Cell& entry, Type t) {
  return entry.is(Type::typeset) && args::kind_of(entry) == args::quoted && typeset::has(entry, t);
}

// loop, repeat or foreach: the native its node was made for, taking its word as it stands (but
// loop) and its count or series evaluated, then its body, a block.
bool check_loop(const Node& n) {
  bool again = false;
  const Cell* v = native_held(n, n.index, again);
  if (!v || again) return v != nullptr;
  bool counted = n.index == static_cast<int>(natives::Native::loop_);
  int32_t k = counted ? 0 : 1;
  const Cell* e = leading_entries(*v, k + 2);
  if (!e || !e[k].is(Type::typeset) || args::kind_of(e[k]) != args::evaluated || !blocks_taken(e + k, 1)) return false;
  // foreach's words in a block (fixed), or one word
  if (!counted && !takes_as_it_stands(e[0], n.fixed ? Type::block : Type::word)) return false;
  n.types[0] = types_taken(e[k]);
  return saw(n, *v);
}

bool check_exit_loop(const Node& n) {
  bool again = false;
  const Cell* v = native_held(n, n.index, again);
  return v && (again || saw(n, *v));
}

// while, until, forever and forall: the native the compile saw, its blocks taken as they are.
// With `from`, the blocks follow a word taken as it stands (forall's).
bool check_block_loop(const Node& n, natives::Native native, int32_t count, int32_t from = 0) {
  bool again = false;
  const Cell* v = native_held(n, static_cast<int>(native), again);
  if (!v || again) return v != nullptr;
  uint32_t summary;
  const Cell* e = from ? leading_entries(*v, count) : entries(*v, count, &summary);
  if (!e) return false;
  if (from && !takes_as_it_stands(e[0], Type::word)) return false;
  for (int32_t k = from; k < count; ++k)
    if (!e[k].is(Type::typeset) || args::kind_of(e[k]) != args::evaluated || !typeset::has(e[k], Type::block))
      return false;
  return saw(n, *v);
}

// The steps.
Step constant(const Node& n, Run&, Cell& out) {
  out = n.cell;
  return Step::normal;
}

Step local(const Node& n, Run& r, Cell& out) {
  out = r.slots[n.index];
  return Step::normal;
}

// The value of a word of another context: the run's own write of it, else the context's.
// The run's write of the word at the context's slot, or nullptr: a word is in the log once.
inline Write* logged(NodeId ctx, int32_t index, const Run& r) {
  uint64_t written = r.written;
  if (!written || !((written >> (index & 63)) & 1)) [[likely]] return nullptr;
  for (int32_t i = 0; i < r.writes; ++i)
    if (r.log[i].context == ctx && r.log[i].index == index) return const_cast<Write*>(&r.log[i]);
  return nullptr;
}

const Cell* word_value(const Cell& w, const Run& r) {
  if (const Write* l = logged(word::context(w), word::index(w), r)) return &l->value;
  return resolved_value(w);
}

// The cell the word of a node holds its value in, found once a run: no context's values move
// while a run goes on, since nothing it does collects or adds a word to a context.
inline const Cell* value_slot(const Node& n) {
  if (n.checked == run_number) [[likely]] return n.slot;
  const Cell* v = resolved_value(n.cell);
  if (v) {
    n.slot = v;
    n.checked = run_number;
  }
  return v;
}

// As word_value, for a word node.
inline const Cell* node_value(const Node& n, const Run& r) {
  if (const Write* l = logged(word::context(n.cell), word::index(n.cell), r)) return &l->value;
  return value_slot(n);
}

// The value of an object's field: the run's own write of it, else the object's.
const Cell* field_value(NodeId ctx, int32_t index, const Run& r) {
  if (const Write* l = logged(ctx, index, r)) return &l->value;
  return context::values(ctx) + index;
}

// The value a path node reaches, walked as the interpreter walks it (binding each element to the
// field it names, as its walk does) the first time the run meets the node with that head value.
// A run never sets a field holding an object nor stores one in a field, so the objects the walk
// went through hold while the run goes on: later meetings read the last field only, through the
// run's writes. nullptr when the walk would raise an error or meet anything but objects and words.
// A path call walks to its refinements only (n.index), and from a word holding a function not at
// all.
const Cell* walked(const Node& n, const Run& r, const Cell* head) {
  if (!head) return nullptr;
  int32_t len = n.kind == Kind::path_call ? n.index : block::length_total(n.cell);
  if (len == 1) return head;
  if (n.checked == run_number && same_cell(*head, n.seen)) [[likely]] {
    if (const Write* l = logged(n.field_context, n.field_index, r)) return &l->value;
    return n.field_slot;
  }
  const Cell* v = head;
  NodeId ctx = 0;
  int32_t index = -1;
  for (int32_t k = 1; k < len; ++k) {
    Cell* element = block::cells_for_cache(n.cell) + k;
    if (!v->is(Type::object) || !element->is(Type::word)) return nullptr;
    ctx = object::context(*v);
    index = object::field_slot(ctx, element);
    if (index < 0) return nullptr;
    v = field_value(ctx, index, r);
  }
  if (!ctx) return nullptr;
  n.seen = *head;
  n.field_context = ctx;
  n.field_index = index;
  n.field_slot = context::values(ctx) + index;  // no context's values move while a run goes on
  n.checked = run_number;
  return v;
}

// A path's first word's value when it is another context's: looked up, and its cell noted for
// the run when the run's log does not hold the word.
[[gnu::noinline]] const Cell* head_looked_up(const Node& n, const Run& r) {
  const Cell& w = block::cells(n.cell)[0];
  if (const Write* l = logged(word::context(w), word::index(w), r)) return &l->value;
  const Cell* v = resolved_value(w);
  if (v) {
    n.head_slot = v;
    n.head_word = word::index(w);
    n.head_run = run_number;
  }
  return v;
}

// The value of a path's first word: a local's slot, else the word's value after the run's writes.
// Path calls take a routine for each (Local), so that those from a word test nothing.
template <bool Local>
[[gnu::always_inline]] inline const Cell* head_of(const Node& n, const Run& r) {
  if (Local) return &r.slots[n.head];
  // the cell noted in this run, while the run's log cannot hold the word (as `logged` tells)
  if (n.head_run == run_number && !((r.written >> (n.head_word & 63)) & 1)) [[likely]] return n.head_slot;
  return head_looked_up(n, r);
}
inline const Cell* path_head(const Node& n, const Run& r) {
  return n.head >= 0 ? head_of<true>(n, r) : head_of<false>(n, r);
}

template <bool Local>
Step path_value(const Node& n, Run& r, Cell& out) {
  const Cell* v = walked(n, r, head_of<Local>(n, r));
  if (!v || !in(plain_types, v->type())) return Step::given_up;
  out = *v;
  return Step::normal;
}

// A path picking from a block or string by an integer: the pick entry's answer, which the path's
// step gives for these (values/series/blocks/block_find.cpp, values/text/string_find.cpp).
Step pick_path(const Node& n, Run& r, Cell& out) {
  Cell args[2];
  Step s = step_into(*n.kid[0], r, args[0], out);
  if (s != Step::normal) return s;
  if (!args[0].is(Type::block) && !args[0].is(Type::string)) return Step::given_up;
  s = step_into(*n.kid[1], r, args[1], out);
  if (s != Step::normal) return s;
  return quick::pick(args[0], args[1], out) ? Step::normal : Step::given_up;
}

// A set-path poking into a block or string by an integer: the value first, then the path's word
// and selector, as the interpreter's set-path takes them.
Step poke_path(const Node& n, Run& r, Cell& out) {
  Cell value, series, selector;
  Step s = step_into(*n.kid[0], r, value, out);
  if (s != Step::normal) return s;
  if ((s = step_into(*n.kid[1], r, series, out)) != Step::normal) return s;
  if ((s = step_into(*n.kid[2], r, selector, out)) != Step::normal) return s;
  return poked(r, series, selector, value, out);
}

Step global(const Node& n, Run& r, Cell& out) {
  const Cell* v = node_value(n, r);
  if (!v || !in(plain_types, v->type())) return Step::given_up;
  out = *v;
  return Step::normal;
}
// A get-word of a word holding a function: the function itself, or a plain value it holds now.
Step global_function(const Node& n, Run& r, Cell& out) {
  const Cell* v = node_value(n, r);
  if (!v || !(in(plain_types, v->type()) || v->is(Type::function))) return Step::given_up;
  out = *v;
  return Step::normal;
}

// An object's field that a run may set: its owner has no handler to tell, and neither the field
// nor the value is an object, which a path walked in the run may have gone through.
bool settable_field(NodeId ctx, const Cell& old, const Cell& value) {
  const Cell* self = context::owner(ctx);
  if (object::is_object_like(self->type()) && object::events(*self)) return false;
  return !object::is_object_like(old.type()) && !object::is_object_like(value.type());
}

// A word's or field's new value in the run's log: its entry there (l) when it has one, else a new
// one (an object's field marked, to be marked set when the run ends well).
[[gnu::always_inline]] inline Step logged_write(Run& r, Write* l, NodeId ctx, int32_t index, const Cell& value,
                                                 bool field) {
  if (l) {
    l->value = value;
    return Step::normal;
  }
  if (r.writes == most_writes) return Step::given_up;
  if (field) r.fields |= 1u << r.writes;
  r.written |= uint64_t{1} << (index & 63);
  r.log[r.writes++] = Write{ctx, index, value};
  return Step::normal;
}

// The word must hold a plain value or nothing yet, and get a plain value: any other may be what a
// node of the run checked already (a callee, an operator), or make a read of the word a call.
Step set_global(const Node& n, Run& r, Cell& out) {
  Step s = step(*n.kid[0], r, out);
  if (s != Step::normal) return s;
  NodeId ctx = word::context(n.cell);
  int32_t index = word::index(n.cell);
  Write* l = logged(ctx, index, r);
  const Cell* v = l ? &l->value : value_slot(n);
  if (!in(plain_types, out.type()) || !v || (!in(plain_types, v->type()) && !v->is(Type::unset)))
    return Step::given_up;
  if (n.index && !settable_field(ctx, *v, out)) return Step::given_up;
  return logged_write(r, l, ctx, index, out, n.index);
}

// An object's field set to a run's value, as set_global sets one: it must hold a plain value or
// nothing yet (old), and get a plain value its owner lets a run set; then the write goes to the
// run's log (its entry there, l, when it has one).
Step field_write(Run& r, Write* l, NodeId ctx, int32_t index, const Cell* old, const Cell& value) {
  if (!old || !in(plain_types, value.type()) || (!in(plain_types, old->type()) && !old->is(Type::unset)))
    return Step::given_up;
  if (!settable_field(ctx, *old, value)) return Step::given_up;
  return logged_write(r, l, ctx, index, value, true);
}

// A set-path: the value first, then the walk to the field the last word names (as a path's value
// walks, after the value's expression, which may have set the first word), set as a set-word
// sets an object's field (`settable_field`), in the run's log. The form holds no set-path to
// `self`, which the interpreter refuses to set.
Step set_path(const Node& n, Run& r, Cell& out) {
  Step s = step(*n.kid[0], r, out);
  if (s != Step::normal) return s;
  const Cell* v = walked(n, r, path_head(n, r));
  if (!v) return Step::given_up;
  NodeId ctx = n.field_context;
  int32_t index = n.field_index;
  return field_write(r, logged(ctx, index, r), ctx, index, v, out);
}

// The object the running call belongs to (Form::owner).
inline NodeId owner_of(const Run& r) { return r.copy->owner; }

// A field of the object the running call belongs to, in a form its copies share: read as a word
// of another context is, from the run's owner.
Step member(const Node& n, Run& r, Cell& out) {
  const Cell* v = field_value(owner_of(r), n.index, r);
  if (!in(plain_types, v->type())) return Step::given_up;
  out = *v;
  return Step::normal;
}

// Such a field set, as set_global sets an object's.
Step set_member(const Node& n, Run& r, Cell& out) {
  Step s = step(*n.kid[0], r, out);
  if (s != Step::normal) return s;
  NodeId owner = owner_of(r);
  Write* l = logged(owner, n.index, r);
  return field_write(r, l, owner, n.index, l ? &l->value : context::values(owner) + n.index, out);
}

Step set_local(const Node& n, Run& r, Cell& out) {
  Step s = step(*n.kid[0], r, out);
  if (s != Step::normal) return s;
  if (!in(plain_types, out.type())) return Step::given_up;
  r.slots[n.index] = out;
  return Step::normal;
}

Step empty(const Node&, Run&, Cell& out) {
  out = make_unset();
  return Step::normal;
}

// Expressions in turn (one at least); the last one's step is a tail call.
Step sequence(const Node& n, Run& r, Cell& out) {
  int32_t last = n.count - 1;
  for (int32_t i = 0; i < last; ++i) {
    Step s = step(*n.kid[i], r, out);
    if (s != Step::normal) return s;
  }
  return step(*n.kid[last], r, out);
}
// Two expressions.
Step sequence2(const Node& n, Run& r, Cell& out) {
  Step s = step(*n.kid[0], r, out);
  if (s != Step::normal) return s;
  return step(*n.kid[1], r, out);
}

constexpr uint64_t number_types = type_bit(Type::integer) | type_bit(Type::float_);
// Values the comparison natives compare by reading them alone, with nothing to walk: those that
// refer to no series, text, and words (by their spelling).
constexpr uint64_t compared_types = immediate_types | type_bit(Type::string) | type_bit(Type::file) |
                                    type_bit(Type::url) | type_bit(Type::tag) | type_bit(Type::email) |
                                    type_bit(Type::binary) | type_bit(Type::word) | type_bit(Type::lit_word);

// An operator's work reads both operands before it writes `out`, which may be one of them.
// An operator's work on operands not both integers: floats as the interpreter's lookahead works
// them, comparisons through the comparison entry the natives ask (actions::compare).
[[gnu::noinline, gnu::cold]] Step number_op(Fast kind, const Cell& left, const Cell& right, Cell& out) {
  bool compared = kind >= Fast::equal && in(compared_types, left.type()) && in(compared_types, right.type());
  if (!compared && (!in(number_types, left.type()) || !in(number_types, right.type()))) return Step::given_up;
  if (kind >= Fast::equal) {
    int answer = compare_value(&left, &right, compare_code(kind));
    if (answer == -2) return Step::given_up;
    switch (kind) {
      case Fast::not_equal: out = make_logic(answer != 0); break;
      case Fast::lesser: out = make_logic(answer < 0); break;
      case Fast::lesser_or_equal: out = make_logic(answer <= 0); break;
      case Fast::greater: out = make_logic(answer > 0); break;
      case Fast::greater_or_equal: out = make_logic(answer >= 0); break;
      default: out = make_logic(answer == 0); break;
    }
    return Step::normal;
  }
  return float_op(kind, number_of(left), number_of(right), &out) ? Step::normal : Step::given_up;
}

// Arithmetic and orderings with a float operand, as often in numeric code as integers alone: out
// of the integer steps' line, but not with the rarer work.
[[gnu::noinline]] Step mixed_op(Fast kind, const Cell& left, const Cell& right, Cell& out) {
  if (in(number_types, left.type()) && in(number_types, right.type()) &&
      (kind < Fast::equal ? float_op(kind, number_of(left), number_of(right), &out)
                          : float_order(kind, number_of(left), number_of(right), &out)))
    return Step::normal;
  return number_op(kind, left, right, out);
}

[[gnu::always_inline]] inline Step operate(Fast kind, const Cell& left, const Cell& right, Cell& out) {
  if (left.is(Type::integer) && right.is(Type::integer)) [[likely]]
    return integer_op(kind, left.int_value(), right.int_value(), &out) ? Step::normal : Step::given_up;
  // two floats: the arithmetic and the orderings in line, as mixed_op works them (for a routine
  // made for its operator, the one case left of each switch)
  if (left.is(Type::float_) && right.is(Type::float_) && kind != Fast::none &&
      (kind < Fast::equal ? float_op(kind, left.float_value(), right.float_value(), &out)
                          : float_order(kind, left.float_value(), right.float_value(), &out))) [[unlikely]]
    return Step::normal;
  return mixed_op(kind, left, right, out);
}
inline bool number(const Cell& c) { return c.is(Type::integer) || c.is(Type::float_); }
// A left operand other than a number that a comparison takes before its right one runs: the
// comparison natives take any value, so the interpreter raises nothing for it first.
inline bool compared_first(Fast kind, const Cell& left) {
  return kind >= Fast::equal && in(compared_types, left.type()) && !left.is(Type::unset);
}

// The operators' routines are made for each operator the road works in line (K), and one reads
// the node's (Fast::none) for the rest. A node starts with its family's general routine; its check,
// once a run and before its operands are made (a run given up leaves nothing behind), leaves it
// the routine made for the operator its word holds then.
template <class Family>
Handler by_kind(Fast kind) {
  switch (kind) {
    case Fast::add: return Family::template run<Fast::add>;
    case Fast::subtract: return Family::template run<Fast::subtract>;
    case Fast::multiply: return Family::template run<Fast::multiply>;
    case Fast::remainder: return Family::template run<Fast::remainder>;
    case Fast::modulo: return Family::template run<Fast::modulo>;
    case Fast::divide: return Family::template run<Fast::divide>;
    case Fast::equal: return Family::template run<Fast::equal>;
    case Fast::strict_equal: return Family::template run<Fast::strict_equal>;
    case Fast::not_equal: return Family::template run<Fast::not_equal>;
    case Fast::lesser: return Family::template run<Fast::lesser>;
    case Fast::greater: return Family::template run<Fast::greater>;
    case Fast::lesser_or_equal: return Family::template run<Fast::lesser_or_equal>;
    case Fast::greater_or_equal: return Family::template run<Fast::greater_or_equal>;
    default: return Family::template run<Fast::none>;
  }
}
// Out of the common step's line, so that it saves no registers.
template <class Family>
[[gnu::noinline]] Step kind_checked(const Node& n, Run& r, Cell& out) {
  if (!Family::check(n)) return Step::given_up;
  n.run = by_kind<Family>(n.fast);
  return n.run(n, r, out);
}
template <Fast K>
[[gnu::always_inline]] inline Fast kind_of(const Node& n) {
  return K == Fast::none ? n.fast : K;
}

// What the operators' families check: an operator's word, or the word of the native one is made
// from, called by its name.
struct OperatorFamily {
  static bool check(const Node& n) { return check_infix(n); }
};
struct PrefixFamily {
  static bool check(const Node& n) { return check_prefix_op(n); }
};

// An operator's left operand that is no number, taken by a comparison (`compared_first`): the
// right one worked, or read in place as InfixTo reads it, then the comparison; else the run is
// given up. Out of the operators' line, which they leave as they were.
[[gnu::noinline, gnu::cold]] Step compared_worked(Fast kind, const Node& right, Run& r, const Cell& left, Cell& out) {
  if (!compared_first(kind, left)) return Step::given_up;
  Cell value;
  Step s = step_into(right, r, value, out);
  if (s != Step::normal) return s;
  return operate(kind, left, value, out);
}
template <Kind right>
[[gnu::noinline, gnu::cold]] Step compared_to(Fast kind, const Node& b, Run& r, const Cell& left, Cell& out) {
  if (!compared_first(kind, left)) return Step::given_up;
  if constexpr (right == Kind::constant) return operate(kind, left, b.cell, out);
  if constexpr (right == Kind::local) return operate(kind, left, r.slots[b.index], out);
  const Cell* v = right == Kind::member ? field_value(owner_of(r), b.index, r) : node_value(b, r);
  if (!v) return Step::given_up;
  return operate(kind, left, *v, out);
}

// Both operands worked. Any other left operand than a number (but one a comparison takes) goes
// to the operator's call, which checks it before the right one runs.
struct Infix : OperatorFamily {
  template <Fast K>
  static Step run(const Node& n, Run& r, Cell& out) {
    if (!checked(n)) [[unlikely]] return kind_checked<Infix>(n, r, out);
    Cell left;
    Step s = step_into(*n.kid[0], r, left, out);
    if (s != Step::normal) return s;
    if (!number(left)) [[unlikely]] return compared_worked(kind_of<K>(n), *n.kid[1], r, left, out);
    s = step(*n.kid[1], r, out);  // operate reads its operands before it writes
    if (s != Step::normal) return s;
    return operate(kind_of<K>(n), left, out, out);
  }
};

// An operator whose right operand is a literal value, a local or another word: taken in place.
template <Kind right>
struct InfixTo : OperatorFamily {
  template <Fast K>
  static Step run(const Node& n, Run& r, Cell& out) {
    if (!checked(n)) [[unlikely]] return kind_checked<InfixTo>(n, r, out);
    Step s = step(*n.kid[0], r, out);  // operate reads its operands before it writes
    if (s != Step::normal) return s;
    const Cell& left = out;
    if (!number(left)) [[unlikely]] return compared_to<right>(kind_of<K>(n), *n.kid[1], r, left, out);
    const Node& b = *n.kid[1];
    if constexpr (right == Kind::constant) return operate(kind_of<K>(n), left, b.cell, out);
    if constexpr (right == Kind::local) return operate(kind_of<K>(n), left, r.slots[b.index], out);
    const Cell* v = right == Kind::member ? field_value(owner_of(r), b.index, r) : node_value(b, r);
    if (!v) return Step::given_up;
    return operate(kind_of<K>(n), left, *v, out);
  }
};

// An operator whose left operand is a literal value or a local, and whose right one is worked
// (`1 + length? s`, `n < (k + 1)`).
template <Kind left_kind>
struct InfixFrom : OperatorFamily {
  template <Fast K>
  static Step run(const Node& n, Run& r, Cell& out) {
    if (!checked(n)) [[unlikely]] return kind_checked<InfixFrom>(n, r, out);
    const Node& a = *n.kid[0];
    Cell left = left_kind == Kind::constant ? a.cell : r.slots[a.index];  // before the right one sets it
    if (!number(left)) [[unlikely]] return compared_worked(kind_of<K>(n), *n.kid[1], r, left, out);
    Step s = step(*n.kid[1], r, out);  // operate reads its operands before it writes
    if (s != Step::normal) return s;
    return operate(kind_of<K>(n), left, out, out);
  }
};

// An operator between a local and a literal value (`n - 1`, `n < 2`).
struct LocalConstant : OperatorFamily {
  template <Fast K>
  static Step run(const Node& n, Run& r, Cell& out) {
    if (!checked(n)) [[unlikely]] return kind_checked<LocalConstant>(n, r, out);
    return operate(kind_of<K>(n), r.slots[n.kid[0]->index], n.kid[1]->cell, out);
  }
};

// A function's call once its node is checked: the arguments evaluated and checked, the body run
// on the callee's slots.
// A path call's refinements switched on, each followed by its arguments, made after the leading
// ones in the path's order.
[[gnu::noinline]] Step refinements_used(const Node& n, Run& r, Cell* own, Cell& out) {
  int32_t i = n.fixed;
  for (int32_t k = 0; k < n.refinements; ++k) {
    int32_t slot = n.refinement_slots[k];
    own[slot] = make_logic(true);
    for (int32_t a = 0; a < n.refinement_counts[k]; ++a, ++i) {
      Cell& value = own[slot + 1 + a];
      Step s = step_into(*n.kid[i], r, value, out);
      if (s != Step::normal) return s;
      if (!takes(n.types[i], value)) return Step::given_up;
    }
  }
  return Step::normal;
}

// Whether the call is noted in the run's activations, as it must be when the callee's body holds
// literal blocks: known from the node's routine, or read from the callee.
// A callee of a form its copies share (its Kind::member nodes read their object, its
// Kind::copied ones its own values) is called by a routine that passes its form (Run::copy),
// `owned`; a path call passes it for any callee.
enum Noting { unnoted, noted, owned, as_callee };

// The frames and cells a call's callee pushes: its locals and its body's, as the interpreter
// would push them (the callable's cell, the call's frame and the arguments are the caller's).
struct Room {
  int32_t frames;
  int32_t cells;
};
[[gnu::always_inline]] inline Room room_of(const Node& n, const Form& callee) {
  return {callee.frames, n.locals + callee.cells};
}
// Whether the run has that room, and no termination request waits.
[[gnu::always_inline]] inline bool has_room(const Run& r, Room room) {
  return !(r.frames_left < room.frames || r.cells_left < room.cells || signals::pending());
}

// How a call reads each of its arguments, two bits an argument (argument i at bit 2i): stepped,
// or read in place from a local or a literal value.
enum ArgRead : unsigned { stepped_arg = 0, local_arg = 1, literal_arg = 2 };
constexpr unsigned arg_read(unsigned reads, int32_t i) { return (reads >> (2 * i)) & 3; }

// A call's argument i made as Read says and checked: false with the step to return in `s`.
template <unsigned Read>
[[gnu::always_inline]] inline bool argument_made(const Node& n, int32_t i, Run& r, Cell& into, Cell& out, Step& s) {
  const Node& k = *n.kid[i];
  if constexpr (Read == local_arg) {
    into = r.slots[k.index];
  } else if constexpr (Read == literal_arg) {
    into = k.cell;
  } else {
    s = step_into(k, r, into, out);
    if (s != Step::normal) return false;
  }
  if (!takes(n.types[i], into)) {  // a call's types never take unset (Form::slot_types)
    s = Step::given_up;
    return false;
  }
  return true;
}

// The call: its arguments made and checked, or with `given` its one argument made already.
// With Fixed, the count of arguments the node makes (its n.fixed), else -1; Reads says how each
// of those is read (ArgRead).
template <Noting Noted, bool Given = false, int Fixed = -1, unsigned Reads = 0>
[[gnu::always_inline]] inline Step called(const Node& n, Run& r, Cell& out, const Cell* given = nullptr) {
  Cell own[most_slots];
  if constexpr (Given) {
    for (int32_t i = 0; i < n.fixed; ++i) own[i] = given[i];
  } else if constexpr (Fixed >= 0) {
    Step s = Step::normal;
    bool made = [&]<int32_t... I>(std::integer_sequence<int32_t, I...>) {
      return (argument_made<arg_read(Reads, I)>(n, I, r, own[I], out, s) && ...);
    }(std::make_integer_sequence<int32_t, Fixed>{});
    if (!made) return s;
  } else {
    for (int32_t i = 0; i < n.fixed; ++i) {
      Step s = Step::normal;
      if (!argument_made<stepped_arg>(n, i, r, own[i], out, s)) return s;
    }
  }
  const Form& callee = *n.callee;
  for (int32_t i = 0; i < n.locals; ++i) own[n.fixed + i] = callee.starts[i];
  if (n.refinements) [[unlikely]] {
    Step s = refinements_used(n, r, own, out);
    if (s != Step::normal) return s;
  }
  Room room = room_of(n, callee);
  if (!has_room(r, room)) return Step::given_up;
  // The room left is set back by storing what it was, not by adding: each call's step then
  // waits on no store its callees made.
  int32_t frames_left = r.frames_left;
  int32_t cells_left = r.cells_left;
  Cell* caller = r.slots;
  constexpr bool passes = Noted == owned || Noted == as_callee;
  const Form* copy = r.copy;
  if constexpr (passes) r.copy = &callee;
  r.slots = own;
  r.frames_left = frames_left - room.frames;
  r.cells_left = cells_left - room.cells;
  Step s;
  if (Noted == noted || (Noted == as_callee && callee.pushes)) {
    Activation a{callee.context, own, r.top};
    r.top = &a;
    s = step(*callee.body, r, out);
    r.top = a.below;
  } else {
    s = step(*callee.body, r, out);
  }
  if (s != Step::given_up && !callee.ran) callee.ran = true;  // stored once, not at every call
  r.slots = caller;
  if constexpr (passes) r.copy = copy;
  r.frames_left = frames_left;
  r.cells_left = cells_left;
  return s == Step::returned ? Step::normal : s;
}

}  // namespace

Cell called_back(const Cell& function, const Cell* values, int32_t count) {
  // one node for every call back: its checks keep the callee its last call found, as a call's
  // (its arguments are given: children that stand for values made elsewhere, for its routine's choice)
  static uint64_t types[most_slots];
  static const Node given{Kind::paren};
  static const Node* const kids[most_arguments] = {&given, &given, &given, &given, &given, &given};
  static Node node{Kind::call};
  Run* r = run_under_way;
  if (!r || !function.is(Type::function) || count > most_arguments) throw run_guard::Abort{};
  // laid out again in each run (no form outlives its runtime) and for another count of values
  if (node.checked != run_number || node.fixed != count) node.callee = nullptr;
  node.types = types;
  node.kid = kids;
  node.fixed = static_cast<uint8_t>(count);
  if (!check_function(node, function)) throw run_guard::Abort{};
  for (int32_t i = 0; i < count; ++i)
    if (!takes(node.types[i], values[i])) throw run_guard::Abort{};
  // the call back's own frame and its arguments' cells, above the native's
  constexpr int32_t frames = 2, cells = 4 + most_arguments;
  if (r->frames_left < frames || r->cells_left < cells) throw run_guard::Abort{};
  r->frames_left -= frames;
  r->cells_left -= cells;
  Cell out;
  Step s = called<as_callee, true>(node, *r, out, values);
  r->frames_left += frames;
  r->cells_left += cells;
  if (s != Step::normal) throw run_guard::Abort{};
  return out;
}

namespace {

// A call node's routine is chosen for the callee its check found (calls_noted), so that a call
// of a body with no literal block tests nothing for the activations, nor one of a body no copy
// shares passes an object. The check is out of the common step's line: the routine it leaves
// then runs the call.
void converter_noted(const Node& n);
Step converter_call(const Node& n, Run& r, Cell& out);
[[gnu::noinline]] Step call_checked(const Node& n, Run& r, Cell& out) {
  if (!check_call(n)) return Step::given_up;
  if (n.run == converter_call) converter_noted(n);
  return n.run(n, r, out);
}

template <Noting Noted>
struct Call {
  template <int Fixed, unsigned Reads>
  static Step run(const Node& n, Run& r, Cell& out) {
    if (!checked(n)) [[unlikely]] return call_checked(n, r, out);
    return called<Noted, false, Fixed, Reads>(n, r, out);
  }
};
template <Noting Noted>
constexpr Handler call = Call<Noted>::template run<-1, 0>;

// The word naming a converter's datatype in its callee's body and the cell holding its value,
// noted at the call's check once a run (no context's values move while a run goes on); none when
// the body reads otherwise now, or the word is a function's (whose values a run may hold).
void converter_noted(const Node& n) {
  const Cell* w = n.datatype_word(n.seen);
  n.slot = nullptr;
  if (!w) return;
  NodeId ctx = word::context(*w);
  if (!ctx || context::kind_of(ctx) == context::Kind::function) return;
  n.target = *w;
  n.slot = resolved_value(*w);
}
// That word's value through the run's writes, or nullptr.
inline const Cell* datatype_named(const Node& n, const Run& r) {
  if (!n.slot) return nullptr;
  if (const Write* l = logged(word::context(n.target), word::index(n.target), r)) return &l->value;
  return n.slot;
}

// A converter's call (a C++ body reading [to X! argument], whose language body the road would
// run): after the checks of its argument and room the call makes, the answer worked in place for
// the datatype its body names, when the quick reader of `to` gives one; else the call.
[[gnu::noinline]] Step converted_by_call(const Node& n, Run& r, const Cell& argument, Cell& out) {
  return called<unnoted, true>(n, r, out, &argument);
}
Step converter_call(const Node& n, Run& r, Cell& out) {
  if (!checked(n)) [[unlikely]] return call_checked(n, r, out);
  Cell answer[2];
  Step s = operand(*n.kid[0], r, answer[1], out);
  if (s != Step::normal) return s;
  if (!takes(n.types[0], answer[1])) return Step::given_up;
  const Form& callee = *n.callee;
  if (!has_room(r, room_of(n, callee))) return Step::given_up;
  if (const Cell* type = datatype_named(n, r); type && type->is(Type::datatype)) {
    answer[0] = *type;
    if (quick::to(answer[0], answer[1], out)) {
      callee.ran = true;
      return Step::normal;
    }
  }
  return converted_by_call(n, r, answer[1], out);
}

// The checks of the function a path or an object's word reaches (none when it holds anything else):
// the function found holds while the run goes on, as the walk's answer does.
[[gnu::noinline]] bool check_reached(const Node& n, const Cell* fn) {
  if (!fn || !fn->is(Type::function)) return false;
  Cell function = *fn;
  n.checked = 0;
  return check_function(n, function);
}

// A path call's checks take the place of the path's own.
template <bool Local>
struct PathCall {
  template <int Fixed, unsigned Reads>
  static Step run(const Node& n, Run& r, Cell& out) {
    const Cell* head = head_of<Local>(n, r);
    if (!head || !checked(n) || !same_cell(*head, n.seen)) {
      const Cell* fn = walked(n, r, head);
      if (!check_reached(n, fn)) return Step::given_up;
      n.seen = *head;  // what the test above compares: the walk's head, or the function itself
      n.target = *fn;
    }
    return called<as_callee, false, Fixed, Reads>(n, r, out);
  }
};

// In a form copies share, a literal string (or file, binary...) of the running copy's own body.
Step copied(const Node& n, Run& r, Cell& out) {
  out = r.copy->copied[n.index];
  return Step::normal;
}

// A sibling method, called through a word of the object the running call belongs to: the
// function that object holds there, checked as a path's is.
struct MemberCall {
  template <int Fixed, unsigned Reads>
  static Step run(const Node& n, Run& r, Cell& out) {
    const Cell* fn = field_value(owner_of(r), n.index, r);
    if ((!checked(n) || !same_cell(*fn, n.seen)) && !check_reached(n, fn)) return Step::given_up;
    return called<as_callee, false, Fixed, Reads>(n, r, out);
  }
};

// A call's routine made for its count of arguments and how each is read (ArgRead), for the
// common counts: the family's (Call, PathCall, MemberCall) general one for the rest.
unsigned arg_reads(const Node& n) {
  unsigned reads = 0;
  for (int32_t i = 0; i < n.fixed; ++i) {
    Kind k = n.kid[i]->kind;
    unsigned read = k == Kind::local ? local_arg : k == Kind::constant ? literal_arg : stepped_arg;
    reads |= read << (2 * i);
  }
  return reads;
}
template <class Family, int Fixed, unsigned... Reads>
Handler call_reading(unsigned reads, std::integer_sequence<unsigned, Reads...>) {
  Handler h = Family::template run<Fixed, 0>;
  ((reads == Reads ? (h = Family::template run<Fixed, Reads>, 0) : 0), ...);
  return h;
}
template <class Family>
Handler reading(const Node& n) {
  if (n.fixed == 1) return call_reading<Family, 1>(arg_reads(n), std::integer_sequence<unsigned, 1, 2>{});
  if (n.fixed == 2)
    return call_reading<Family, 2>(arg_reads(n), std::integer_sequence<unsigned, 1, 2, 4, 5, 6, 8, 9, 10>{});
  return Family::template run<-1, 0>;
}

// The routine of a call node for the callee its check found.
void calls_noted(const Node& n, const Form& callee, const Cell& fn) {
  if (n.kind != Kind::call) return;
  n.run = callee.pushes ? reading<Call<noted>>(n) : callee.passes() ? reading<Call<owned>>(n) : reading<Call<unnoted>>(n);
  function::BodyTraits traits = function::traits_of(function::entry_of(fn));
  if (traits.reads == Action::to && traits.datatype_word && n.fixed == 1 && !callee.pushes && !callee.passes()) {
    n.datatype_word = traits.datatype_word;
    n.run = converter_call;
  }
}

// A native or action an operator is made from, called by its name.
struct PrefixOp : PrefixFamily {
  template <Fast K>
  static Step run(const Node& n, Run& r, Cell& out) {
    if (!checked(n)) [[unlikely]] return kind_checked<PrefixOp>(n, r, out);
    // each argument checked as soon as it is made, as the call checks it, before the next runs
    Cell left, right;
    Step s = operand(*n.kid[0], r, left, out);
    if (s != Step::normal) return s;
    if (!takes(n.types[0], left)) return Step::given_up;
    s = operand(*n.kid[1], r, right, out);
    if (s != Step::normal) return s;
    if (!takes(n.types[1], right)) return Step::given_up;
    return operate(kind_of<K>(n), left, right, out);
  }
};

// The same with both arguments locals or literal values (`add n 1`), read in place.
struct PrefixLeaf : PrefixFamily {
  template <Fast K>
  static Step run(const Node& n, Run& r, Cell& out) {
    if (!checked(n)) [[unlikely]] return kind_checked<PrefixLeaf>(n, r, out);
    const Node& a = *n.kid[0];
    const Node& b = *n.kid[1];
    const Cell& left = a.kind == Kind::local ? r.slots[a.index] : a.cell;
    const Cell& right = b.kind == Kind::local ? r.slots[b.index] : b.cell;
    if (!takes(n.types[0], left) || !takes(n.types[1], right)) return Step::given_up;
    return operate(kind_of<K>(n), left, right, out);
  }
};

// The block a branch native runs for its condition, or none when it runs none.
[[gnu::always_inline]] inline Step branch_taken(const Node& n, Run& r, Cell& out, bool yes) {
  if (n.branches == Branches::chosen) return step(*n.kid[yes ? 1 : 2], r, out);
  if (yes != (n.branches == Branches::when_true)) {
    out = make_none();
    return Step::normal;
  }
  return step(*n.kid[1], r, out);
}

// The condition stepped, then its block. The condition's value is made in `out`, which the step
// owns until it returns (as a block's every expression is): with no cell of its own, the block's
// step is the routine's last call and returns straight to its caller.
[[gnu::always_inline]] inline Step condition_taken(const Node& n, Run& r, Cell& out) {
  Step s = step(*n.kid[0], r, out);
  if (s != Step::normal) return s;
  if (!takes(n.types[0], out)) return Step::given_up;
  return branch_taken(n, r, out, logic::truthy(out));
}

Step branch(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_branch(n)) return Step::given_up;
  return condition_taken(n, r, out);
}

// A branch whose condition compares a local with a literal integer (`n < 2`, `x = 0`): the
// comparison's logic worked in line when the local holds an integer too and the condition's node
// is checked in this run; else the general step. A local found holding anything else leaves the
// node the general routine (it may be a float's loop).
// K: the comparison the routine is made for (by_comparison), or Fast::none for the node's own; a
// routine made for one meeting a node checked for another leaves the node the general one.
Handler by_comparison(Fast kind);
template <Fast K = Fast::none>
Step branch_compare(const Node& n, Run& r, Cell& out) {
  const Node& c = *n.kid[0];
  if (!checked(n) || !checked(c)) [[unlikely]] return branch(n, r, out);
  const Cell& left = r.slots[c.kid[0]->index];
  if (!left.is(Type::integer)) [[unlikely]] {
    n.run = branch;
    return branch(n, r, out);
  }
  if (K != Fast::none && c.fast != K) [[unlikely]] {
    n.run = branch_compare<>;
    return branch_compare<>(n, r, out);
  }
  if (c.fast < Fast::equal || !takes(n.types[0], make_logic(false))) return branch(n, r, out);
  if (K == Fast::none) n.run = by_comparison(c.fast);
  int32_t x = left.int_value(), y = c.kid[1]->cell.int_value();
  bool yes;
  switch (kind_of<K>(c)) {  // a comparison: never declines, as integer_op works it
    case Fast::equal: case Fast::strict_equal: yes = x == y; break;
    case Fast::not_equal: yes = x != y; break;
    case Fast::lesser: yes = x < y; break;
    case Fast::greater: yes = x > y; break;
    case Fast::lesser_or_equal: yes = x <= y; break;
    default: yes = x >= y; break;
  }
  return branch_taken(n, r, out, yes);
}
Handler by_comparison(Fast kind) {
  switch (kind) {
    case Fast::equal: return branch_compare<Fast::equal>;
    case Fast::strict_equal: return branch_compare<Fast::strict_equal>;
    case Fast::not_equal: return branch_compare<Fast::not_equal>;
    case Fast::lesser: return branch_compare<Fast::lesser>;
    case Fast::greater: return branch_compare<Fast::greater>;
    case Fast::lesser_or_equal: return branch_compare<Fast::lesser_or_equal>;
    case Fast::greater_or_equal: return branch_compare<Fast::greater_or_equal>;
    default: return branch_compare<>;
  }
}

template <bool any>
Step any_all(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_block_native(n)) return Step::given_up;
  // each value made in `out`, the step's own until it returns
  for (int32_t i = 0; i < n.count; ++i) {
    Step s = step(*n.kid[i], r, out);
    if (s != Step::normal) return s;
    if (out.is(Type::unset)) return Step::given_up;
    if (logic::truthy(out) == any) {
      if (!any) out = make_none();
      return Step::normal;
    }
  }
  // any of no true value, or all of an empty block: none; all of true values: the last
  if (any || n.count == 0) out = make_none();
  return Step::normal;
}

Step case_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_block_native(n)) return Step::given_up;
  for (int32_t i = 0; i < n.count; i += 2) {
    Step s = step(*n.kid[i], r, out);  // the condition made in `out`, as a branch's is
    if (s != Step::normal) return s;
    if (out.is(Type::unset)) return Step::given_up;
    if (logic::truthy(out)) return step(*n.kid[i + 1], r, out);
  }
  out = make_none();
  return Step::normal;
}

Step pass_value(const Node&, Run& r, Cell& out) {
  out = r.pass;
  return Step::normal;
}

// A loop's word set to the pass's value, as the native sets it: a plain value, by the rules of a
// set-word of that word.
[[gnu::always_inline]] inline Step set_for_pass(const Node& setter, Run& r, const Cell& value) {
  if (!in(plain_types, value.type())) return Step::given_up;
  r.pass = value;
  Cell set;
  return step(setter, r, set);
}

// A pass's step, as its loop goes on from it: normal, the loop's own ending (broke, the loop's
// value then break's), or the run's.
[[gnu::always_inline]] inline Step passed(Step s, Run& r, Cell& out) {
  if (s < Step::broke) [[likely]] return s;
  out = s == Step::broke ? r.broken : make_unset();
  return s == Step::continued ? Step::normal : s;
}

// A loop's pass: its word set (when it has one), then its body, whose value is the loop's so far,
// as the native's loop frame keeps it. A termination request waiting gives the run up before the
// pass; the series made in earlier passes are no longer taken for the run's own (Run::fresh), so
// that each pass may note those it makes.
template <bool Word>
[[gnu::always_inline]] inline Step loop_pass(const Node& n, Run& r, int32_t made, const Cell& value, Cell& out) {
  if (signals::pending()) return Step::given_up;
  r.made = made;
  if constexpr (Word) {
    Step s = set_for_pass(*n.kid[2], r, value);
    if (s != Step::normal) return s;
  }
  return step(*n.kid[1], r, out);
}

// loop and repeat: none for a count below 1, else the passes.
Step repeat_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_loop(n)) return Step::given_up;
  Cell count_value;
  Step s = step_into(*n.kid[0], r, count_value, out);
  if (s != Step::normal) return s;
  if (!takes(n.types[0], count_value) || count_value.is(Type::unset)) return Step::given_up;
  int64_t count = natives::loop_count(count_value);
  if (count <= 0) {
    out = make_none();
    return Step::normal;
  }
  int32_t made = r.made;
  out = make_unset();
  for (int64_t i = 1; i <= count; ++i) {
    s = passed(n.count > 2 ? loop_pass<true>(n, r, made, make_integer(static_cast<int32_t>(i)), out)
                           : loop_pass<false>(n, r, made, out, out),
               r, out);
    if (s != Step::normal) return s == Step::broke ? Step::normal : s;
  }
  return Step::normal;
}

// Whether foreach walks the series as the road does: a block's cells, or text's characters as
// pick gives them when its entry is the one every series shares.
inline bool walked(const Cell& data) {
  return series::is_cell_series(data.type()) ||
         (series::is_char_series(data.type()) &&
          registry::raw_entry(data.type(), Action::pick) == registry::raw_entry(Type::series, Action::pick));
}

// A pass's words (the node's setters from kids[2] on) set to a block's cells, or text's
// characters, from i on, none past the tail, as foreach's and remove-each's natives set them.
inline Step words_for_pass(const Node& n, Run& r, const Cell& data, int32_t i, int32_t words) {
  int32_t length = series::length_total(data);
  bool cells = series::is_cell_series(data.type());
  for (int32_t k = 0; k < words; ++k) {
    Cell value = i + k >= length ? make_none() : cells ? block::cells(data)[i + k] : series::unit_value(data, i + k);
    if (Step s = set_for_pass(*n.kid[2 + k], r, value); s != Step::normal) return s;
  }
  return Step::normal;
}

// foreach of a block of words over a block's cells or text's characters: each pass sets the
// words to the values from its position on, none past the tail, as the native sets them, and the
// next pass starts as many values on.
[[gnu::noinline]] Step foreach_words(const Node& n, Run& r, const Cell& data, Cell& out) {
  int32_t words = n.count - 2, made = r.made;
  for (int32_t i = series_head(data) < 0 ? 0 : series_head(data); i < series::length_total(data); i += words) {
    if (signals::pending()) return Step::given_up;
    r.made = made;
    if (Step s = words_for_pass(n, r, data, i, words); s != Step::normal) return s;
    if (Step s = passed(step(*n.kid[1], r, out), r, out); s != Step::normal) return s == Step::broke ? Step::normal : s;
  }
  return Step::normal;
}

// foreach of two words over a map: each pass sets them to a key and its value, as the native's
// step gives them (map::foreach_step: the key as scripts see it, text a fresh copy), passing over
// the pairs removed; the count of pairs is read again at every pass, as the body may add some.
[[gnu::noinline]] Step foreach_map(const Node& n, Run& r, const Cell& m, Cell& out) {
  if (n.count - 2 != 2) return Step::given_up;  // the native raises
  int32_t made = r.made;
  for (int32_t p = 0;; p += 2) {
    while (p + 1 < map::cells_total(m) && !map::present(m, p)) p += 2;
    if (p + 1 >= map::cells_total(m)) break;
    if (signals::pending()) return Step::given_up;
    r.made = made;
    Cell key;
    if (!key_given(r, map::entries(m)[p], key)) return Step::given_up;
    Cell value = map::entries(m)[p + 1];
    if (Step s = set_for_pass(*n.kid[2], r, key); s != Step::normal) return s;
    if (Step s = set_for_pass(*n.kid[3], r, value); s != Step::normal) return s;
    if (Step s = passed(step(*n.kid[1], r, out), r, out); s != Step::normal) return s == Step::broke ? Step::normal : s;
  }
  return Step::normal;
}

// foreach of one word over a block's cells (any other series gives the run up), the length read
// again at every pass, as the body may change the block.
Step foreach_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_loop(n)) return Step::given_up;
  Cell data;
  Step s = step_into(*n.kid[0], r, data, out);
  if (s != Step::normal) return s;
  if (!takes(n.types[0], data)) return Step::given_up;
  if (data.is(Type::map)) {
    if (!n.fixed) return Step::given_up;  // the native raises
    out = make_unset();
    return foreach_map(n, r, data, out);
  }
  if (!walked(data)) return Step::given_up;
  bool cells = series::is_cell_series(data.type());
  int32_t made = r.made;
  out = make_unset();
  if (n.fixed) [[unlikely]] return foreach_words(n, r, data, out);
  for (int32_t i = series_head(data) < 0 ? 0 : series_head(data); i < series::length_total(data); ++i) {
    Cell value = cells ? block::cells(data)[i] : series::unit_value(data, i);
    if ((s = passed(loop_pass<true>(n, r, made, value, out), r, out)) != Step::normal)
      return s == Step::broke ? Step::normal : s;
  }
  return Step::normal;
}

// remove-each over a block the run made or keeps (any other series gives the run up): each pass
// sets the words as foreach's does, then a true value of its body removes the values it set them
// to, as the native removes them, and the next pass starts where they were; continue keeps them,
// break ends the loop. The answer is the block.
Step remove_each_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_loop(n)) return Step::given_up;
  Cell data;
  Step s = step_into(*n.kid[0], r, data, out);
  if (s != Step::normal) return s;
  if (!takes(n.types[0], data) || !changeable(r, data)) return Step::given_up;
  int32_t words = n.fixed ? n.count - 2 : 1, made = r.made;
  for (int32_t i = series_head(data) < 0 ? 0 : series_head(data); i < series::length_total(data);) {
    if (signals::pending()) return Step::given_up;
    r.made = made;
    if (Step set = words_for_pass(n, r, data, i, words); set != Step::normal) return set;
    Cell value;
    s = step_into(*n.kid[1], r, value, out);  // a return's value is the call's
    if (s == Step::broke) break;
    if (s != Step::normal && s != Step::continued) return s;
    if (s == Step::normal && logic::truthy(value)) {
      if (!removed(data, i, words)) return Step::given_up;
    } else {
      i += words;
    }
  }
  out = data;
  return Step::normal;
}

// while: its condition, then its body while the condition is true; unset, as the native leaves it.
Step while_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_block_loop(n, natives::Native::while_, 2)) return Step::given_up;
  int32_t made = r.made;
  for (;;) {
    if (signals::pending()) return Step::given_up;
    r.made = made;
    Cell condition;
    Step s = step_into(*n.kid[0], r, condition, out);
    if (s != Step::normal) return s;
    if (condition.is(Type::unset)) return Step::given_up;
    if (!logic::truthy(condition)) break;
    if ((s = passed(step(*n.kid[1], r, out), r, out)) != Step::normal) {
      if (s == Step::broke) break;
      return s;
    }
  }
  out = make_unset();
  return Step::normal;
}

// until: its body until its value is true, which is the loop's; continue goes to the next pass
// without asking, break ends the loop with unset, as the native has them. An unset value gives
// the run up: the native raises. forever never asks.
Step until_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_block_loop(n, n.fixed ? natives::Native::forever_ : natives::Native::until, 1))
    return Step::given_up;
  int32_t made = r.made;
  for (;;) {
    if (signals::pending()) return Step::given_up;
    r.made = made;
    Step s = step(*n.kid[0], r, out);
    if (s == Step::continued) continue;
    if (s == Step::broke) {
      out = r.broken;
      return Step::normal;
    }
    if (s != Step::normal) return s;
    if (n.fixed) continue;
    if (out.is(Type::unset)) return Step::given_up;
    if (logic::truthy(out)) return Step::normal;
  }
}

// forall: the body at each position of the series the word holds, the word read again after
// each pass (the body may move it) and set one on; set back to where it started at the end, or
// left where a break leaves it, as the native has it. A series the native does not walk, or the
// word moved to another series (the native raises), gives the run up.
Step forall_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_block_loop(n, natives::Native::forall_, 2, 1)) return Step::given_up;
  Cell start;
  Step s = step(*n.kid[0], r, start);
  if (s != Step::normal) return s;
  if (!series::is_cell_series(start.type()) && !series::is_char_series(start.type())) return Step::given_up;
  int32_t made = r.made;
  out = make_unset();
  for (;;) {
    Cell current;
    if ((s = step(*n.kid[0], r, current)) != Step::normal) return s;
    if (series_head(current) >= series::length_total(current)) break;
    if (signals::pending()) return Step::given_up;
    r.made = made;
    s = step(*n.kid[1], r, out);
    if (s == Step::broke) {
      out = r.broken;
      return Step::normal;
    }
    if ((s = passed(s, r, out)) != Step::normal) return s;
    if ((s = step(*n.kid[0], r, current)) != Step::normal) return s;
    if (current.type() != start.type() || series_node(current) != series_node(start)) return Step::given_up;
    set_series_head(current, series_head(current) + 1);
    if ((s = set_for_pass(*n.kid[2], r, current)) != Step::normal) return s;
  }
  return set_for_pass(*n.kid[2], r, start);
}

// Where switch finds its block (natives::switch_target), under the guard: a comparison that
// raised gives the run up (-2).
[[gnu::noinline]] int32_t switch_found(const Cell& value, const Cell& cases) {
  int32_t at = -2;
  return under_guard([&] { at = natives::switch_target(value, cases); }) ? at : -2;
}

// switch: the value, then the block found among the cases, run as the native runs it; none when
// no case matches.
Step switch_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_switch(n)) return Step::given_up;
  Cell value;
  Step s = step_into(*n.kid[0], r, value, out);
  if (s != Step::normal) return s;
  if (!takes(n.types[0], value) || value.is(Type::unset)) return Step::given_up;
  int32_t at = switch_found(value, n.target);
  if (at == -2) return Step::given_up;
  if (at < 0) {
    if (n.fixed) return step(*n.kid[n.count - 1], r, out);  // switch/default's block
    out = make_none();
    return Step::normal;
  }
  // the block's place among the blocks of the cases: its node
  const Cell* c = block::cells(n.target);
  int32_t k = 1;
  for (int32_t i = series_head(n.target); i < at; ++i) k += c[i].is(Type::block) ? 1 : 0;
  return step(*n.kid[k], r, out);
}

// break or continue in a loop's body: the loop ends, or the pass, its value unset (the loop's
// frame's result slot, as the natives leave it).
// exit: the call ends, its value unset, as the native leaves it.
// break/return: the loop ends with the value, where the native puts it in the loop's result slot.
Step exit_loop(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_exit_loop(n)) return Step::given_up;
  if (n.index == static_cast<int>(natives::Native::exit_)) {
    out = make_unset();
    return Step::returned;
  }
  if (n.index != static_cast<int>(natives::Native::break_)) return Step::continued;
  if (!n.count) {
    r.broken = make_unset();
    return Step::broke;
  }
  Step s = step_into(*n.kid[0], r, r.broken, out);
  return s == Step::normal ? Step::broke : s;
}

// try: its block's value. An error raised in it gives the run up, as any does: the interpreter's
// replay raises it again, where try makes its error value with the records it reads. The other
// exits go through, as plain try lets them.
Step try_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_block_native(n)) return Step::given_up;
  return step(*n.kid[0], r, out);
}

// try/all: as try, but an exit from its block (break, continue, return, exit, throw), which it
// catches, gives the run up.
Step try_all(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_block_native(n)) return Step::given_up;
  Step s = step(*n.kid[0], r, out);
  return s == Step::normal ? s : Step::given_up;
}

// set or get of a lit-word: its setter's or reader's step, once the word holds the native.
bool check_word_access(const Node& n) {
  bool again = false;
  const Cell* v = native_held(n, n.index, again);
  if (!v || again) return v != nullptr;
  uint32_t summary;
  const Cell* e = entries(*v, n.index == static_cast<int>(natives::Native::set_) ? 2 : 1, &summary);
  return e && typeset::has(e[0], Type::word) && saw(n, *v);
}
Step word_access(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_word_access(n)) return Step::given_up;
  return step(*n.kid[0], r, out);
}

// catch: its block's value, or the value of a throw met in it, in a call of the run or not; the
// other exits go through.
Step catch_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_block_native(n)) return Step::given_up;
  Step s = step(*n.kid[0], r, out);
  if (s != Step::thrown) return s;
  out = r.thrown;
  return Step::normal;
}

// catch/name: the name's value first (an argument, made before the block runs), then the block;
// a throw whose name it takes is its value, any other goes on. A name the native might refuse
// (a block holding anything but words) gives the run up.
bool names_given(const Cell& name) {
  if (name.is(Type::word)) return true;
  if (!name.is(Type::block)) return false;
  Cell names = name;
  for (int32_t i = 0; i < block::vs_length(names); ++i)
    if (!block::vs_head(names)[i].is(Type::word)) return false;
  return true;
}
Step named_catch(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_block_native(n)) return Step::given_up;
  Cell name;
  Step s = step_into(*n.kid[1], r, name, out);
  if (s != Step::normal) return s;
  if (!names_given(name)) return Step::given_up;
  s = step(*n.kid[0], r, out);
  if (s != Step::thrown || !natives::name_matches(r.thrown_name, name)) return s;
  out = r.thrown;
  return Step::normal;
}

// throw: its value goes to the run's catch (none in the run gives the run up, where it ends);
// throw/name makes its name, a word, after the value.
Step throw_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_valued(n, n.index)) return Step::given_up;
  Step s = step(*n.kid[0], r, out);
  if (s != Step::normal) return s;
  if (!takes(n.types[0], out)) return Step::given_up;
  Cell name = make_unset();
  if (n.count == 2) {
    s = step_into(*n.kid[1], r, name, out);
    if (s != Step::normal) return s;
    if (!name.is(Type::word)) return Step::given_up;
  }
  r.thrown = out;
  r.thrown_name = name;
  return Step::thrown;
}

Step return_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_return(n)) return Step::given_up;
  Step s = step(*n.kid[0], r, out);
  if (s != Step::normal) return s;
  return takes(n.types[0], out) ? Step::returned : Step::given_up;
}

// A branch's block made before a function it calls had its argument list, or one the road cannot
// take (fixed): the interpreter runs the call, and its callees may take the road (nothing was
// thrown away for them).
Step unmade(const Node& n, Run&, Cell&) {
  if (!n.fixed) n.callee->met_unmade = true;
  callee_off = true;
  return Step::given_up;
}

// The cell a word of a function's context holds its value in: in the run's latest call of that
// function, or, while the run has no call open, in the interpreter's (after the run's own writes);
// nullptr when the run has calls open and none of that function noted (one of them may be its
// latest: only the calls of bodies holding literal blocks are noted, and only those blocks hold
// such words).
const Cell* outer_slot(const Node& n, const Run& r) {
  NodeId ctx = word::context(n.cell);
  for (const Activation* a = r.top; a; a = a->below)
    if (a->context == ctx) return a->slots + word::index(n.cell);
  return r.frames_left == r.frames_start ? node_value(n, r) : nullptr;
}

Step outer(const Node& n, Run& r, Cell& out) {
  const Cell* v = outer_slot(n, r);
  if (!v || !in(plain_types, v->type())) return Step::given_up;
  out = *v;
  return Step::normal;
}

// A set-word of a function's context sets the slot of the run's latest call of it.
Step set_outer(const Node& n, Run& r, Cell& out) {
  Step s = step(*n.kid[0], r, out);
  if (s != Step::normal) return s;
  if (!in(plain_types, out.type())) return Step::given_up;
  NodeId ctx = word::context(n.cell);
  for (const Activation* a = r.top; a; a = a->below)
    if (a->context == ctx) {
      a->slots[word::index(n.cell)] = out;
      return Step::normal;
    }
  return Step::given_up;
}

// reduce on a block: each expression's value, as the interpreter's reduce evaluates them one
// after another in its own frame, into a new block. The block's steps run on a form of their own
// (reduced_form_of), within the room its cost leaves.
constexpr int32_t most_reduced = 32;
Step reduce_(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_block_native(n)) return Step::given_up;
  Cell block;
  Step s = step_into(*n.kid[0], r, block, out);
  if (s != Step::normal) return s;
  return reduced(block, r, out);
}

// do of a block or paren worked out: its expressions run on a form of their own, the last one's
// value do's, its exits going through. The room counts do's frame with its refinements' cells
// and the block's frame, as the node of a literal block's do counts them.
Step do_value(const Node& n, Run& r, Cell& out) {
  if (!checked(n) && !check_block_native(n)) return Step::given_up;
  Cell block;
  Step s = step_into(*n.kid[0], r, block, out);
  if (s != Step::normal) return s;
  if (!block.is(Type::block) && !block.is(Type::paren)) return Step::given_up;
  // the form found for the block met last in this run (no form goes while a run goes on)
  const Form* f = n.callee;
  if (n.head_run != run_number || !same_cell(block, n.target)) {
    f = reduced_form_of(block);
    if (!f) return Step::given_up;
    n.callee = f;
    n.target = block;
    n.head_run = run_number;
  }
  return form_value(*f, r, 3, 12, out);
}

}  // namespace


Step reduced(const Cell& block, Run& r, Cell& out, bool inner) {
  if (!block.is(Type::block)) return Step::given_up;
  Step s = Step::normal;
  const Form* f = reduced_form_of(block);
  if (!f) return Step::given_up;
  const Node& whole = f->nodes[f->body_index];
  int32_t frames = f->frames + 1, cells = f->cells + 3 + whole.count;
  if (whole.count > most_reduced || r.frames_left < frames || r.cells_left < cells) return Step::given_up;
  Cell values[most_reduced];
  r.frames_left -= frames;
  r.cells_left -= cells;
  for (int32_t i = 0; i < whole.count && s == Step::normal; ++i) {
    s = step_into(*whole.kid[i], r, values[i], out);
    if (s == Step::normal && values[i].is(Type::unset)) s = Step::given_up;
  }
  r.frames_left += frames;
  r.cells_left += cells;
  if (s != Step::normal) return Step::given_up;
  return made_block(r, block, values, whole.count, out, inner) ? Step::normal : Step::given_up;
}

namespace {

bool leaf(const Node& n) { return n.kind == Kind::local || n.kind == Kind::constant; }

// An operator between a local and a literal integer.
bool compares_local(const Node& c) {
  return c.kind == Kind::infix && c.kid[0]->kind == Kind::local && c.kid[1]->kind == Kind::constant &&
         c.kid[1]->cell.is(Type::integer);
}

Handler handler(const Node& n) {
  switch (n.kind) {
    case Kind::constant: return constant;
    case Kind::local: return local;
    case Kind::global: return n.fixed ? global_function : global;
    case Kind::set_local: return set_local;
    case Kind::set_global: return set_global;
    case Kind::member: return member;
    case Kind::set_member: return set_member;
    case Kind::member_call: return reading<MemberCall>(n);
    case Kind::copied: return copied;
    case Kind::paren: case Kind::block: return n.count == 0 ? empty : n.count == 2 ? sequence2 : sequence;
    case Kind::call: return call<unnoted>;
    case Kind::prefix_op:
      return leaf(*n.kid[0]) && leaf(*n.kid[1]) ? PrefixLeaf::run<Fast::none> : PrefixOp::run<Fast::none>;
    case Kind::path_value: return n.head >= 0 ? path_value<true> : path_value<false>;
    case Kind::pick_path: return pick_path;
    case Kind::poke_path: return poke_path;
    case Kind::path_call: return n.head >= 0 ? reading<PathCall<true>>(n) : reading<PathCall<false>>(n);
    case Kind::set_path: return set_path;
    case Kind::infix:
      if (n.kid[0]->kind == Kind::local && n.kid[1]->kind == Kind::constant) return LocalConstant::run<Fast::none>;
      switch (n.kid[1]->kind) {
        case Kind::constant: return InfixTo<Kind::constant>::run<Fast::none>;
        case Kind::local: return InfixTo<Kind::local>::run<Fast::none>;
        case Kind::global: return InfixTo<Kind::global>::run<Fast::none>;
        case Kind::member: return InfixTo<Kind::member>::run<Fast::none>;
        default:
          if (n.kid[0]->kind == Kind::constant) return InfixFrom<Kind::constant>::run<Fast::none>;
          if (n.kid[0]->kind == Kind::local) return InfixFrom<Kind::local>::run<Fast::none>;
          return Infix::run<Fast::none>;
      }
    case Kind::branch: return compares_local(*n.kid[0]) ? branch_compare<> : branch;
    case Kind::return_: return return_;
    case Kind::exit_loop: return exit_loop;
    case Kind::try_: return n.fixed ? try_all : try_;
    case Kind::word_access: return word_access;
    case Kind::catch_: return n.count == 2 ? named_catch : catch_;
    case Kind::throw_: return throw_;
    case Kind::unmade: return unmade;
    case Kind::any_all: return n.index == static_cast<int>(natives::Native::any_) ? any_all<true> : any_all<false>;
    case Kind::native_call: return native_call;
    case Kind::native_path: return native_path;
    case Kind::infix_native: return infix_native;
    case Kind::case_: return case_;
    case Kind::switch_: return switch_;
    case Kind::repeat_: return repeat_;
    case Kind::foreach_: return foreach_;
    case Kind::remove_each: return remove_each_;
    case Kind::pass_value: return pass_value;
    case Kind::while_: return while_;
    case Kind::until_: return until_;
    case Kind::forall_: return forall_;
    case Kind::outer: return outer;
    case Kind::set_outer: return set_outer;
    case Kind::reduce: return reduce_;
    case Kind::compose: return compose_;
    case Kind::do_value: return do_value;
    case Kind::body_call: return body_call;
    case Kind::make_object: return make_object;
    case Kind::new_field: return new_field;
    case Kind::set_new_field: return set_new_field;
  }
  return nullptr;
}

}  // namespace

void link(Form& f) {
  // a paren or block of one expression stands for that expression
  auto standing = [&f](int32_t i) {
    const Node* n = &f.nodes[i];
    while ((n->kind == Kind::paren || n->kind == Kind::block) && n->count == 1) n = &f.nodes[f.kids[n->first]];
    return n;
  };
  f.linked.resize(f.kids.size());
  for (size_t k = 0; k < f.kids.size(); ++k) f.linked[k] = standing(f.kids[k]);
  for (Node& n : f.nodes) n.kid = f.linked.data() + n.first;
  for (Node& n : f.nodes) n.run = handler(n);
  // room for the types of the arguments a node checks: a call's each, an operator's or prefix
  // native's two, a branch's condition, return's value
  auto checked_arguments = [](const Node& n) -> size_t {
    switch (n.kind) {
      case Kind::call: case Kind::path_call: case Kind::native_call: case Kind::body_call: case Kind::native_path:
      case Kind::member_call:
        return n.count;
      case Kind::prefix_op: case Kind::infix_native: return 2;
      case Kind::branch: case Kind::return_: case Kind::switch_: case Kind::repeat_: case Kind::foreach_:
      case Kind::throw_: case Kind::remove_each:
        return 1;
      default: return 0;
    }
  };
  size_t room = 0;
  for (const Node& n : f.nodes) room += checked_arguments(n);
  f.types.assign(room, 0);
  size_t at = 0;
  for (Node& n : f.nodes) {
    size_t k = checked_arguments(n);
    n.types = k ? f.types.data() + at : nullptr;
    at += k;
  }
  for (Node& n : f.nodes)
    if (n.kind == Kind::unmade) n.callee = &f;  // the form made again once the node is met
  f.body = standing(f.body_index);
}

namespace {

// Writes the words the run set to their contexts, as the set-words would have.
// A set object's word is marked so, as the set-word marks it.
[[gnu::noinline]] void mark_fields(const Run& r) {
  for (int32_t i = 0; i < r.writes; ++i)
    if (r.fields & (1u << i)) context::word_at(r.log[i].context, r.log[i].index)->header |= Cell::flag_word_set;
}

[[gnu::always_inline]] inline void commit(Run& r) {
  if ((r.pokes | r.copies) != 0) [[unlikely]] keep_changes(r);
  for (int32_t i = 0; i < r.writes; ++i) context::values(r.log[i].context)[r.log[i].index] = r.log[i].value;
  if (r.fields) [[unlikely]] mark_fields(r);
  r.writes = 0;
  r.fields = 0;
  r.written = 0;
  r.appends = 0;
}

// A run's start: a new number for the nodes' checks.
void begin_run() {
  ++run_number;
  run_cycles = gc::stats().cycles;
}

// A form left off the road only because a function it calls had not been called yet.
bool made_again(const Form* f) { return f && !f->pure && f->unmade_list && f->retries > 0; }

bool road_open() { return enabled && !trace::enabled && !replaying && !signals::pending(); }
bool worth(const Form* f) { return f && f->pure && !(f->aborts > 64 && f->aborts > f->runs / 4); }

}  // namespace

// A call the road does not take. A form holding loops keeps their passes off the road while it
// lives: one that is not worth running, or whose function is called with values no run holds (a
// function as an argument), is given up for good, and the loops' passes take the road again.
[[gnu::noinline]] Outcome declined(const Cell& function, const Form* f) {
  if (f && f->pure && f->holds_loops) forget(function);
  return Outcome::declined;
}

Outcome try_call(const Cell& function, const Cell& body, const Cell* args, Cell* result) {
  if (!road_open()) return Outcome::declined;
  const Form* f = form_of(function, body);
  if (!worth(f)) return declined(function, f);
  Cell own[most_slots];
  for (int32_t i = 0; i < f->slots; ++i) {
    if (!in(plain_types, args[i].type())) return declined(function, f);
    own[i] = args[i];
  }
  // the body's frame and cells: the call's own are pushed already
  Run r(own, stack::frame_capacity - stack::frame_depth() - f->frames,
        stack::value_capacity - 2 - stack::depth() - f->cells);
  if (r.frames_left < 0 || r.cells_left < 0) return Outcome::declined;
  begin_run();
  callee_off = false;
  Cell out;
  Running running(r);
  // the call itself is open: its context's values are the run's
  r.frames_start = -1;
  Activation a{f->context, own, nullptr};
  if (f->pushes) r.top = &a;
  r.copy = f;
  run_guard::collection_due = false;
  if (step(*f->body, r, out) >= Step::given_up) {  // a loop's exit never leaves its loop
    undo_run(r);
    // A collection that came due is the interpreter's to run: no reason to leave the road, nor to
    // keep the call's callees and loops off it once the collection has run. A body holding a loop
    // that makes garbage may give up so at every call, throwing away the passes before the
    // collection: once such are two, more than its runs finished and none finished from another
    // run, its loops' passes take the road one by one again, each giving up alone.
    if (run_guard::collection_due) {
      if (f->holds_loops && ++f->collected > 1 && f->collected > f->runs && !f->ran) forget(function);
      return Outcome::declined;
    }
    // not a form that runs when called from other runs, nor one that met a branch made before
    // its function's first call (it is made again instead)
    if (++f->aborts >= (callee_off ? 8 : 64) && f->runs == 0 && !f->ran && !f->met_unmade) forget(function);
    return callee_off ? Outcome::declined : Outcome::thrown_away;
  }
  ++f->runs;
  commit(r);
  *result = out;
  return Outcome::done;
}

Loop::Loop(Shape shape, const Cell& condition, const Cell& body)
    : shape_(shape), condition_block_(condition), body_block_(body), below_(innermost) {
  innermost = this;
}

void Loop::form_taken(const Form* f) {
  for (Loop* l = innermost; l; l = l->below_)
    if (l->body_ == f || l->condition_ == f) l->fresh_ = true;
}

bool Loop::forms() {
  body_ = block_form_of(body_block_);
  condition_ = shape_ == Shape::while_ ? block_form_of(condition_block_) : nullptr;
  return worth(body_) && (shape_ != Shape::while_ || worth(condition_));
}

// The most passes one run of a loop's passes takes: a run given up for a collection coming due
// throws away the passes before it.
constexpr int64_t most_chunk = 64;

// What a loop's run holds of its logs after each pass, and the most one pass added to each: a run
// ends before a pass that could fill one (which would give it up).
struct Growth {
  int32_t writes = 0, appends = 0;
  int32_t most_writes = 0, most_appends = 0;
};
[[gnu::noinline]] bool room_for_pass(const Run& r, Growth& g) {
  g.most_writes = std::max(g.most_writes, r.writes - g.writes);
  g.most_appends = std::max(g.most_appends, r.appends - g.appends);
  g.writes = r.writes;
  g.appends = r.appends;
  // a long log slows every read of a word the run wrote
  return r.writes <= most_writes / 2 && r.writes + g.most_writes <= most_writes &&
         r.appends + g.most_appends <= most_appends && r.copies < 64 && r.pokes < 4096;
}

// The fed word's value for the pass `at`, written where the word lives (the native's pass sets it
// so), or in the run's log when the run set the word already. Not at the tail of the block it is
// fed from, nor a value other than those a word stands for (a function, which a node may have
// checked as its callee): the native sets that one, and the run that takes it checks again.
Loop::Fed Loop::fed(Run& r, Cell* slot, int64_t at) {
  if (feed_ == Feed::cells && at >= series::length_total(series_)) return Fed::tail;  // read at every pass
  Cell value = fed_value(at);
  if (!in(plain_types, value.type())) return Fed::other;
  if (Write* l = logged(word::context(word_), word::index(word_), r)) [[unlikely]]
    l->value = value;
  else
    *slot = value;
  return Fed::set;
}

// One pass: while's condition, then the body (until's, whose value may end the loop).
[[gnu::always_inline]] inline void Loop::ran(Run& r, Cell& out, Outcome& o) {
  if (condition_) {
    if (step(*condition_->body, r, out) != Step::normal || out.is(Type::unset)) {
      o.failed = condition_;
      return;
    }
    o.ends = !logic::truthy(out);
    if (o.ends) return;
  }
  if (step(*body_->body, r, out) != Step::normal) {
    o.failed = body_;
    return;
  }
  if (shape_ == Shape::until) {
    if (out.is(Type::unset)) o.failed = body_;
    else o.ends = logic::truthy(out);
  }
}

// The passes after a run's first, which ran well, up to `chunk` in all, as the native's would run
// them, until one ends the loop (while's condition false, until's body true, foreach's block at its
// tail). Between two passes nothing but the native's own step could look: each pass sees the
// words the one before set. `o.done` counts the passes that ran through, the first among them.
[[gnu::always_inline]] inline void Loop::more_passes(Run& r, Cell& out, int64_t at, int64_t chunk, Outcome& result) {
  Growth grown;
  Outcome o = result;
  for (;;) {
    if (o.done == chunk || signals::pending() || r.fields != 0) break;
    // a pass that added nothing to the logs leaves room for one more like it
    if ((r.writes != grown.writes || r.appends != grown.appends || (r.copies | r.pokes) != 0) &&
        !room_for_pass(r, grown))
      break;
    r.made = 0;  // a series an earlier pass made is one the native's pass did not, as in bodies
    if (feed_ != Feed::none) {
      if (!o.fed_slot) o.fed_slot = context::values(word::context(word_)) + word::index(word_);
      Fed f = fed(r, o.fed_slot, at + o.done);
      if (f != Fed::set) {
        o.ends = f == Fed::tail;
        break;
      }
    }
    ran(r, out, o);
    if (o.failed || o.ends) break;  // an ending pass's count matters to no native
    ++o.done;
  }
  result = o;
}

Loop::Pass Loop::pass(int64_t at, int64_t most, int64_t& passes) {
  passes = 0;
  if (given_up_ > 2 || !road_open()) return Pass::interpreter;
  if (fresh_ && !forms()) {
    // a block that calls a function not called yet is made again once the native's pass has
    if (!made_again(body_) && !made_again(condition_)) given_up_ = 3;
    return Pass::interpreter;
  }
  if (fresh_) {
    // the pass's blocks run in the loop's frame, above its result slot, where every pass starts
    frames_left_ = stack::frame_capacity - stack::frame_depth() - body_->frames;
    cells_left_ = stack::value_capacity - 2 - stack::depth() - body_->cells;
    if (condition_) {
      frames_left_ = std::min(frames_left_, stack::frame_capacity - stack::frame_depth() - condition_->frames);
      cells_left_ = std::min(cells_left_, stack::value_capacity - 2 - stack::depth() - condition_->cells);
    }
    // until runs its body in a frame of its own
    if (shape_ == Shape::until) {
      --frames_left_;
      --cells_left_;
    }
    begin_run();
    fresh_ = false;
  }
  if (frames_left_ < 0 || cells_left_ < 0) return Pass::interpreter;
  if (feed_ == Feed::cells) {
    // a pass fed another value than those a word stands for (a function, which a node may have
    // checked as its callee), or the one after it: the nodes check the word again
    bool plain = in(plain_types, block::cells(series_)[at].type());
    if (!plain || !fed_plain_) begin_run();
    fed_plain_ = plain;
  }
  Run r(nullptr, frames_left_, cells_left_);
  Cell out;
  callee_off = false;
  run_guard::collection_due = false;
  Running running(r);
  Outcome o{};
  ran(r, out, o);
  if (!o.failed && !o.ends) {
    o.done = 1;
    // a log of objects' fields (each object's at the same indexes) slows every read of a word
    // the run wrote: such passes are worth a run each
    if (most > 1 && chunk_ > 1 && r.fields == 0) more_passes(r, out, at, std::min({most, chunk_, chunk_cap_}), o);
  }
  if (o.failed) {
    undo_run(r);
    if (o.fed_slot) *o.fed_slot = fed_value(at);  // as the native set it for the pass it runs now
    fresh_ = true;
    chunk_ = 1;
    // Given up after passes that ran: the native's pass, the run's first, ran well, and its calls
    // may take the road; the next run takes the passes one by one again, and no run takes more
    // passes than ran here but for a collection.
    if (o.done > 0) {
      if (!run_guard::collection_due) chunk_cap_ = o.done;
      return Pass::interpreter;
    }
    if (!run_guard::collection_due) {
      ++o.failed->aborts;
      ++given_up_;
    }
    // given up at a function with no form, or for a collection: the calls in the native's pass
    // may take the road
    return callee_off || run_guard::collection_due ? Pass::interpreter : Pass::thrown_away;
  }
  body_->runs += o.done ? o.done : 1;
  commit(r);
  stack::keep();
  *stack::arguments() = out;
  if (chunk_ < most_chunk) chunk_ *= 2;
  passes = o.done;
  return o.ends ? Pass::ended : Pass::went_on;
}

// The value the native sets the fed word to for the pass `at`.
Cell Loop::fed_value(int64_t at) const {
  return feed_ == Feed::counter ? make_integer(static_cast<int32_t>(at)) : block::cells(series_)[at];
}

}  // namespace vyn::interp::pure
