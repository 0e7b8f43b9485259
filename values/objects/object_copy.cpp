// values/objects/object_copy.cpp: copying objects (clone, copy, the values of a prototype) and the deep
// copies of series values they make; rebinding a function to a copied object.
#include "core/error.hpp"
#include "values/dispatch_direct.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "values/objects/context.hpp"
#include "values/cycles.hpp"
#include "values/callables/function.hpp"
#include "values/objects/object.hpp"
#include "values/objects/object_entries.hpp"
#include "values/predefined.hpp"
#include "values/registry.hpp"
#include "values/series/series.hpp"

namespace vyn::object {
namespace {

// The kinds a deep clone (copy/deep) replaces by copies.
bool clone_copied(Type t) {
  switch (t) {
    // hash!, vector!, binary! and image! are missing here but added by deep_copied. So copy/deep
    // shares a binary! held directly in a field, yet copies one nested in a block! field.
    case Type::block: case Type::paren: case Type::string: case Type::file: case Type::url:
    case Type::path: case Type::lit_path: case Type::set_path: case Type::get_path: case Type::tag:
    case Type::email: case Type::ref:
      return true;
    default:
      return false;
  }
}

// The copy entry for a series that is not an any-block: its own, or series!'s for the types that
// keep their units in one buffer; nullptr when the value is to be shared.
using CopyEntry = Sig<Action::copy>::type;
CopyEntry copy_entry(Type t) {
  // The type's own entry wins; the series! entry is only the fallback for types that registered
  // none.
  if (auto own = registry::entry<Action::copy>(t)) return own;
  if (series::is_char_series(t) || t == Type::binary || t == Type::vector)
    return registry::entry<Action::copy>(Type::series);
  return nullptr;
}

// Pushes a copy of value made by its copy entry (shallow), or the value itself.
Cell* copy_by_entry(Cell value, bool deep) {
  Cell* v = stack::push(value);
  CopyEntry copy = copy_entry(value.type());
  if (!copy) return v;
  Cell* r = stack::push_unset();
  Cell out = *copy(v, r, nullptr, deep, nullptr);
  // The low byte, the type, comes from the copy; the upper bits, such as the new-line marker, come
  // from the original value.
  out.header = (out.header & 0xFF) | (value.header & ~0xFFu);
  // Drops the original and the scratch cell, then pushes the copy into their place. Either way out
  // of this function leaves exactly one new cell on the stack, which callers rely on.
  stack::set_top(v);
  return stack::push(out);
}

Cell* copy_any_block(Cell value) {
  // A shallow clone comes first; the loop then replaces its nested series one by one, so cells of
  // other types need no further work.
  Cell* result = block::clone(value, false, false);
  result->header |= value.header & ~0xFFu;
  NodeId source = series_node(value);
  // Only blocks on the current path are marked. A block met inside itself is left as a reference,
  // while one that occurs twice side by side is copied twice, since its mark is gone after the
  // first copy.
  cycles::push(source);
  for (int32_t i = 0; i < block::length_total(*result); ++i) {
    Cell item = block::cells(*result)[i];
    if (!deep_copied(item.type())) continue;
    if (block::is_any_block(item.type()) && cycles::find(series_node(item))) continue;
    Cell* top = stack::top();
    Cell copy = *copy_series_deep(item);
    // The cell address is fetched again after the recursive copy, which may have allocated and
    // moved the buffer.
    block::cells_to_write(*result)[i] = copy;
    stack::set_top(top);
  }
  cycles::pop();
  return result;
}

void copy_values(NodeId from, NodeId to) {
  int32_t n = context::slot_count(from);
  NodeId values = context::values_word(to);
  // Sizes are in bytes, n cells times sizeof(Cell). Room is made before src and dst are taken,
  // because expanding can move the buffers they point into.
  if (buffer_of(values)->size < static_cast<uint32_t>(n) * sizeof(Cell))
    alloc::expand_series(values, static_cast<uint32_t>(n) * sizeof(Cell));
  Cell* src = context::values(from);
  Cell* dst = reinterpret_cast<Cell*>(buffer_of(values)->data());
  for (int32_t i = 0; i < n; ++i) dst[i] = src[i];
  buffer_of(values)->tail = static_cast<uint32_t>(n) * sizeof(Cell);
}

// Replaces every value of the kinds clone_copied names by its deep copy.
void deep_copy_values(NodeId ctx) {
  for (int32_t i = 0; i < context::slot_count(ctx); ++i) {
    Cell v = context::values(ctx)[i];
    if (!clone_copied(v.type())) continue;
    Cell* top = stack::top();
    Cell copy = *copy_series_deep(v);
    // Slot i is looked up anew, as the copy above may have moved the values; the stack is then cut
    // back so that it does not grow with the number of fields.
    context::values(ctx)[i] = copy;
    stack::set_top(top);
  }
}

// Without this step the functions of a copied object would go on reading and setting the fields of
// the source object.
void rebind_functions(NodeId ctx) {
  for (int32_t i = 0; i < context::slot_count(ctx); ++i)
    if (context::values(ctx)[i].is(Type::function)) rebind_function(ctx, i);
}

}  // namespace

bool deep_copied(Type t) {
  return clone_copied(t) || t == Type::hash || t == Type::vector || t == Type::binary ||
         t == Type::image;
}

Cell* copy_series_deep(Cell value) {
  // hash! goes through its copy entry like the series that are not blocks, not through the
  // cell-by-cell replacement.
  if (block::is_any_block(value.type()) && !value.is(Type::hash)) return copy_any_block(value);
  return copy_by_entry(value, true);
}

void clone(const Cell& source, Cell* dest, bool deep, Cell types, bool new_events) {
  Cell v = source;
  // Read before context::clone, which makes v refer to the new context; copy_values still needs
  // the old one.
  NodeId from = context(v);
  Cell* held = stack::push(types);
  context::clone(v, context::Kind::object);
  *dest = v;  // holds the new context from here
  copy_values(from, context(v));
  // The copied cell still names the source's events record. It is cleared here and built anew at
  // the end, once the functions are rebound; without new_events both objects share the record.
  if (new_events) set_events(*dest, 0);
  store_self(*dest);
  NodeId ctx = context(*dest);
  if (deep && held->is(Type::none_)) {
    deep_copy_values(ctx);
    rebind_functions(ctx);
  } else {
    rebind_functions(ctx);
    if (!held->is(Type::none_)) {
      // With a types filter, an object whose copying is still under way raises an error rather
      // than recursing without end.
      if (cycles::find(ctx)) fire(Err::internal_no_cycle);
      cycles::push(ctx);
      block::find_typed(context::values_word(ctx), 0, context::slot_count(ctx), 1, deep, *held);
      cycles::pop();
    }
  }
  if (new_events) ensure_events(dest);
  stack::set_top(held);
}

void duplicate_values(NodeId source, NodeId dest, bool copy_all) {
  int32_t n = context::slot_count(source);
  for (int32_t i = 0; i < n; ++i) {
    // Values are matched by slot number, not by name, so dest must have at least as many slots as
    // source, with the same words in the same order.
    Cell v = context::values(source)[i];
    Cell* top = stack::top();
    Cell copy;
    if (deep_copied(v.type())) {
      copy = *copy_series_deep(v);
      // Words inside a copied block are bound to dest, so that they reach its fields; strings and
      // other series hold no words to bind.
      if (block::is_any_block(copy.type())) context::bind_block(copy, dest, true);
    } else if (copy_all && registry::entry<Action::copy>(v.type())) {
      copy = *copy_by_entry(v, false);
    } else {
      // The slot in dest keeps what it had: without copy_all this holds for every value that is
      // not a series of the kinds above.
      continue;
    }
    context::values(dest)[i] = copy;
    stack::set_top(top);
  }
}

void rebind_function(NodeId ctx, int32_t index) {
  Cell* f = stack::push(context::values(ctx)[index]);
  if (!f->is(Type::function)) {
    stack::pop(1);
    return;
  }
  Cell body = function::companion(*f)[function::Companion::body];
  if (!body.is(Type::block)) fire(Err::script_bad_func_def, {*f});
  // A separate cell, because context::clone changes the value it is given; f must keep the
  // original for its spec and flags.
  Cell copy_fn = *f;
  NodeId fn_ctx = context::clone(copy_fn, context::Kind::function);
  stack::push(cell_for(fn_ctx));  // holds the copied context
  Cell* copy = copy_series_deep(body);
  // The object is bound first and the function's own context second, so a word that is both a
  // field and a local ends up as the local.
  context::bind_block(*copy, ctx, true);
  context::bind_block(*copy, fn_ctx, false);
  uint32_t flags = f->header & (function::flag_trace | function::flag_no_trace);
  function::push(callable::spec(*f), *copy, fn_ctx, 0, 0, flags);
  // Stored only after the new function is complete; an error raised earlier leaves the slot with
  // the old one.
  context::values(ctx)[index] = *stack::last_value();
  stack::set_top(f);
}

Cell* copy(Cell* value, Cell* result, Cell* part, bool deep, Cell* types) {
  if (part) {
    Cell word = word::make(Type::word, word::symbol(predefined::refinement(predefined::R::part)));

    fire(Err::script_invalid_refine_arg, {word, *part});
  }
  // The clone is built in a stack cell of its own, so result is written only once the whole copy
  // has succeeded.
  Cell* out = stack::push_unset();
  clone(*value, out, deep, types ? *types : make_none(), true);
  *result = *out;
  return result;
}

}  // namespace vyn::object
