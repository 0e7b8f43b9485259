// values/series/blocks/hash_block.cpp: hash! making, conversion, mold ("make hash! [...]"), copy,
// the registration of the datatype's entries, and the series entries hash! shares with block!, each
// followed by the upkeep of the table: poke re-files the one cell, the others rebuild the index
// from the block once the cells have moved.
#include "values/series/blocks/hash_block.hpp"

#include "core/error.hpp"
#include "core/hashtable/table.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "values/series/blocks/block_actions.hpp"
#include "values/registry.hpp"

namespace vyn::hash_block {
namespace {

// Builds a hash! by first making an ordinary block and then laying a table over its cells. Making
// and conversion end in index, and so does a copy that picks, deepens or starts past the head; a
// whole shallow copy duplicates the table instead. The wrappers at the end fetch block!'s entry
// for the same action, run it, then repair the table. Cells and table are separate nodes, so cells
// moved without that repair would leave lookups pointing at wrong positions.
int32_t at_least_one(int32_t n) { return n < 1 ? 1 : n; }

// An integer!, or a float! truncated toward zero; outside 32 bits raises script/out-of-range.
int32_t size_of(const Cell& spec) {
  if (spec.is(Type::integer)) return spec.int_value();
  double d = spec.float_value();
  // Written as a negated range test so that NaN, which fails every comparison, is refused too. The
  // test precedes truncation: 2147483647.5 raises although it would truncate into range.
  if (!(d <= 2147483647.0 && d >= -2147483648.0)) fire(Err::script_out_of_range, {spec});
  return static_cast<int32_t>(d);
}

Cell* copy(Cell* value, Cell* result, Cell* part, bool deep, Cell* types) {
  bool plain = series_head(*value) == 0 && !part && !deep && !types;
  NodeId source_table = table(*value);
  Cell* copied = block::copy(value, result, part, deep, types);
  // Part, deep, types or a head past the start may change which cells there are or where they
  // stand, so the source's table no longer fits and a new one is built.
  if (!plain) return index(copied, block::length_total(*copied));
  // the same cells in the same places: the table's copy indexes them as they stand
  NodeId table = hashtable::copy(source_table, series_node(*copied));
  *copied = make_series(Type::hash, series_node(*copied), 0, table);
  return copied;
}

Cell* plain_copy(Cell* spec) {
  Cell* result = stack::push_unset();
  return copy(spec, result, nullptr, false, nullptr);
}

Cell* to(Cell* proto, Cell* spec, Type) {
  if (spec->is(Type::hash)) return plain_copy(spec);
  // Converted as a plain block! first, because index lays the table over a finished block.
  Cell* made = block::to(proto, spec, Type::block);
  return index(made, block::length_total(*made));
}

Cell* make(Cell* proto, Cell* spec, Type type) {
  switch (spec->type()) {
    case Type::integer: case Type::float_: {
      // Zero, negative and small fractional sizes all give room for one: -3.7 truncates to -3,
      // then becomes 1.
      int32_t n = at_least_one(size_of(*spec));
      return index(block::push_only(n), n);
    }
    case Type::block: {
      // index retypes the cell it is given and keeps its node, so the spec is cloned first to
      // leave the source block out of it.
      Cell* made = block::clone(*spec, false, false);
      return index(made, block::length_total(*made));
    }
    case Type::hash: return plain_copy(spec);
    default: return to(proto, spec, type);
  }
}

int32_t mold(Cell* value, Cell* buffer, const MoldOptions& o, Cell* part, int32_t limit) {
  if (!o.only) limit = block::put_text(buffer, "make hash! ", limit);
  return block::mold(value, buffer, o, part, limit);
}

}  // namespace

Cell* index(Cell* cell, int32_t n) {
  Cell block = make_series(Type::block, series_node(*cell), 0);
  // An empty block passes n as 0 and still asks for a table of one entry.
  NodeId table = hashtable::new_(at_least_one(n), block, hashtable::Kind::hash, 0);
  *cell = make_series(Type::hash, series_node(block), 0, table);  // before anything allocates
  return cell;
}

void install() {
  using registry::def;
  using registry::inherit;
  // The names poke, clear, remove, reverse and move refer to the wrappers declared in the header
  // and defined further down.
  registry::define(Type::hash, {
      def<Action::make>(make),       def<Action::to>(to),           def<Action::mold>(mold),
      def<Action::copy>(copy),       def<Action::poke>(poke),       def<Action::clear>(clear),
      def<Action::remove>(remove),   def<Action::reverse>(reverse), def<Action::move>(move),
      inherit(Action::reflect),      inherit(Action::form),         inherit(Action::eval_path),
      inherit(Action::compare),      inherit(Action::append),       inherit(Action::at),
      inherit(Action::back),         inherit(Action::change),       inherit(Action::find),
      inherit(Action::head),         inherit(Action::head_q),       inherit(Action::index_q),
      inherit(Action::insert),       inherit(Action::length_q),     inherit(Action::next),
      inherit(Action::pick),         inherit(Action::put),          inherit(Action::select),
      inherit(Action::sort),         inherit(Action::skip),         inherit(Action::swap),
      inherit(Action::tail),         inherit(Action::tail_q),       inherit(Action::take),
      inherit(Action::trim),         inherit(Action::modify),
  });
}

namespace {

template <Action A>
typename Sig<A>::type parent() { return registry::entry<A>(Type::block); }

// The type test keeps table() from reading the extra word of a series that is not a hash!.
void reindex(const Cell& series) {
  if (series.is(Type::hash)) hashtable::rehash(table(series));
}

}  // namespace

Cell* poke(Cell* series, int32_t index, Cell* boxed, Cell* value) {
  // Turns the index relative to the head into a zero-based position in the whole block: with the
  // head at 2, index 3 gives 4 and index -1 gives 1. Index 0 names no cell, hence -1. The sum is
  // done in 64 bits so that a large index cannot overflow.
  int64_t target = index == 0 ? -1 : int64_t{series_head(*series)} + (index > 0 ? index - 1 : index);
  bool inside = target >= 0 && target < block::length_total(*series);
  // Done while the old value still stands in the cell, since that is the value the entry was filed
  // under.
  if (inside) hashtable::remove_position(table(*series), static_cast<int32_t>(target));
  Cell* answer = parent<Action::poke>()(series, index, boxed, value);
  // The cell's address is fetched after block!'s poke has run, so no pointer is held across that
  // call.
  if (inside) hashtable::put(table(*series), block::cells_to_write(*series) + static_cast<int32_t>(target));
  return answer;
}

Cell* clear(Cell* series) {
  Cell* answer = parent<Action::clear>()(series);
  reindex(*series);
  return answer;
}

Cell* remove(Cell* series, Cell* part, Cell* key) {
  // Removing one cell shifts those behind it down: taking the first of five changes the position
  // of the other four, hence a full rebuild rather than a single re-filing.
  Cell* answer = parent<Action::remove>()(series, part, key);
  reindex(*series);
  return answer;
}

Cell* reverse(Cell* series, Cell* part, Cell* skip) {
  Cell* answer = parent<Action::reverse>()(series, part, skip);
  reindex(*series);
  return answer;
}

Cell* move(Cell* origin, Cell* target, Cell* part) {
  Cell* answer = parent<Action::move>()(origin, target, part);
  reindex(*origin);  // a hash! target is re-indexed by the move itself
  return answer;
}

}  // namespace vyn::hash_block
