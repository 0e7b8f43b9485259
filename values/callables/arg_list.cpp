// values/callables/arg_list.cpp: building and caching argument lists.
#include "values/callables/arg_list.hpp"

#include "core/error.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "values/callables/function.hpp"
#include "values/objects/context.hpp"
#include "values/predefined.hpp"
#include "values/words/symbol.hpp"
#include "values/words/typeset.hpp"

namespace vyn::args {
namespace {

// The list's summary (summary_known...): how many typesets lead it (its arguments: a refinement, the
// count or the end follows), and whether each is evaluated. A function's or routine's only when no
// refinement follows them, with its local count (the trailing integer).
uint32_t plain_summary(const Cell& list, bool function_like) {
  int32_t n = block::length_total(list);
  const Cell* e = block::cells(list);
  uint32_t count = 0;
  bool evaluated = true;
  for (; static_cast<int32_t>(count) < n && e[count].is(Type::typeset); ++count)
    evaluated = evaluated && kind_of(e[count]) == args::evaluated;
  if (count > summary_count) return 0;
  uint32_t locals = 0;
  if (function_like) {
    int32_t rest = n - static_cast<int32_t>(count);
    if (!evaluated || rest > 1) return 0;
    if (rest == 1) {
      if (!e[count].is(Type::integer) || e[count].int_value() < 0 || e[count].int_value() > summary_locals_most)
        return 0;
      locals = static_cast<uint32_t>(e[count].int_value());
    }
  }
  return summary_known | (evaluated ? summary_evaluated : 0) | locals << summary_locals_shift | count;
}

Cell* cached_slot(const Cell& callable) {
  return reinterpret_cast<Cell*>(buffer_of(cache_node(callable))->data()) + 1;
}

bool is_return(const Cell& item) {
  return item.is(Type::set_word) &&
         symbol::resolve(word::symbol(item)) == symbol::resolve(predefined::symbol(predefined::S::return_));
}

bool is_local(const Cell& item) {
  return item.is(Type::refinement) &&
         symbol::resolve(word::symbol(item)) == symbol::resolve(word::symbol(predefined::refinement(predefined::R::local)));
}

// The typeset of an argument: its type block's types when one follows, else the default.
Cell argument_types(Cell spec, int32_t i) {
  int32_t n = block::length_total(spec);
  if (i + 1 < n) {
    Cell next = block::cells(spec)[i + 1];
    if (next.is(Type::block) && block::vs_length(next) > 0) {
      stack::Mark mark;
      Cell* holder = block::push_only(1);
      typeset::make_in_from_spec(*holder, next);
      return block::cells(*holder)[0];
    }
  }
  return typeset::make_default();
}

// The context's slots as the spec's words are met. Every road reads an entry of the list and the
// context's word at the same index, and a frame holds one cell per slot; the spec is a block any
// script can change (`spec-of` answers it, `func` keeps the block it was given), while the context
// was made from it once.
struct Slots {
  NodeId ctx;
  int32_t next = 0;
  int32_t count;
  explicit Slots(NodeId c) : ctx(c), count(context::slot_count(c)) {}
};

// Whether the spec word names the context's next slot (letter case ignored), which it then takes.
bool names_next(Slots& slots, const Cell& item) {
  if (slots.next >= slots.count) return false;
  uint32_t held = word::symbol(*context::word_at(slots.ctx, slots.next++));
  return symbol::resolve(held) == symbol::resolve(word::symbol(item));
}

// The context whose words name the callable's slots.
NodeId context_of(const Cell& callable, bool function_like) {
  return function_like ? function::context_of(callable) : native::context_of(callable);
}

// Builds the list into the block on the stack top; answers nothing, the block holds it. A spec
// that no longer fits the context raises script/bad-func-def with the spec.
void build(Cell list_block, Cell spec, bool function_like, Slots& slots) {
  int32_t refinements = 0;
  int32_t locals = -1;
  int32_t n = block::length_total(spec);
  for (int32_t i = 0; i < n; ++i) {
    Cell item = block::cells(spec)[i];
    if (locals >= 0 && item.is(Type::set_word)) break;
    if (takes_slot(item) && !names_next(slots, item)) fire(Err::script_bad_func_def, {spec});
    if (locals >= 0) {
      ++locals;
      continue;
    }
    Kind kind;
    switch (item.type()) {
      case Type::word: kind = evaluated; break;
      case Type::get_word: kind = literal; break;
      case Type::lit_word: kind = quoted; break;
      case Type::set_word:
        if (!is_return(item)) fire(Err::script_bad_func_def, {item});
        continue;  // the return type: no slot of the context, so no entry
      case Type::refinement:
        if (function_like && is_local(item)) {
          locals = 1;
          continue;
        }
        ++refinements;
        if (!function_like) callable::set_ordinal(item, refinements);
        block::append_copy(list_block, item);
        continue;
      default: continue;
    }
    Cell types = argument_types(spec, i);
    set_kind(types, kind);
    block::append_copy(list_block, types);
  }
  if (slots.next != slots.count) fire(Err::script_bad_func_def, {spec});
  if (function_like && locals >= 0) block::append_copy(list_block, make_integer(locals));
  if (!function_like && refinements > 0) block::append_copy(list_block, make_integer(refinements));
}

}  // namespace

bool takes_slot(const Cell& item) {
  Type t = item.type();
  return t == Type::word || t == Type::get_word || t == Type::lit_word || t == Type::refinement;
}

NodeId cache_node(const Cell& callable) { return callable::extra_node(callable); }

Cell spec_of(const Cell& callable) { return callable::spec(callable); }

Cell build_list(const Cell& callable) {
  Cell c = callable;
  Type t = op::runs_as(c);
  stack::Mark mark;
  stack::push(c);
  Cell* list_block = block::push_only(8);
  Slots slots(context_of(c, is_function_like(t)));
  build(*list_block, spec_of(c), is_function_like(t), slots);
  set_series_extra(*list_block, plain_summary(*list_block, is_function_like(t)));
  *cached_slot(c) = *list_block;
  return *list_block;
}

}  // namespace vyn::args
