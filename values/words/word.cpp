// values/words/word.cpp: words by name, by binding and by context slot.
#include "values/words/word.hpp"

#include "core/error.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "values/objects/context.hpp"
#include "core/runtime_cells.hpp"
#include "values/words/symbol.hpp"

namespace vyn::word {

// Makes, reads and writes word cells through their context and slot index. The loading functions
// intern a spelling as a symbol and bind it in the global context, or leave it unbound. Reads and
// writes then go from the word, or from a bare context and index, to a value slot, raising a
// script error where no value can be reached. Arguments and results pass through the evaluation
// stack, so the setters copy the top value before doing anything that could move the top.
Cell load(std::string_view name) { return context::add_word(symbol::make(name), true, true); }

Cell load_as(std::string_view name, Type type) {
  Cell w = load(name);
  w.header = static_cast<uint32_t>(type);
  return w;
}

Cell load_unbound(std::string_view name, Type type) {
  // Context 0 and index -1 mark the word as bound nowhere, so value_cell sends it to the
  // not-defined error.
  Cell w = make_cell(type, 0, symbol::make(name), static_cast<uint32_t>(-1));
  block::append_copy(runtime_cells().root, w);
  return w;
}

Cell* make_at(uint32_t sym, Cell* cell, Type type) {
  Cell w = context::add_word(sym, true, true);
  // Replacing the whole header gives the copy its new type and drops any flag bits it carried; the
  // word kept in the context is not touched.
  w.header = static_cast<uint32_t>(type);
  *cell = w;
  return cell;
}

Cell* push_new(uint32_t sym) { return make_at(sym, stack::push_unset()); }

void make_in_root(const Cell& value) { block::append_copy(runtime_cells().root, value); }

Cell* value_cell_unbound(const Cell& word) { fire(Err::script_not_defined, {word}); }

Cell* get(const Cell& word) {
  Cell* v = value_cell(word);
  if (v->is(Type::unset)) fire(Err::script_no_value, {word});
  return stack::push(*v);
}

Cell* push_value(const Cell& word) { return stack::push(*value_cell(word)); }

void set_slow(Cell& word, const Cell& value) {
  // The inline set also lands here for unbound words, so the context is tested before set_in is
  // given it.
  if (!word::context(word)) fire(Err::script_not_defined, {word});
  context::set_in(word, value, word::context(word), true);
}

void set_unset_error() { fire(Err::script_need_value, {stack::arguments()[0]}); }

Cell* slot_cell(NodeId ctx, int32_t index) { return context::word_at(ctx, index); }

// Does no null test: the caller must know that the context's values are in place. get_local is the
// checked form.
Cell* get_in(NodeId ctx, int32_t index) { return context::values(ctx) + index; }

Cell* get_local(NodeId ctx, int32_t index) {
  Cell* v = context::values(ctx);
  if (!v) fire(Err::script_not_defined, {*slot_cell(ctx, index)});
  return v + index;
}

Cell* push_local(NodeId ctx, int32_t index) { return stack::push(*get_local(ctx, index)); }

void set_local(NodeId ctx, int32_t index) {
  Cell v = *stack::last_value();
  // The flag goes on the word's own cell in the context, not on the value, and only for object
  // contexts.
  if (context::kind_of(ctx) == context::Kind::object) slot_cell(ctx, index)->header |= Cell::flag_word_set;
  *get_local(ctx, index) = v;
}

void set_local_keep_old(NodeId ctx, int32_t index) {
  // The new value has to be copied first, because pushing the old one changes what last_value
  // answers.
  Cell v = *stack::last_value();
  stack::push(*get_local(ctx, index));
  if (context::kind_of(ctx) == context::Kind::object) slot_cell(ctx, index)->header |= Cell::flag_word_set;
  *get_local(ctx, index) = v;
}

Cell* find_or_global(NodeId ctx, uint32_t sym) {
  int32_t index = context::find_word(ctx, sym, true);
  // A word found in a context without values falls through to the global context, as does one not
  // found.
  if (index >= 0 && context::values(ctx)) return context::values(ctx) + index;
  Cell w = context::add_word(sym, true, false);
  return context::value_cell(w, context::global());
}

Cell* to_string_push(const Cell& word) {
  Cell* s = stack::push_unset();
  // The string is a copy, so changing the result leaves the symbol's own spelling as it was.
  NodeId node = alloc::copy_series(symbol::ensure_string(word::symbol(word))
);
  *s = make_series(Type::string, node);
  return s;
}

}  // namespace vyn::word
