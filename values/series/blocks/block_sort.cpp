// values/series/blocks/block_sort.cpp: sorting blocks, by value or by a comparator function, in
// records of one or more cells.
#include <cstring>
#include <utility>

#include "core/error.hpp"
#include "core/hashtable/table.hpp"
#include "core/sort.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "values/series/blocks/block_actions.hpp"
#include "values/dispatch_direct.hpp"
#include "core/compare_ops.hpp"
#include "values/objects/error_args.hpp"
#include "values/objects/ownership.hpp"
#include "values/series/series.hpp"

namespace vyn::block {
namespace {

// Layout of the flags word: bit 0 reverses, bit 1 asks for whole records, and the bits above hold
// a number. That number is the record size with /all or a comparator function, and otherwise the
// zero-based offset of the key cell. Size 3 with /all gives 2 + (3 << 2) = 14; key 2 without it
// gives 1 << 2 = 4.
constexpr intptr_t flag_reverse = 1;
constexpr intptr_t flag_all = 2;
constexpr int flag_shift = 2;

const Cell* cells_at(const uint8_t* record) { return reinterpret_cast<const Cell*>(record); }

// A comparator's answer as a sort order.
int order_of(const Cell& r) {
  // A logic answer has no "equal": false gives -1 and true gives 1. None is taken like false, and
  // a value of a type not listed like true.
  switch (r.type()) {
    case Type::logic: return logic_of(r) ? 1 : -1;
    case Type::integer: return r.int_value() > 0 ? 1 : r.int_value() < 0 ? -1 : 0;
    case Type::float_: return r.float_value() > 0 ? 1 : r.float_value() < 0 ? -1 : 0;
    case Type::none_: return -1;
    default: return 1;
  }
}

// The count /part gives; a negative one moves the head back (not below 0) and counts from there.
int32_t part_range(Cell* series, Cell* part, int32_t count) {
  int32_t head = series_head(*series);
  int32_t n;
  if (part->is(Type::integer)) {
    n = series::part_count(*series, *part);
  } else if (part->type() == series->type() && series_node(*part) == series_node(*series)) {
    n = series_head(*part) - head;
  } else {
    fire(Err::script_invalid_refine_arg, {word_arg("part"), *part});
  }
  // The head in the caller's cell moves too, so sort reads it again afterwards. With head 5, -8 is
  // cut to 5 cells from head 0, while -2 gives 2 cells from head 3.
  if (n < 0) {
    n = -n > head ? head : -n;
    set_series_head(*series, head - n);
    return n;
  }
  return n < count ? n : count;
}

int32_t record_size(Cell* skip, int32_t count) {
  if (!skip) return 1;
  if (!skip->is(Type::integer)) fire(Err::script_invalid_refine_arg, {word_arg("skip"), *skip});
  int32_t size = skip->int_value();
  // The range must split into whole records: 10 cells with size 3 are refused, as 10 % 3 is 1. The
  // count is above 0 here, since sort returns early otherwise.
  if (size < 1 || size > count || count % size)
    fire(Err::script_invalid_refine_arg, {word_arg("skip"), *skip});
  return size;
}

// The compare callback and its two words for the /compare argument.
sort::Compare comparator(const SortOptions& o, int32_t size, SortWith& with, intptr_t& w1, intptr_t& flags) {
  if (!o.compare) return sort_compare;
  if (o.compare->is(Type::function)) {
    with.function = o.compare;
    flags = (o.reverse ? flag_reverse : 0) | (o.all ? flag_all : 0) | (intptr_t{size} << flag_shift);
    if (o.all) {
      // One scratch block per argument, made once and refilled for each comparison. They are
      // pushed after sort's own mark, so they last until the sorting is over.
      for (Cell*& r : with.records) r = block::push_only(size);
    }
    // The callback gets only the address of `with`, so the caller must keep it alive while the
    // sort runs.
    w1 = reinterpret_cast<intptr_t>(&with);
    return sort_compare_with;
  }
  if (!o.compare->is(Type::integer)) fire(Err::script_invalid_refine_arg, {word_arg("compare"), *o.compare});
  if (!o.skip || o.all) fire(Err::script_bad_refines);
  int32_t key = o.compare->int_value();
  if (key < 1 || key > size) fire(Err::script_out_of_range, {*o.compare});
  // Without /all the upper bits are still zero here, so the offset can simply be or-ed in beside
  // the reverse bit.
  flags |= intptr_t{key - 1} << flag_shift;
  return sort_compare;
}

}  // namespace

int sort_compare(const uint8_t* a, const uint8_t* b, intptr_t op, intptr_t flags) {
  // Swapping the records turns the order round and leaves equal ones at 0.
  if (flags & flag_reverse) std::swap(a, b);
  bool all = flags & flag_all;
  intptr_t count = all ? flags >> flag_shift : 1;
  intptr_t offset = all ? 0 : flags >> flag_shift;
  for (intptr_t i = 0; i < count; ++i) {
    Cell x = cells_at(a)[offset + i];
    Cell y = cells_at(b)[offset + i];
    int r = compare_value(&x, &y, static_cast<int>(op));
    // -2 means the two types have no common comparison. Taken as it is, it would say "less"
    // whichever way round the cells came, so the type ids decide instead.
    if (r == -2) r = static_cast<int>(x.type()) - static_cast<int>(y.type());
    if (r != 0) return r;
  }
  return 0;
}

// The function gets b then a (a then b with /reverse): a "lesser" test sorts ascending.
int sort_compare_with(const uint8_t* a, const uint8_t* b, intptr_t with, intptr_t flags) {
  const SortWith& w = *reinterpret_cast<const SortWith*>(with);
  if (!(flags & flag_reverse)) std::swap(a, b);
  stack::Mark mark;
  Cell* args[2];
  if (flags & flag_all) {
    uint32_t bytes = static_cast<uint32_t>((flags >> flag_shift) * sizeof(Cell));
    const uint8_t* from[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
      SeriesBuffer* buf = buffer(*w.records[i]);
      std::memcpy(buf->data(), from[i], bytes);
      // The copy bypasses the append calls, so the tail has to be set by hand.
      buf->tail = bytes;
      set_series_head(*w.records[i], 0);
      args[i] = stack::push(*w.records[i]);
    }
  } else {
    args[0] = stack::push(*cells_at(a));
    args[1] = stack::push(*cells_at(b));
  }
  Cell* function = stack::push(*w.function);
  return order_of(sort::call_comparator(function, args[0], args[1]));
}

Cell* sort(Cell* series, const SortOptions& o) {
  int32_t count = length_total(*series) - clamped_head(*series);
  // The clamped head is stored back because the range and the byte offset below are worked out
  // from it.
  set_series_head(*series, clamped_head(*series));
  if (o.part) count = part_range(series, o.part, count);
  if (count <= 0) return series;
  int32_t size = record_size(o.skip, count);
  if (o.all && !o.skip) fire(Err::script_bad_refines);
  stack::Mark mark;
  SortWith with{};
  intptr_t w1 = o.case_ ? cmp::case_sort : cmp::sort;
  intptr_t flags = (o.reverse ? flag_reverse : 0) | (o.all ? flag_all | (intptr_t{size} << flag_shift) : 0);
  sort::Compare compare = comparator(o, size, with, w1, flags);
  int32_t head = series_head(*series);
  bool owned = ownership::before(*series, Action::sort, head, count);
  drop_code_note(series_node(*series));
  sort::Records records{series_node(*series), static_cast<uint32_t>(head) * static_cast<uint32_t>(sizeof(Cell)), nullptr, true};
  uint32_t n = static_cast<uint32_t>(count / size);
  uint32_t bytes = static_cast<uint32_t>(size) * static_cast<uint32_t>(sizeof(Cell));
  // The string sort is tried only for single-cell records without /compare. When it returns false
  // it has moved nothing, so the general sort starts from the untouched block.
  if (o.compare || size != 1 || !sort_strings(*series, head, n, o.case_, o.reverse, o.stable)) {
    if (o.stable) sort::merge(records, n, bytes, w1, flags, compare);
    else sort::quick(records, n, bytes, w1, flags, compare);
  }
  drop_code_note(series_node(*series));  // a comparator may have run the block while it sorted
  // The cells have changed places, so a hash! needs its table built again to find them.
  if (NodeId table = table_of(*series)) hashtable::rehash(table);
  if (owned) ownership::after(*series, Action::sort, head, count);
  return series;
}

}  // namespace vyn::block
