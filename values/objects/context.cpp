// values/objects/context.cpp: making contexts, finding and adding words, reading and storing slots,
// binding.
#include "values/objects/context.hpp"

#include "core/error.hpp"
#include "core/gc_layout.hpp"
#include "core/hashtable/table.hpp"
#include "core/hashtable/symbols.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "values/cycles.hpp"
#include "values/objects/object.hpp"
#include "values/predefined.hpp"
#include "core/runtime_cells.hpp"
#include "values/registry.hpp"
#include "values/words/symbol.hpp"

namespace vyn::context {
namespace {

bool collecting_words = false;

bool is_word_type(Type t) {
  return t == Type::word || t == Type::set_word || t == Type::lit_word || t == Type::get_word ||
         t == Type::refinement;
}

// An object! cell on the value stack keeps a context node alive while it is being built.
Cell* hold(NodeId ctx) {
  Cell* holder = stack::push(make_cell(Type::object));
  set_of(*holder, ctx);
  return holder;
}

// Appends an unset! value slot to a context that keeps its values in a block.
void add_value_slot(NodeId ctx) {
  // The new slot's index is the old tail of the values block, so this must run once for each word
  // newly added to the word list, or words and values fall out of step.
  NodeId values_node = values_word(ctx);
  *block::alloc_tail(make_series(Type::block, values_node)) = make_unset();
}

void keep_in_root(const Cell& word) {
  if (collecting_words) block::append_copy(runtime_cells().root, word);
}

}  // namespace


NodeId global() { return runtime_cells().global; }

NodeId make(int32_t slots, bool stack, bool self, NodeId source, Kind kind) {
  // A request for no slots still gets one, so neither the word table nor the values block is asked
  // for at size zero.
  if (slots < 1) slots = 1;
  stack::Mark mark;
  NodeId ctx = alloc::new_cells(2);
  buffer_of(ctx)->tail = 2 * sizeof(Cell);
  header_cell(ctx)[0] = make_cell(Type::context);
  header_cell(ctx)[1] = make_unset();
  // From here each step allocates and may start a collection, so the half-built context is held on
  // the value stack until the Mark ends.
  hold(ctx);
  Cell from = source ? *header_cell(source) : make_none();
  // With a source the table is built from the source's context! cell, so the word list arrives
  // filled, but its words still name the source until the loop below re-points them.
  NodeId words = hashtable::new_(slots, from, hashtable::Kind::symbols, source ? 2 : 0);
  set_word_table(ctx, words);
  // A stack context keeps 0 in word 2, which values() reads as no call running.
  if (!stack) set_values_word(ctx, alloc::new_cells_unset(static_cast<uint32_t>(slots)));
  // Only the header word is taken from make_header; assigning the whole cell would wipe the table
  // and values nodes stored just above.
  header_cell(ctx)->header = make_header(kind, stack, self, 0, 0).header;
  if (source) {
    for (int32_t i = 0; i < slot_count(ctx); ++i) word::set_context(*word_at(ctx, i), ctx);
  }
  return ctx;
}

NodeId make_from_spec(const Cell& spec, bool stack, bool self, Kind kind) {
  Cell s = spec;
  stack::Mark mark;
  stack::push(s);
  NodeId ctx = make(block::vs_length(s), stack, self, 0, kind);
  // The holder pushed inside make went with that function's Mark, so the node needs a new one
  // before words are added.
  hold(ctx);
  int32_t added = 0;
  for (int32_t i = 0; i < block::vs_length(s); ++i) {
    // The item is copied and the head read anew on each turn, because adding a word can allocate
    // and move the series.
    Cell item = block::vs_head(s)[i];
    Type t = item.type();
    if (t != Type::word && t != Type::get_word && t != Type::lit_word && t != Type::refinement) continue;
    int32_t fresh = -1;
    find_word_ex(ctx, word::symbol(item), true, &fresh);
    ++added;
  }
  // The block was sized by the spec's length, and types, strings and set-words in it take no slot:
  // [a [integer!] b] asks for 3 slots but leaves a tail of 2 cells.
  if (!stack) buffer_of(values_word(ctx))->tail = static_cast<uint32_t>(added) * sizeof(Cell);
  return ctx;
}

NodeId clone(Cell& value, Kind kind) {
  NodeId from = of(value);
  Cell* h = header_cell(from);
  // The slot count and flags are read as arguments, before make allocates and h may go stale.
  NodeId ctx = make(slot_count(from), h->header & flag_stack, h->header & flag_self, from, kind);
  set_of(value, ctx);
  if (!(header_cell(ctx)->header & flag_stack)) buffer_of(values_word(ctx))->tail = 0;
  return ctx;
}

int32_t find_word(NodeId ctx, uint32_t sym, bool fold) {
  // The context argument 0 makes this a pure lookup; find_word_ex passes ctx there and so adds an
  // absent symbol.
  return symbol::find_id(word_table(ctx), sym, fold, 0, nullptr);
}

int32_t find_bound(NodeId ctx, const Cell& word) {
  int32_t guess = word::index(word);
  if (guess >= 0) {
    SeriesBuffer* list = buffer_of(word_list(ctx));
    // The guess comes from another context, which may be longer than this one, hence the bound
    // check before the read. Symbols are compared exactly here, so a case variant takes the folded
    // lookup below.
    if (static_cast<uint32_t>(guess) < list->tail / sizeof(Cell) &&
        word::symbol(reinterpret_cast<const Cell*>(list->data())[guess]) == word::symbol(word))
      return guess;
  }
  return find_word(ctx, word::symbol(word), true);
}

int32_t find_word_ex(NodeId ctx, uint32_t sym, bool fold, int32_t* out_index) {
  return symbol::find_id(word_table(ctx), sym, fold, ctx, out_index);
}

int32_t find_or_add(NodeId ctx, const Cell& word) {
  int32_t fresh = -1;
  int32_t index = find_word_ex(ctx, word::symbol(word), true, &fresh);
  if (index >= 0) return index;
  // The word is already at the end of the word list, and the unset! slot appended now lands at the
  // same index, fresh. A stack context gets none, since its slots are in the call's frame.
  if (!on_stack(ctx)) add_value_slot(ctx);
  return fresh;
}

Cell add_word(uint32_t sym, bool fold, bool keep_spelling) {
  NodeId g = global();
  int32_t fresh = -1;
  int32_t index = find_word_ex(g, sym, fold, &fresh);
  Cell word;
  if (index >= 0) {
    word = *word_at(g, index);
    // Only the returned copy changes its symbol; the word list keeps the first spelling.
    if (fold && keep_spelling && word::symbol(word) != sym) word::set_symbol(word, sym);  // a case variant keeps its spelling
  } else {
    add_value_slot(g);
    word = *word_at(g, fresh);
    // An aliased symbol gets its own entry, but the returned word is pointed at the slot the
    // folded lookup finds, so spellings of one word share a value.
    if (symbol::alias_of(sym) > 0) word::set_index(word, find_word(g, sym, true));
  }
  keep_in_root(word);
  return word;
}

void get_or_new(NodeId ctx, const Cell& word, Cell* target) {
  int32_t index = find_word(ctx, word::symbol(word), true);
  if (index >= 0) {
    *target = values(ctx)[index];
    return;
  }
  // The word was absent: it is added, and target is left as it was.
  find_or_add(ctx, word);
}

void set_if_absent(NodeId ctx, const Cell& word, const Cell& value) {
  if (find_word(ctx, word::symbol(word), true) >= 0) return;
  // The value may lie in a series that adding the word moves, so it is copied first, and
  // values(ctx) is read only afterwards.
  Cell v = value;
  int32_t index = find_or_add(ctx, word);
  values(ctx)[index] = v;
}

Cell* value_cell_of(NodeId ctx, uint32_t sym) {
  // A function's own words are not searched here; the symbol is looked up in the global context
  // instead.
  if (on_stack(ctx)) ctx = global();
  int32_t index = find_word(ctx, sym, true);
  return index < 0 ? nullptr : values(ctx) + index;
}

Cell* value_cell_slow(const Cell& word, NodeId ctx) {
  int32_t index = word::index(word);
  if (index >= 0) {
    Cell* v = values(ctx);
    // A known index without values means a stack context whose call is no longer running.
    if (!v) fire(Err::script_not_in_context, {word});
    return v + index;
  }
  // bind_block binds self with index -1, since it has no slot; its value is the owner cell kept
  // beside the context! cell.
  if (word::symbol(word) == predefined::symbol(predefined::S::self)) return owner(ctx);
  fire(Err::script_no_value, {word});
}

void set_in(Cell& word, const Cell& value, NodeId ctx, bool notify) {
  Cell v = value;
  int32_t index = word::index(word);
  if (index < 0) {
    index = find_word(ctx, word::symbol(word), false);
    if (index < 0) index = find_or_add(ctx, word);
    // The index is stored in the caller's word, so the next store through it skips the lookup.
    word::set_index(word, index);
  }
  Cell* slots = values(ctx);
  if (!slots) fire(Err::script_not_defined, {word});
  if (kind_of(ctx) == Kind::object) word_at(ctx, index)->header |= Cell::flag_word_set;
  Cell* self = owner(ctx);
  if (notify && kind_of(ctx) == Kind::object && object::is_object_like(self->type()) && object::events(*self)) {
    // This path returns without writing the slot here; the new value is handed over with the word
    // and its index.
    object::set_field_notify(*self, word, index, v);  // the owner's on-change* hears of it
    return;
  }
  slots[index] = v;
}

void bind_word(NodeId ctx, Cell& word) {
  int32_t index = find_word(ctx, word::symbol(word), true);
  // A word the context lacks keeps the binding it had, so binding to an inner context leaves outer
  // words working.
  if (index < 0) return;
  word::bind(word, ctx, index);
}

void bind_block(Cell block, NodeId ctx, bool self) {
  NodeId node = series_node(block);
  // A block already being bound further up is skipped, which ends the recursion on a block that
  // contains itself. The return comes before the push, so pushes and pops stay paired.
  if (cycles::find(node)) return;
  cycles::push(node);
  uint32_t self_symbol = predefined::symbol(predefined::S::self);
  for (int32_t i = series_head(block) < 0 ? 0 : series_head(block); i < block::length_total(block); ++i) {
    Cell* item = block::cells_to_write(block) + i;
    Type t = item->type();
    if (is_word_type(t)) {
      if (self && t == Type::word && word::symbol(*item) == self_symbol) {
        // Index -1 sends later reads to value_cell_slow, which answers the owner. A set-word self:
        // is bound like other words.
        word::bind(*item, ctx, -1);

      } else {
        bind_word(ctx, *item);
      }
    } else if (block::is_any_block(t)) {
      bind_block(*item, ctx, self);
    }
  }
  cycles::pop();
}

// Only the top level of the block is read, not nested blocks. For [a: 1 b: 2 a: 3] on an empty
// context two words are added, and the answer is true because the slot count grew.
bool collect_set_words(NodeId ctx, Cell block) {
  int32_t before = slot_count(ctx);
  for (int32_t i = 0; i < block::vs_length(block); ++i) {
    Cell item = block::vs_head(block)[i];
    if (item.is(Type::set_word)) find_or_add(ctx, item);
  }
  return slot_count(ctx) > before;
}

void set_collecting(bool on) { collecting_words = on; }
bool collecting() { return collecting_words; }

namespace {
// The values block exists only when the values do not live on the value stack, where word 2 is
// a stack position instead.
bool values_not_on_stack(const Cell& h) { return !stack_in(h); }
}  // namespace

void install() {
  registry::define(Type::context, {});  // no actions of its own
  // Without the predicate the collector would take a stack context's position, say 5, for the node
  // of a values block.
  gc::set_layout(Type::context, gc::Layout{{gc::Holds::table, gc::Holds::cells, gc::Holds::nothing}, 1,
                                           values_not_on_stack});
}

}  // namespace vyn::context
