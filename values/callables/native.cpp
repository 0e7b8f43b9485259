// values/callables/native.cpp: native!, action! and op!: the built-in functions, the actions, and operators.
//
// The cells' layout is in values/callables/callable.hpp.
#include "core/error.hpp"
#include "core/gc_layout.hpp"
#include "values/callables/arg_list.hpp"
#include "values/frames.hpp"
#include "values/dispatch_direct.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "core/compare_ops.hpp"
#include "values/objects/context.hpp"
#include "values/callables/callable.hpp"
#include "values/callables/function.hpp"
#include "values/callables/native_shape.hpp"
#include "values/predefined.hpp"
#include "values/registry.hpp"
#include "values/text/string_storage.hpp"
#include "values/words/symbol.hpp"

namespace vyn::native {
namespace {

// Whether each argument word of the spec got a slot of its own: a word given twice shares one,
// and no built-in's spec names a word twice.
bool one_slot_each(const Cell& spec_block, NodeId ctx) {
  // For [a b a] three entries take a slot but the context has two, so the answer is false.
  // Positions in the argument list and slots in the context would then no longer match.
  int32_t words = 0;
  for (int32_t i = 0; i < block::length_total(spec_block); ++i) words += args::takes_slot(block::cells(spec_block)[i]);
  return words == context::slot_count(ctx);
}

// A new native! or action! from [spec index], the index in 1..limit, whose spec keeps the shape
// of the built-in at that index.
Cell* make_callable(Cell* spec, Type type, int limit) {
  bool shape = spec->is(Type::block) && block::vs_length(*spec) == 2;
  // A value of the wrong shape yields none! for both parts, so the single test below rejects it
  // along with wrong types and indexes out of range. The index type is tested before its value is
  // read.
  Cell spec_block = shape ? block::vs_head(*spec)[0] : make_none();
  Cell index = shape ? block::vs_head(*spec)[1] : make_none();
  if (!spec_block.is(Type::block) || !index.is(Type::integer) || index.int_value() < 1 ||
      index.int_value() > limit)
    fire(Err::script_bad_make_arg, {make_datatype(type), *spec});
  // The result, the spec block and the context are each pushed as soon as they exist, which keeps
  // them rooted while the later steps allocate.
  Cell* result = stack::push(native::make(type, index.int_value(), series_node(spec_block)));
  stack::push(spec_block);
  NodeId ctx = context::make_from_spec(spec_block, true, false, context::Kind::function);
  stack::push(make_cell(Type::object, ctx));
  if (!one_slot_each(spec_block, ctx)) fire(Err::script_bad_make_arg, {make_datatype(type), *spec});
  NodeId extra = alloc::new_cells(extra_cells);
  Cell* cells = reinterpret_cast<Cell*>(buffer_of(extra)->data());
  cells[context_cell] = make_cell(Type::object, ctx);  // the context, as the node that owns it
  cells[callable::arg_list_cell] = make_none();
  // The cells were written straight into the buffer, so its tail, counted in bytes, has to be set
  // by hand.
  buffer_of(extra)->tail = extra_cells * sizeof(Cell);
  callable::set_extra_node(*result, extra);
  // Done last because the argument list is built from the finished value. The C++ entry reads its
  // arguments by position, so a spec that does not fit the recorded shape must not produce a
  // callable.
  if (!native_shape::fits(type, index.int_value(), args::build_list(*result)))
    fire(Err::script_bad_make_arg, {make_datatype(type), *spec});
  return result;
}

// The limits here and in make_action are the sizes of the two built-in tables: index 63 is in
// range for a native! but not for an action!. native_shape::fits keeps 128 slots per table and
// refuses any index beyond them, so a larger limit needs more slots there.
Cell* make_native(Cell*, Cell* spec, Type) { return make_callable(spec, Type::native, 120); }
Cell* make_action(Cell*, Cell* spec, Type) { return make_callable(spec, Type::action, 62); }

// An operator takes exactly two arguments and evaluates its left one.
bool op_spec_ok(const Cell& spec) {
  // [a 'b] passes with two arguments, while ['a b] fails because a lit-word or get-word comes
  // before any plain word. Strings and type blocks do not count.
  int args = 0;
  bool seen_word = false;
  uint32_t local = word::symbol(predefined::refinement(predefined::R::local));
  uint32_t extern_ = word::symbol(predefined::refinement(predefined::R::extern_));
  Cell s = spec;
  for (int32_t i = 0; i < block::vs_length(s); ++i) {
    const Cell& item = block::vs_head(s)[i];
    switch (item.type()) {
      case Type::word: ++args; seen_word = true; break;
      case Type::lit_word: case Type::get_word:
        if (!seen_word) return false;
        ++args;
        break;
      // The answer is settled at return:, /local or /extern, so the words after them are never
      // counted as arguments: [a b /local c] has two. Any other refinement makes the spec unfit.
      case Type::set_word: return args == 2;
      case Type::refinement: {
        uint32_t r = symbol::resolve(word::symbol(item));
        return (r == symbol::resolve(local) || r == symbol::resolve(extern_)) && args == 2;
      }
      default: break;
    }
  }
  return args == 2;
}

Cell* make_op(Cell*, Cell* spec, Type) {
  Type t = spec->type();
  if (t != Type::native && t != Type::action && t != Type::function && t != Type::routine)
    fire(Err::script_invalid_type, {make_datatype(t)});
  // Checked before op::make, so an unsuitable callable leaves nothing on the stack from here.
  if (!op_spec_ok(callable::spec(*spec))) fire(Err::script_bad_op_spec);
  Cell* result = stack::push(op::make(*spec));
  // The source value is kept in the spare cell of its own companion. The companion is fetched only
  // now, after the push, because its address holds only until the next allocation.
  if ((t == Type::function || t == Type::routine) && callable::extra_node(*spec))
    function::companion(*spec)[function::Companion::spare] = *spec;
  return result;
}

Cell* reflect(Cell* value, Cell* field) {
  using predefined::S;
  uint32_t f = symbol::resolve(word::symbol(*field));
  if (f == symbol::resolve(predefined::symbol(S::spec))) return stack::push(callable::spec(*value));
  if (f == symbol::resolve(predefined::symbol(S::body))) {
    // An op! answers for the callable it was made from: one made from a function! or routine! with
    // a companion shows that body, while the others show their table index as an integer!.
    Type t = op::runs_as(*value);
    if ((t == Type::function || t == Type::routine) && callable::extra_node(*value))
      return stack::push(function::companion(*value)[function::Companion::body]);
    return stack::push(make_integer(native::index(*value)));
  }
  fire(Err::internal_not_done);  // a native has only its spec and its entry point to show
}

int32_t form(Cell* value, Cell* buffer, Cell*, int32_t limit) {
  const char* text = value->is(Type::op) ? "?op?" : value->is(Type::action) ? "?action?" : "?native?";
  string::append_latin1(*buffer, text);
  // The text is appended whole even when the limit is smaller, so the answer can fall below zero:
  // a limit of 5 leaves -3 after ?native?.
  return limit - static_cast<int32_t>(std::char_traits<char>::length(text));
}

// The spec block molded into the buffer, in a native frame named <anon>.
int32_t mold_block(Cell node_block, Cell* buffer, bool only, int32_t limit) {
  // The spec pushed below lives in this frame and goes away with unwind_drop, so the stack is
  // level again on return. Only the only option is passed on; the block is molded with defaults
  // for the rest.
  stack::Mark mark;
  stack::mark_native(&predefined::word(predefined::W::anon));
  Cell* spec = stack::push(node_block);
  MoldOptions o;
  o.only = only;
  limit = actions::mold_direct(spec, buffer, o, nullptr, limit);
  stack::unwind_drop();
  return limit;
}

int32_t append_text(Cell* buffer, const char* text, int32_t limit) {
  string::append_latin1(*buffer, text);
  return limit - static_cast<int32_t>(std::char_traits<char>::length(text));
}

int32_t mold(Cell* value, Cell* buffer, const MoldOptions& o, Cell*, int32_t limit) {
  Cell spec = callable::spec(*value);
  // Natives and actions show their spec alone; the table index is not written. The remaining limit
  // is threaded through every step, so each piece must take the value the previous one returned.
  if (!value->is(Type::op)) {
    limit = append_text(buffer, value->is(Type::action) ? "make action! [" : "make native! [", limit);
    limit = mold_block(spec, buffer, false, limit);
    return append_text(buffer, "]", limit);
  }
  limit = append_text(buffer, "make op! ", limit);
  Type t = op::runs_as(*value);
  // An op! made from a function! is written with both spec and body. One made from a native!,
  // action! or routine! falls through to the spec in brackets.
  if (t == Type::function && callable::extra_node(*value)) {
    limit = append_text(buffer, "func ", limit);
    limit = mold_block(spec, buffer, o.only, limit);
    Cell body = function::companion(*value)[function::Companion::body];
    return mold_block(body, buffer, false, limit);
  }
  limit = append_text(buffer, "[", limit);
  limit = mold_block(spec, buffer, false, limit);
  return append_text(buffer, "]", limit);
}

int compare(Cell* a, Cell* b, int op) {
  // -2 is the answer for values of different types and for ordering operators, as callables can be
  // equal or different but have no order.
  if (b->type() != a->type()) return -2;
  if (!is_equality_op(op)) return -2;
  // Identities are compared only between callables of the same kind, so an op! made from a native!
  // never equals one made from an action!, even if their identities coincide. Here -1 and 1 just
  // mean different.
  if (op::runs_as(*a) != op::runs_as(*b)) return op::runs_as(*a) < op::runs_as(*b) ? -1 : 1;
  uint32_t x = callable::identity(*a), y = callable::identity(*b);
  if (x != y) return x < y ? -1 : 1;
  return 0;
}

}  // namespace

void install() {
  using registry::def;
  registry::define(Type::native, {def<Action::make>(make_native), def<Action::reflect>(reflect),
                                  def<Action::form>(form), def<Action::mold>(mold),
                                  def<Action::compare>(compare)});
}
void install_action() {
  using registry::def;
  registry::define(Type::action, {def<Action::make>(make_action), registry::inherit(Action::reflect),
                                  def<Action::form>(form), def<Action::mold>(mold),
                                  def<Action::compare>(compare)});
}
void install_op() {
  using registry::def;
  registry::define(Type::op, {def<Action::make>(make_op), registry::inherit(Action::reflect),
                              def<Action::form>(form), def<Action::mold>(mold),
                              def<Action::compare>(compare)});
  // Word 1 is the context of the function an op! was made from, or a table index.
  constexpr gc::Holds cells = gc::Holds::cells;
  // A table index must not be followed as if it were a node, which is why op::of_function goes
  // with the layout.
  gc::set_layout(Type::op, gc::Layout{{cells, cells, cells}, 0, op::of_function});
}

}  // namespace vyn::native
