// values/callables/function.cpp: making function! and routine! values, their C++ bodies, and their action
// entries (make, reflect, form, mold, comparison).
#include "values/callables/function.hpp"

#include <vector>

#include "core/error.hpp"
#include "values/dispatch_direct.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "core/compare_ops.hpp"
#include "values/objects/context.hpp"
#include "values/objects/object.hpp"
#include "values/predefined.hpp"
#include "values/registry.hpp"
#include "values/text/string_storage.hpp"
#include "values/words/symbol.hpp"

namespace vyn::function {
namespace {


// A head past the tail is put back at the tail.
void clamp_head(Cell& b) {
  // A body may be some other value, which has no head to put back.
  if (!block::is_any_block(b.type())) return;
  int32_t len = block::length_total(b);
  if (series_head(b) > len) set_series_head(b, len);
}

// The spec to store: the value itself when its head is 0, else a copy from its head (pushed).
Cell stored_spec(Cell spec) {
  clamp_head(spec);
  // A callable keeps only the node of its spec and reads it from the head, so a spec standing at
  // index 2 needs a series of its own. At head 0 the caller's block is shared.
  if (series_head(spec) <= 0) return spec;
  return *block::clone(spec, false, false);
}

// Makes the companion series and (when ctx is 0) the context, and pushes the value: both are held
// on the stack while the other is made.
Cell* start_value(Type type, Cell* spec, NodeId& ctx) {
  NodeId comp = alloc::new_cells_unset(companion_cells);
  // Puts every cell within the tail at once; the argument list cell stays unset until the first
  // call builds it.
  buffer_of(comp)->tail = companion_cells * sizeof(Cell);
  stack::push(make_series(Type::block, comp));
  // A context passed in is used as it is. One made here reaches the caller through the reference.
  if (!ctx) ctx = context::make_from_spec(*spec, true, false, context::Kind::function);
  return stack::push(make_value(type, ctx, series_node(*spec), comp));
}

}  // namespace


// Pushes one function! value and answers its context's node. The result slot is reserved first, so
// that all working cells lie above it and can be dropped together.
NodeId push(Cell spec, Cell body, NodeId ctx, int32_t entry, NodeId owner, uint32_t flags) {
  Cell* result = stack::push_unset();
  Cell* s = stack::push(stored_spec(spec));
  Cell* b = stack::push(body);
  clamp_head(*b);
  // Noted now, because start_value fills ctx in.
  bool made_context = ctx == 0;
  Cell* value = start_value(Type::function, s, ctx);
  value->header |= flags;
  *result = *value;
  *context::owner(ctx) = *result;
  if (b->is(Type::block)) {
    // The function gets its own body, so the binding below leaves the caller's block alone. The
    // companion is looked up after the copy, since allocating can move its cells.
    Cell* copy = object::copy_series_deep(*b);
    companion(*result)[Companion::body] = *copy;
  } else {
    companion(*result)[Companion::body] = make_none();
  }
  // An entry or owner of 0 leaves its cell unset.
  if (entry) companion(*result)[Companion::entry] = make_integer(entry);
  if (owner) companion(*result)[Companion::owner] = make_integer(static_cast<int32_t>(owner));
  // Only a context made here needs its words bound; with one passed in, the body keeps the
  // bindings it came with.
  if (made_context && b->is(Type::block))
    context::bind_block(companion(*result)[Companion::body], ctx, false);
  stack::set_top(result + 1);
  return ctx;
}

// Works as push does, but always makes the context and stores the body block as given, neither
// copied nor bound.
void routine_push(Cell spec, Cell body, int32_t entry, int32_t last, bool flag) {
  Cell* result = stack::push_unset();
  Cell* s = stack::push(stored_spec(spec));
  Cell* b = stack::push(body);
  NodeId ctx = 0;
  Cell* value = start_value(Type::routine, s, ctx);
  if (flag) value->header |= routine_flag;
  *result = *value;
  *context::owner(ctx) = *result;
  Cell* comp = companion(*result);
  comp[Companion::body] = b->is(Type::block) ? *b : make_none();
  comp[Companion::entry] = make_integer(entry);
  comp[Companion::owner] = make_integer(last);
  // Counts the plain words of the spec: [a [integer!] b [integer!]] gives 2.
  uint32_t arity = 0;
  Cell sp = *s;
  for (int32_t i = 0; i < block::vs_length(sp); ++i)
    if (block::vs_head(sp)[i].is(Type::word)) ++arity;
  // 31 is the most that five bits hold.
  if (arity > 31) arity = 31;
  // The context's owner cell was filled before the arity was known, so it is written again below.
  result->header |= arity << routine_arity_shift;
  *context::owner(ctx) = *result;
  stack::set_top(result + 1);
}

// The count includes /local itself, as in the argument list, and its slot is the false one: 3
// pushes false, none, none.
void init_locals(int32_t n) {
  if (n <= 0) return;
  stack::push(make_logic(false));
  for (int32_t i = 1; i < n; ++i) stack::push(make_none());
}

int32_t register_body(CompiledBody body, BodyTraits traits) {
  compiled_bodies.push_back(body);
  body_traits.push_back(traits);
  // Entries count from 1, which leaves 0 to mean no entry in push. Both vectors must grow together
  // so that one index serves both.
  return static_cast<int32_t>(compiled_bodies.size());
}


namespace {

Cell* make(Cell*, Cell* spec, Type) {
  // Needs a spec and a body, both blocks; values after the first two are ignored.
  bool shape = spec->is(Type::block) && block::vs_length(*spec) >= 2;
  Cell s = shape ? block::vs_head(*spec)[0] : make_none();
  Cell b = shape ? block::vs_head(*spec)[1] : make_none();
  if (!s.is(Type::block) || !b.is(Type::block)) fire(Err::script_bad_func_def, {*spec});
  // The spec and body are pushed side by side, so held[1] is the body.
  Cell* held = stack::push(s);
  stack::push(b);
  uint32_t flags = validate_spec(s);
  push(*held, held[1], 0, 0, 0, flags);
  // Copied out before the stack is cut back to held, which drops the cell it came from.
  Cell made = *stack::last_value();
  stack::set_top(held);
  return stack::push(made);
}

bool is_field(const Cell& field, predefined::S s) {
  // Resolved symbols are compared, so letter case does not matter.
  return word::symbol(field) && symbol::resolve(word::symbol(field)) == symbol::resolve(predefined::symbol(s));
}

Cell* reflect(Cell* value, Cell* field) {
  using predefined::S;
  // The stored spec and body are answered themselves, not copies, so a change to either block
  // reaches the function.
  if (is_field(*field, S::spec)) return stack::push(callable::spec(*value));
  if (is_field(*field, S::body)) return stack::push(companion(*value)[Companion::body]);
  if (is_field(*field, S::words)) {
    NodeId ctx = context_of(*value);
    // The context's own word list must stay as it is, so a clone is rewritten.
    Cell* copy = block::clone(make_series(Type::block, context::word_list(ctx)), false, false);
    for (int32_t i = 0; i < block::length_total(*copy); ++i) {
      Cell* w = block::cells_to_write(*copy) + i;
      // Replacing the whole header turns any kind of word into a plain word! and clears its flags;
      // the word is then bound to its slot i.
      w->header = static_cast<uint32_t>(Type::word);
      word::bind(*w, ctx, i);
    }
    return copy;
  }
  fire(Err::internal_not_done);  // spec, body and words are all a function reflects
}

int32_t form(Cell* value, Cell* buffer, Cell*, int32_t limit) {
  bool routine = value->is(Type::routine);
  string::append_latin1(*buffer, routine ? "?routine?" : "?function?");
  return limit - 10;
}

int32_t mold(Cell* value, Cell* buffer, const MoldOptions& o, Cell* part, int32_t limit) {
  bool routine = value->is(Type::routine);
  string::append_latin1(*buffer, routine ? "routine " : "func ");
  limit -= routine ? 8 : 5;
  MoldOptions inner = o;
  // The spec and body keep their brackets even when the outer mold asks for contents only.
  inner.only = false;
  Cell* spec = stack::push(callable::spec(*value));
  Cell* body = stack::push(companion(*value)[Companion::body]);
  limit = actions::mold_direct(spec, buffer, inner, part, limit);
  // Each branch lowers the limit by the length of the text it adds itself, such as 5 for " none";
  // nested molds answer what is left.
  if (body->is(Type::block)) {
    limit = actions::mold_direct(body, buffer, inner, part, limit);
  } else if (!routine) {
    string::append_latin1(*buffer, " none");
    limit -= 5;
  } else {
    string::append_latin1(*buffer, " ");
    limit = actions::mold_direct(body, buffer, inner, part, limit - 1);
  }
  stack::pop(2);
  return limit;
}

// Two function values are equal only when they are the same function: same companion series.
int compare(Cell* a, Cell* b, int op) {
  if (a->type() != b->type()) return -2;
  // -2 means not comparable: functions have no order, only equality.
  if (!is_equality_op(op)) return -2;
  int32_t x = static_cast<int32_t>(callable::extra_node(*a)), y = static_cast<int32_t>(callable::extra_node(*b));
  // Copies of one function share a companion node and give 0. Two functions made from the same
  // spec and body have separate companions and differ.
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

void install() {
  using registry::def;
  registry::define(Type::function, {def<Action::make>(make), def<Action::reflect>(reflect),
                                    def<Action::form>(form), def<Action::mold>(mold),
                                    def<Action::compare>(compare)});
}

void install_routine() {
  using registry::def;
  // Shares form, mold and compare with function!, which is why form and mold test the type. There
  // is no make entry here; routine_push builds the values.
  registry::define(Type::routine, {registry::inherit(Action::reflect), def<Action::form>(form),
                                   def<Action::mold>(mold), def<Action::compare>(compare)});
}

}  // namespace vyn::function
