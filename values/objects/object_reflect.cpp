// values/objects/object_reflect.cpp: reflection (words, values, body, changed, class, owner,
// events?), modify (changed, owner, owned) and comparison of objects.
#include "core/error.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "values/dispatch_direct.hpp"
#include "core/compare_ops.hpp"
#include "values/objects/context.hpp"
#include "values/cycles.hpp"
#include "values/numbers/logic.hpp"
#include "values/objects/object.hpp"
#include "values/objects/object_entries.hpp"
#include "values/objects/ownership.hpp"
#include "values/predefined.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"

namespace vyn::object {
namespace {

using predefined::S;
using predefined::W;

// A field cell whose symbol is 0 matches no name, which keeps reflect and modify from resolving an
// empty symbol.
bool named(const Cell& field, uint32_t sym) {
  return word::symbol(field) && symbol::resolve(word::symbol(field)) == symbol::resolve(sym);
}

// A word of the object's word list as a word! bound to it (type replaced, flags dropped).
Cell bound_word(NodeId ctx, int32_t index, Type type) {
  Cell w = *context::word_at(ctx, index);
  w.header = static_cast<uint32_t>(type);
  word::bind(w, ctx, index);
  return w;
}

Cell* words_of(NodeId ctx, bool changed_only) {
  int32_t n = context::slot_count(ctx);
  // Sized for all the fields, though with changed_only fewer may be appended.
  Cell* result = block::push_only(n);
  for (int32_t i = 0; i < n; ++i) {
    // flag_word_set is left on the context's word by a store into the field, for instance by
    // assign in the path code.
    if (changed_only && !(context::word_at(ctx, i)->header & Cell::flag_word_set)) continue;
    block::append_copy(*result, bound_word(ctx, i, Type::word));
  }
  return result;
}

Cell* values_of(NodeId ctx) {
  int32_t n = context::slot_count(ctx);
  Cell* result = block::push_only(n);
  for (int32_t i = 0; i < n; ++i) block::append_copy(*result, context::values(ctx)[i]);
  return result;
}

// [field: value ...], a word! value as lit-word!, a path! as lit-path!.
Cell* body_of(NodeId ctx) {
  int32_t n = context::slot_count(ctx);
  // Two cells per field, the set-word and its value.
  Cell* result = block::push_only(n * 2);
  for (int32_t i = 0; i < n; ++i) {
    Cell key = bound_word(ctx, i, Type::set_word);
    // Puts a line break before each key, so the body shows one field per line.
    key.header |= Cell::flag_new_line;
    block::append_copy(*result, key);
    Cell v = context::values(ctx)[i];
    // Evaluating the body must give the word back, not what it refers to: a field holding the word
    // foo comes out as 'foo. Only the local copy changes type; the object keeps its word!.
    if (v.is(Type::word)) v.set_type(Type::lit_word);
    if (v.is(Type::path)) v.set_type(Type::lit_path);
    block::append_copy(*result, v);
  }
  return result;
}

// modify obj 'owned: none takes every field's value out of the owners table; [owner word] binds
// them to that owner through that word.
void modify_owned(const Cell& obj, Cell* value) {
  NodeId ctx = context(obj);
  if (value->is(Type::none_)) {
    for (int32_t i = 0; i < context::slot_count(ctx); ++i) ownership::unbind(context::values(ctx)[i]);
    return;
  }
  // The order of the tests matters: the type is known to be block before its length is taken, and
  // the length before its first cell is read. An empty or one-item block thus ends in the error
  // below.
  bool shape = value->is(Type::block) && block::vs_length(*value) >= 2 &&
               is_object_like(block::vs_head(*value)[0].type());
  if (!shape) fire(Err::script_invalid_arg, {*value});
  // Owner and word are copied to the stack first, so the loop no longer reads the argument block.
  Cell* owner = stack::push(block::vs_head(*value)[0]);
  Cell* word = stack::push(block::vs_head(*value)[1]);
  for (int32_t i = 0; i < context::slot_count(ctx); ++i)
    ownership::bind(context::values(ctx)[i], *owner, *word);
  stack::pop(2);
}

}  // namespace

// Compares the field with the known names one after another and pushes the answer as a new stack
// cell. A name that matches none of them ends in fire, which must not return, since no value
// follows it.
Cell* reflect(Cell* value, Cell* field) {
  NodeId ctx = context(*value);
  if (named(*field, word::symbol(predefined::word(W::changed)))) return words_of(ctx, true);
  if (named(*field, predefined::symbol(S::class_))) return stack::push(make_integer(static_cast<int32_t>(class_id(*value))));
  if (named(*field, predefined::symbol(S::words))) return words_of(ctx, false);
  if (named(*field, predefined::symbol(S::values))) return values_of(ctx);
  if (named(*field, predefined::symbol(S::body))) return body_of(ctx);
  if (named(*field, predefined::symbol(S::owner)))
    return stack::push(make_logic(context::header_cell(ctx)->header & owner_mark));
  if (named(*field, predefined::symbol(S::events_q))) return stack::push(make_logic(events(*value) != 0));
  fire(Err::internal_not_done);  // the fields above are all an object reflects
}

Cell* modify(Cell* target, Cell* field, Cell* value, bool) {
  NodeId ctx = context(*target);
  if (named(*field, word::symbol(predefined::word(W::changed)))) {
    // The marks can only be reset, not set, from here: none is the one value accepted.
    if (!value->is(Type::none_)) fire(Err::script_invalid_arg, {*value});
    clear_cell_flags(ctx);
  } else if (named(*field, predefined::symbol(S::owner))) {
    if (logic::truthy(*value)) {
      // The object becomes its own owner: the series reached through its fields are recorded under
      // it, each with the word of the field that leads to it.
      ownership::set_owner(*target, *target, make_none());
    } else {
      // Only the mark on the object goes; records already in the owners table stay until 'owned is
      // set to none.
      context::header_cell(ctx)->header &= ~owner_mark;
    }
  } else if (named(*field, predefined::symbol(S::owned))) {
    modify_owned(*target, value);
  } else {
    fire(Err::script_invalid_arg, {*field});
  }
  return target;
}

namespace {

bool is_number(Type t) { return t == Type::integer || t == Type::float_ || t == Type::percent; }
// A range test over the order of the Type values, with native lying inside the range and so taken
// out by hand. Reordering Type can change which types count as words.
bool is_word_kind(Type t) { return t >= Type::word && t <= Type::issue && t != Type::native; }

// Needs equal slot counts, which compare checks first, because b is indexed up to a's count.
// Fields are paired by position, so objects with the same words in another order are unequal.
// Words that differ are ordered by symbol number, not by spelling.
int compare_fields(NodeId a, NodeId b, int op) {
  int32_t n = context::slot_count(a);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t sa = symbol::resolve(word::symbol(*context::word_at(a, i)));
    uint32_t sb = symbol::resolve(word::symbol(*context::word_at(b, i)));
    if (sa != sb) return sa < sb ? -1 : 1;
    Cell* va = stack::push(context::values(a)[i]);
    Cell* vb = stack::push(context::values(b)[i]);
    Type ta = va->type(), tb = vb->type();
    int r;
    // Values of one type, two words or two numbers go to compare_value, so 1 and 1.0 are compared
    // as numbers. Any other pair, such as an integer and a string, is ordered by type number
    // alone.
    if (ta == tb || (is_word_kind(ta) && is_word_kind(tb)) || (is_number(ta) && is_number(tb))) {
      r = compare_value(va, vb, op);
    } else {
      r = ta < tb ? -1 : 1;
    }
    // Popped before the result is looked at, so that an early return leaves the stack level.
    stack::pop(2);
    if (r != 0) return r;
  }
  return 0;
}

}  // namespace

int compare(Cell* a, Cell* b, int op) {
  // -2 stands apart from the ordering results -1, 0 and 1: the two values are of different types.
  if (a->type() != b->type()) return -2;
  if (context(*a) == context(*b)) return 0;
  // Under same only a shared context is equal, and that case has already returned 0.
  if (op == cmp::same) return -1;
  // Ends the recursion on objects that contain themselves. If a's field holds a and b's field
  // holds b, the inner comparison finds both under way and answers 0, leaving the verdict to the
  // remaining fields.
  if (cycles::find(context(*a))) return cycles::find(context(*b)) ? 0 : -1;
  int32_t na = context::slot_count(context(*a)), nb = context::slot_count(context(*b));
  // The object with fewer fields sorts first, whatever the fields hold.
  if (na != nb) return na < nb ? -1 : 1;
  cycles::push(context(*a));
  cycles::push(context(*b));
  int r = compare_fields(context(*a), context(*b), op);

  cycles::pop_n(2);
  return r;
}

}  // namespace vyn::object
