// block!'s action entries: form and mold, comparison, find, select, put, paths, sort, change, swap,
// trim, copy, make and to, and the set operations.
#include <gtest/gtest.h>

#include <string>

#include "core/hashtable/table.hpp"
#include "core/sort.hpp"
#include "eval/front_ends.hpp"
#include "tests/unit/support/runtime_fixture.hpp"
#include "values/series/blocks/block_actions.hpp"
#include "core/compare_ops.hpp"
#include "values/words/typeset.hpp"
#include "values/words/word.hpp"

namespace vyn::test {
namespace {

using BlockActions = RuntimeTest;

Cell i(int v) { return make_integer(v); }
Cell w(const char* name) { return word::load(name); }

// Sets the new-line marker of the cells at the given positions.
Cell* lines(Cell* b, std::initializer_list<int> at) {
  for (int k : at) block::cells_to_write(*b)[k].set_new_line(true);
  return b;
}

// Pushes a second cell for the same series with its own head, so a change made through the result
// also shows through b. The head is not checked against the length; a table below relies on that
// by asking for position 5 of a one-cell block.
Cell* at(Cell* b, int32_t head) {
  Cell* p = stack::push(*b);
  set_series_head(*p, head);
  return p;
}

// Both the value and the output buffer live on the runtime stack, since the mold entry takes cell
// pointers. The default limit is the largest int32, which none of these outputs reach, and the
// count the entry may answer is dropped here.
std::string molded(Cell v, MoldOptions o, Cell* part = nullptr, int32_t limit = 0x7FFFFFFF) {
  Cell* value = stack::push(v);
  Cell* buffer = string::make_at(stack::push_unset(), 16);
  actions::mold_direct(value, buffer, o, part, limit);
  return string::to_utf8(*buffer);
}

MoldOptions only() {
  MoldOptions o;
  o.only = true;
  return o;
}
MoldOptions flat() {
  MoldOptions o;
  o.flat = true;
  return o;
}

// ---- form and mold

TEST_F(BlockActions, MoldWritesNewLineMarkersAsIndentedLines) {
  struct Case {
    Cell* block;
    MoldOptions options;
    std::string out;
  };
  // The marker sits on the cell inside the nested block, not on the cell that refers to that
  // block. Hence 1 and the opening bracket stay on one line in the cases that use it, and only the
  // 2 moves down.
  Cell* inner = lines(block_of({i(2)}), {0});
  // A marker breaks the line before its own cell, and one marker anywhere also puts the closing
  // bracket on a line of its own. Each nesting level adds four spaces. With only set there are no
  // brackets, no indentation and no break before the first value, so markers on cells 0 and 1 give
  // just one line feed. Flat ignores the markers. A head past the end molds as an empty block.
  const Case cases[] = {
      {block_of({i(1), i(2)}), {}, "[1 2]"},
      {block_of({}), {}, "[]"},
      {lines(block_of({i(1), i(2)}), {1}), {}, "[1\n    2\n]"},
      {lines(block_of({i(1), i(2)}), {0}), {}, "[\n    1 2\n]"},
      {lines(block_of({i(1), i(2), i(3)}), {1, 2}), {}, "[1\n    2\n    3\n]"},
      {block_of({i(1), *inner}), {}, "[1 [\n    2\n]]"},
      {lines(block_of({i(1), *inner}), {0}), {}, "[\n    1 [\n        2\n    ]\n]"},
      {lines(block_of({i(1), i(2)}), {1}), flat(), "[1 2]"},
      {block_of({i(1), i(2)}), only(), "1 2"},
      {lines(block_of({i(1), i(2)}), {0, 1}), only(), "1\n2"},
      {at(block_of({i(1), i(2), i(3)}), 1), {}, "[2 3]"},
      {at(block_of({i(1)}), 5), {}, "[]"},
      {block_of({w("a"), *block_of({w("b")}), make_none()}), {}, "[a [b] none]"},
  };
  for (const Case& c : cases) EXPECT_EQ(molded(*c.block, c.options), c.out) << c.out;
}

// A nested block is formed without its brackets. In the second case "a\n" and "b\t" already end in
// white space, so no separator follows them, while in the first case plain values get one space
// each.
TEST_F(BlockActions, FormSpacesValuesUnlessALineEnded) {
  EXPECT_EQ(form(*block_of({i(1), *string_of("a"), *block_of({i(2), i(3)})})), "1 a 2 3");
  EXPECT_EQ(form(*block_of({*string_of("a\n"), *string_of("b\t"), *string_of("c")})), "a\nb\tc");
  EXPECT_EQ(form(*block_of({})), "");
}

TEST_F(BlockActions, ABlockThatContainsItselfPrintsAPlaceholder) {
  Cell* b = block_of({i(1)});
  // The appended cell is a copy that refers to the same series, which closes the loop: cell 1 of
  // the block is the block itself.
  block::append_copy(*b, *b);
  EXPECT_EQ(mold(*b), "[1 [...]]");
  EXPECT_EQ(form(*b), "1 ...");
  Cell* p = block_of({i(1)});
  // The type has to change before the append, because the copy stored inside takes the type the
  // cell has at that moment. The placeholder's brackets come from that inner cell.
  p->set_type(Type::paren);
  block::append_copy(*p, *p);
  EXPECT_EQ(mold(*p), "(1 (...))");
  // Each mold and form has to pop what it pushed on the cycle stack, or later calls would take an
  // unrelated block for one already being printed.
  EXPECT_EQ(cycles::depth(), 0);
}

// The entries stop at the first value met with no limit left; the front-end cuts the rest.
TEST_F(BlockActions, PartLimitStopsMoldingEarly) {
  Cell* part = stack::push(i(3));
  // Five characters come out for a limit of 3: a value that was begun is written whole and the
  // bracket is still closed.
  EXPECT_EQ(molded(*block_of({i(1), i(2), i(3), i(4)}), {}, part, 3), "[1 2]");
  Cell* value = block_of({i(10), i(20), i(30)});
  Cell* buffer = string::make_at(stack::push_unset(), 16);
  // The answer is the limit left over, and it goes negative on overshoot: 3 less two for 10, one
  // for the space and two for 20 is -2. The value 30 is then never written.
  EXPECT_EQ(block::form(value, buffer, part, 3), -2);
  EXPECT_EQ(string::to_utf8(*buffer), "10 20");
}

// ---- comparison

TEST_F(BlockActions, CompareCellByCell) {
  struct Case {
    Cell* a;
    Cell* b;
    int op;
    int answer;
  };
  // Identity needs the same series: a pushed copy of this cell compares as the same, while another
  // block with equal contents does not.
  Cell* shared = block_of({i(1)});
  Cell* paren = block_of({i(1)});
  paren->set_type(Type::paren);
  Cell* path = block_of({w("a")});
  path->set_type(Type::path);
  Cell* lit = block_of({w("a")});
  lit->set_type(Type::lit_path);
  // An answer of -2 means the two types do not compare at all, as for a block and a paren with
  // equal cells. A path and a lit-path are also apart under plain equal, and only the two
  // lit_alike operations let them match. When lengths differ, equal answers 1 without giving an
  // order, whereas sort puts the shorter block first once the shared cells match.
  const Case cases[] = {
      {block_of({i(1), i(2)}), block_of({i(1), i(2)}), cmp::equal, 0},
      {block_of({i(1), i(2)}), block_of({i(1), i(3)}), cmp::sort, -1},
      {block_of({i(1), i(2)}), block_of({i(1)}), cmp::equal, 1},     // lengths differ
      {block_of({i(1)}), block_of({i(1), i(2)}), cmp::sort, -1},     // shorter first
      {block_of({i(1)}), block_of({make_float(1.0)}), cmp::equal, 0},  // numbers compare across types
      {block_of({w("a")}), block_of({word::load_as("a", Type::set_word)}), cmp::equal, 0},
      {block_of({i(1)}), block_of({w("a")}), cmp::sort, -1},         // else by type id
      {block_of({i(1)}), paren, cmp::equal, -2},
      {path, lit, cmp::equal, -2},
      {path, lit, cmp::typed_equal_lit_alike, 0},
      {path, lit, cmp::strict_equal_lit_alike, 0},
      {shared, stack::push(*shared), cmp::same, 0},
      {shared, block_of({i(1)}), cmp::same, -1},
      {block_of({}), block_of({}), cmp::sort, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(block::compare(c.a, c.b, c.op), c.answer) << mold(*c.a) << " " << mold(*c.b);
}

// Comparing cell 1 of a with cell 1 of b is the same comparison again, so without cycle detection
// the recursion would never return. A pair that loops in the same place counts as equal, and the
// cycle stack must be empty afterwards.
TEST_F(BlockActions, BlocksThatContainThemselvesCompareWithoutEnd) {
  Cell* a = block_of({i(1)});
  block::append_copy(*a, *a);
  Cell* b = block_of({i(1)});
  block::append_copy(*b, *b);
  EXPECT_EQ(block::compare(a, b, cmp::equal), 0);
  EXPECT_EQ(cycles::depth(), 0);
}

// ---- find and select

int32_t found(Cell* series, Cell value, const FindOptions& o = {}) {
  Cell* v = stack::push(value);
  Cell* r = block::find(series, v, o);
  // The answer is an index from the start of the series, not from the head the search began at,
  // and -1 stands for none. So a match at the head of at(s, 1) answers 1, not 0.
  return r->is(Type::none_) ? -1 : series_head(*r);
}

TEST_F(BlockActions, FindWithEachRefinement) {
  // Most cases below search this layout: a at 0, b at 1, c at 2, b again at 3 and the integer 1 at
  // 4.
  Cell* s = block_of({w("a"), w("b"), w("c"), w("b"), i(1)});
  Cell* sk = stack::push(i(2));
  Cell* part2 = stack::push(i(2));
  Cell* part0 = stack::push(i(0));
  // Builds the options in place from a small setter, so that each table row names only the
  // refinements it turns on.
  auto opts = [](auto set) {
    FindOptions o;
    set(o);
    return o;
  };
  struct Case {
    Cell* series;
    Cell value;
    FindOptions o;
    int32_t at;
  };
  // A skip of 2 tries cells 0, 2 and 4 only, so neither b is seen. Reverse starts with the cell
  // before the head: from 3 it tries 2, then 1. Tail answers the position after the match, which
  // is a whole record with skip: c at 2 gives 4, not 3. A block value is searched as a run of
  // cells, so [b 1] fails at 1, where c follows b, and matches at 3. Only turns that off and looks
  // for one cell holding the block.
  const Case cases[] = {
      {s, w("b"), {}, 1},
      {s, w("B"), {}, 1},                                                  // words fold case
      {s, w("B"), opts([](FindOptions& o) { o.case_ = true; }), -1},
      {s, w("b"), opts([](FindOptions& o) { o.last = true; }), 3},
      {at(s, 3), w("b"), opts([](FindOptions& o) { o.reverse = true; }), 1},
      {at(s, 5), w("c"), opts([](FindOptions& o) { o.reverse = true; }), 2},  // from the tail
      {s, w("b"), opts([&](FindOptions& o) { o.skip = sk; }), -1},        // only a, c, 1 are tried
      {s, w("c"), opts([&](FindOptions& o) { o.skip = sk; }), 2},
      {s, w("c"), opts([&](FindOptions& o) { o.part = part2; }), -1},
      {s, w("b"), opts([&](FindOptions& o) { o.part = part2; }), 1},
      {s, w("a"), opts([&](FindOptions& o) { o.part = part0; }), -1},
      {s, w("b"), opts([](FindOptions& o) { o.match = true; }), -1},
      {at(s, 1), w("b"), opts([](FindOptions& o) { o.match = true; }), 1},
      {s, w("b"), opts([](FindOptions& o) { o.tail = true; }), 2},
      {s, w("b"), opts([&](FindOptions& o) { o.tail = true; o.skip = part2; }), -1},
      {s, w("c"), opts([&](FindOptions& o) { o.tail = true; o.skip = sk; }), 4},
      {s, w("b"), opts([](FindOptions& o) { o.tail = true; o.last = true; }), 4},
      {s, make_datatype(Type::integer), {}, 4},
      {s, *block_of({w("b"), w("c")}), {}, 1},
      {s, *block_of({w("b"), w("c")}), opts([](FindOptions& o) { o.tail = true; }), 3},
      {s, *block_of({w("b"), i(1)}), {}, 3},
      {s, *block_of({i(1), w("z")}), {}, -1},                              // runs into the end
      {s, *block_of({w("b"), w("c")}), opts([](FindOptions& o) { o.only = true; }), -1},
      {at(s, 5), w("a"), {}, -1},
      {block_of({}), w("a"), {}, -1},
  };
  for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(found(cases[k].series, cases[k].value, cases[k].o), cases[k].at) << "case " << k;
  // A typeset matches the first cell whose type belongs to it, as a single datatype does in the
  // table above.
  Cell ts = typeset::make_empty();
  typeset::add(ts, Type::integer);
  EXPECT_EQ(found(s, ts), 4);
  FindOptions last_record;  // /last counts records from the head
  last_record.last = true;
  last_record.skip = sk;
  EXPECT_EQ(found(block_of({w("a"), i(1), w("b"), i(2), w("a"), i(3)}), w("a"), last_record), 4);
  // The last record is cut short here, yet its first cell at 4 is still tried. Records counted
  // back from the tail of these five cells would start at 3 and 1 and miss every a.
  EXPECT_EQ(found(block_of({w("a"), i(1), w("b"), i(2), w("a")}), w("a"), last_record), 4);
  Cell* nested = block_of({w("x"), *block_of({w("b"), w("c")})});
  FindOptions o;
  o.only = true;
  // The counterpart of the failing only case in the table: here the block really is a single cell,
  // matched by its contents since the two are different series.
  EXPECT_EQ(found(nested, *block_of({w("b"), w("c")}), o), 1);
}

// A zero skip is out of range because the search could not advance, while a zero part is allowed
// and simply finds nothing. An argument of the wrong type is refused for both refinements.
TEST_F(BlockActions, FindRefinementErrors) {
  Cell* s = block_of({w("a")});
  Cell* zero = stack::push(i(0));
  Cell* text = string_of("x");
  FindOptions o;
  o.skip = zero;
  EXPECT_EQ(raised([&] { found(s, w("a"), o); }), Err::script_out_of_range);
  o.skip = text;
  EXPECT_EQ(raised([&] { found(s, w("a"), o); }), Err::script_invalid_refine_arg);
  // A fresh set of options is needed, since o still carries the bad skip, which could raise the
  // same error and hide what part does.
  FindOptions p;
  p.part = text;
  EXPECT_EQ(raised([&] { found(s, w("a"), p); }), Err::script_invalid_refine_arg);
}

std::string selected(Cell* series, Cell value, bool only = false) {
  FindOptions o;
  o.only = only;
  return mold(*block::select(series, stack::push(value), o));
}

// A key in the last cell has no value after it and answers none, just like a missing key. With a
// block as the value, the answer is the cell after the whole run: [a b] matches cells 0 and 1 and
// gives c. With only, the nested block at 3 is the match and d follows it.
TEST_F(BlockActions, SelectAnswersTheValueAfterTheMatch) {
  Cell* s = block_of({w("a"), i(1), w("b")});
  EXPECT_EQ(selected(s, w("a")), "1");
  EXPECT_EQ(selected(s, w("b")), "none");
  EXPECT_EQ(selected(s, w("z")), "none");
  Cell* runs = block_of({w("a"), w("b"), w("c"), *block_of({w("a"), w("b")}), w("d")});
  EXPECT_EQ(selected(runs, *block_of({w("a"), w("b")})), "c");
  EXPECT_EQ(selected(runs, *block_of({w("a"), w("b")}), true), "d");
}

TEST_F(BlockActions, PutReplacesOrAppendsThePair) {
  Cell* s = block_of({w("a"), i(1)});
  auto put = [&](Cell key, Cell value) { block::put(s, stack::push(key), stack::push(value), false); };
  // The node is kept to show at the end that replacing and appending both work on the series in
  // place, so other cells that refer to it see the change.
  NodeId before = series_node(*s);
  put(w("a"), i(1));
  EXPECT_EQ(mold(*s), "[a 1]");
  put(w("A"), i(2));
  EXPECT_EQ(mold(*s), "[a 2]");
  put(w("c"), i(3));
  EXPECT_EQ(mold(*s), "[a 2 c 3]");
  // The key is the last cell and has no value to replace, so the value is appended after it and
  // the key is not added a second time.
  Cell* tail_key = block_of({w("k")});
  block::put(tail_key, stack::push(w("k")), stack::push(i(5)), false);
  EXPECT_EQ(mold(*tail_key), "[k 5]");
  EXPECT_EQ(series_node(*s), before);
}

TEST_F(BlockActions, PathsPickSelectAndSet) {
  Cell* s = block_of({w("a"), i(1), w("b"), i(2)});
  PathStep step;
  // A null third argument reads; a cell there is the value to set. Integers count from 1, so 2
  // picks the cell at index 1, and one past the end reads as none. A word selects the cell after
  // its match.
  auto get = [&](Cell sel) { return mold(*block::eval_path(s, stack::push(sel), nullptr, step)); };
  EXPECT_EQ(get(i(2)), "1");
  EXPECT_EQ(get(i(9)), "none");
  EXPECT_EQ(get(w("b")), "2");
  EXPECT_EQ(get(word::load_as("b", Type::set_word)), "2");  // not a word!: compared as a value
  block::eval_path(s, stack::push(w("b")), stack::push(i(7)), step);
  EXPECT_EQ(mold(*s), "[a 1 b 7]");
  // Setting by position replaces whatever cell is there, even one that served as a key.
  block::eval_path(s, stack::push(i(1)), stack::push(w("z")), step);
  EXPECT_EQ(mold(*s), "[z 1 b 7]");
  // Setting through a word that is not found raises an error, unlike put, which appends the
  // missing pair.
  EXPECT_EQ(raised([&] { block::eval_path(s, stack::push(w("q")), stack::push(i(0)), step); }),
            Err::script_bad_path_set);
}

// ---- sort

Cell* sorted(Cell* s, const SortOptions& o = {}) { return block::sort(s, o); }

// Sorting works in place and answers the series. A skip of 2 moves pairs as units and orders them
// by their first cell unless compare or all says otherwise.
TEST_F(BlockActions, SortByValueRecordsAndKeys) {
  EXPECT_EQ(mold(*sorted(block_of({i(3), i(1), i(2)}))), "[1 2 3]");
  SortOptions rev;
  rev.reverse = true;
  EXPECT_EQ(mold(*sorted(block_of({i(3), i(1), i(2)}), rev)), "[3 2 1]");
  EXPECT_EQ(mold(*sorted(block_of({w("b"), i(2), make_none(), w("a")}))), "[none 2 a b]");  // types apart
  Cell* two = stack::push(i(2));
  SortOptions rec;
  rec.skip = two;
  EXPECT_EQ(mold(*sorted(block_of({w("b"), i(1), w("a"), i(2)}), rec)), "[a 2 b 1]");
  SortOptions by_second = rec;
  // An integer compare names the column of the record to order by, counted from 1. With 2 the keys
  // are 2 and 1, so the b pair comes first.
  by_second.compare = two;
  EXPECT_EQ(mold(*sorted(block_of({w("a"), i(2), w("b"), i(1)}), by_second)), "[b 1 a 2]");
  SortOptions all = rec;
  // All compares the records cell by cell: both start with a, so the second cells decide and 1
  // goes before 2.
  all.all = true;
  EXPECT_EQ(mold(*sorted(block_of({w("a"), i(2), w("a"), i(1)}), all)), "[a 1 a 2]");
  Cell* s = block_of({i(5), i(4), i(3), i(2), i(1)});
  Cell* part = stack::push(i(-2));
  SortOptions back;
  back.part = part;
  // From head 3 a part of -2 covers indexes 1 and 2, the cells 4 and 3. The answer's head moves
  // back to 1, the start of the sorted range.
  Cell* r = sorted(at(s, 3), back);  // sorts the two cells before the head
  EXPECT_EQ(series_head(*r), 1);
  EXPECT_EQ(mold(*s), "[5 3 4 2 1]");
}

TEST_F(BlockActions, SortRefinementErrors) {
  Cell* four = stack::push(i(4));
  Cell* zero = stack::push(i(0));
  Cell* three = stack::push(i(3));
  Cell* text = string_of("x");
  // Six cells split into records of three but not of four, which is what makes skip4 fail. A new
  // block is made per case because sorting changes it in place.
  auto six = [] { return block_of({i(1), i(2), i(3), i(4), i(5), i(6)}); };
  struct Case {
    SortOptions o;
    Err error;
  };
  // All and an integer key both describe records, so they are refused without skip, and a key of 4
  // lies outside a record of three. The bad compare is a string, neither an integer nor a
  // function.
  SortOptions skip4, skip0, all, key_without_skip, key_too_big, bad_compare;
  skip4.skip = four;
  skip0.skip = zero;
  all.all = true;
  key_without_skip.compare = three;
  key_too_big.skip = three;
  key_too_big.compare = four;
  bad_compare.compare = text;
  const Case cases[] = {
      {skip4, Err::script_invalid_refine_arg}, {skip0, Err::script_invalid_refine_arg},
      {all, Err::script_bad_refines},          {key_without_skip, Err::script_bad_refines},
      {key_too_big, Err::script_out_of_range}, {bad_compare, Err::script_invalid_refine_arg},
  };
  for (const Case& c : cases) EXPECT_EQ(raised([&] { sorted(six(), c.o); }), c.error);
}

// A comparator function stands in for the interpreter: it orders by the integer each argument is,
// or starts with when it is a record block, and answers true when its first argument is lesser.
int comparator_calls = 0;
// Takes the place of the call into the interpreter, so it must keep that hook's signature; the
// first argument is the function cell and is not needed here.
Cell lesser_first(Cell*, Cell* first, Cell* second) {
  ++comparator_calls;
  auto key = [](Cell* v) { return v->is(Type::block) ? block::vs_head(*v)->int_value() : v->int_value(); };
  return make_logic(key(first) < key(second));
}

TEST_F(BlockActions, SortWithAComparatorFunctionIsStableWhenAsked) {
  auto saved = sort::call_comparator;
  sort::call_comparator = lesser_first;
  Cell* fn = stack::push(make_cell(Type::function));
  Cell* two = stack::push(i(2));
  SortOptions o;
  o.compare = fn;
  o.stable = true;
  o.skip = two;
  o.all = true;
  // The keys 2 1 2 1 2 repeat, and the letters record the starting order. A stable sort must keep
  // b before d among the ones, and a, c, e in order among the twos. The comparator answers false
  // both ways for equal keys, so it gives no help with ties.
  Cell* s = block_of({i(2), w("a"), i(1), w("b"), i(2), w("c"), i(1), w("d"), i(2), w("e")});
  sorted(s, o);
  EXPECT_EQ(mold(*s), "[1 b 1 d 2 a 2 c 2 e]");
  EXPECT_GT(comparator_calls, 0);
  SortOptions plain;
  plain.compare = fn;
  plain.reverse = true;
  EXPECT_EQ(mold(*sorted(block_of({i(2), i(3), i(1)}), plain)), "[3 2 1]");
  sort::call_comparator = saved;
}

// ---- change, swap, trim

TEST_F(BlockActions, ChangeReplacesAndAnswersThePositionAfter) {
  struct Case {
    Cell* series;
    Cell value;
    int32_t part;
    bool only;
    int32_t dup;
    std::string out;
    int32_t head;
  };
  auto abc = [] { return block_of({i(1), i(2), i(3)}); };
  Cell pair = *block_of({i(8), i(9)});
  // A part of -1 means none was given, and then as many cells are overwritten as are put in: the
  // pair replaces two. With a part the two counts are separate: a part of 1 removes one cell and
  // puts in two, and an empty block with a part of 1 just deletes. Dup repeats the whole value, so
  // the pair twice needs four cells and the series grows past its three.
  const Case cases[] = {
      {abc(), i(9), -1, false, 1, "[9 2 3]", 1},
      {abc(), pair, -1, false, 1, "[8 9 3]", 2},
      {abc(), pair, 1, false, 1, "[8 9 2 3]", 2},
      {abc(), pair, 3, false, 1, "[8 9]", 2},
      {abc(), pair, -1, true, 1, "[[8 9] 2 3]", 1},
      {abc(), i(7), -1, false, 2, "[7 7 3]", 2},
      {abc(), pair, -1, false, 2, "[8 9 8 9]", 4},
      {at(abc(), 3), i(4), -1, false, 1, "[1 2 3 4]", 4},
      {at(abc(), 1), *block_of({}), 1, false, 1, "[1 3]", 1},
  };
  for (const Case& c : cases) {
    Cell* r = block::change(c.series, stack::push(c.value), c.part, c.only, c.dup);
    // The answer's head stands after the change, so a new cell on the same series is used to mold
    // it from the start.
    EXPECT_EQ(mold(*stack::push(make_series(Type::block, series_node(*r)))), c.out);
    EXPECT_EQ(series_head(*r), c.head) << c.out;
  }
  Cell* self = block_of({i(1), i(2)});
  // Source and target are two cells on one series, so the cells are read from the place they are
  // written to; the contents must come through unchanged.
  block::change(stack::push(*self), self, -1, false, 1);
  EXPECT_EQ(mold(*self), "[1 2]");
}

TEST_F(BlockActions, SwapAndTrim) {
  Cell* a = block_of({i(1), i(2)});
  Cell* b = block_of({i(3), i(4)});
  // Only one cell on each side is exchanged, the one at each head: the 1 at index 0 of a and the 4
  // at index 1 of b.
  block::swap(a, at(b, 1));
  EXPECT_EQ(mold(*a), "[4 2]");
  EXPECT_EQ(mold(*b), "[3 1]");
  block::swap(a, at(b, 2));  // at its tail: nothing
  EXPECT_EQ(mold(*a), "[4 2]");
  EXPECT_EQ(raised([&] { block::swap(a, stack::push(i(1))); }), Err::script_invalid_arg);
  Cell* t = block_of({make_none(), i(1), make_none(), make_none(), i(2), make_none()});
  // Without refinements every none from the head on goes, including those between values. The one
  // at index 0 lies before the head and stays.
  block::trim(at(t, 1), false, false, false, false, false, nullptr);
  EXPECT_EQ(mold(*t), "[none 1 2]");
}

// ---- copy, make, to

TEST_F(BlockActions, DeepCopyCopiesNestedSeriesAndRefusesCycles) {
  Cell* inner = string_of("x");
  Cell* b = block_of({*inner, *block_of({i(1)})});
  Cell* result = stack::push_unset();
  Cell* copied = block::copy(b, result, nullptr, true, nullptr);
  EXPECT_NE(series_node(block::cells(*copied)[0]), series_node(*inner));
  EXPECT_NE(series_node(block::cells(*copied)[1]), series_node(block::cells(*b)[1]));
  Cell* self = block_of({i(1)});
  block::append_copy(*self, *self);
  // A deep copy of a block inside itself could never finish, so it raises an error, and the cycle
  // stack must be empty even after that exit. The shallow copy below succeeds because it copies
  // the inner cell without following it.
  EXPECT_EQ(raised([&] { block::copy(self, stack::push_unset(), nullptr, true, nullptr); }), Err::internal_no_cycle);
  EXPECT_EQ(cycles::depth(), 0);
  Cell* shallow = block::copy(self, stack::push_unset(), nullptr, false, nullptr);
  EXPECT_EQ(block::length_total(*shallow), 2);
}

TEST_F(BlockActions, MakeAndTo) {
  Cell* proto = stack::push(make_datatype(Type::block));
  auto make = [&](Cell spec, Type t = Type::block) { return block::make(proto, stack::push(spec), t); };
  auto to = [&](Cell spec, Type t = Type::block) { return block::to(proto, stack::push(spec), t); };
  Cell* empty = make(i(0));
  EXPECT_EQ(mold(*empty), "[]");
  // Even a requested size of zero gets room for one cell.
  EXPECT_EQ(buffer_of(series_node(*empty))->size, sizeof(Cell));
  // A float size loses its fraction, so 10.7 asks for ten cells; 1e10 does not fit in an int32 and
  // is refused.
  EXPECT_GE(buffer_of(series_node(*make(make_float(10.7))))->size, 10 * sizeof(Cell));
  EXPECT_EQ(raised([&] { make(make_float(1e10)); }), Err::script_out_of_range);
  EXPECT_EQ(raised([&] { make(*string_of("a")); }), Err::script_bad_make_arg);
  Cell* source = block_of({i(1), i(2)});
  // Copying starts at the source's head, so the 1 is left out, and the result has a series of its
  // own.
  Cell* made = make(*at(source, 1), Type::paren);
  EXPECT_EQ(mold(*made), "(2)");
  EXPECT_NE(series_node(*made), series_node(*source));
  EXPECT_EQ(mold(*to(i(1))), "[1]");
  Cell ts = typeset::make_empty();
  typeset::add(ts, Type::integer);
  typeset::add(ts, Type::block);
  // The datatypes come out in type order, not in the order they were added: integer! went in first
  // but is listed second.
  EXPECT_EQ(mold(*to(ts)), "[block! integer!]");
  EXPECT_EQ(mold(*to(*source, Type::path)), "1/2");
  // A string is loaded as source text here, whereas make refuses one.
  EXPECT_EQ(mold(*to(*string_of("a [b] 1"), Type::paren)), "(a [b] 1)");
}

// ---- set operations

std::string set_op(Cell a, Cell b, int op, bool case_ = false, Cell* skip = nullptr) {
  Cell* first = stack::push(a);
  Cell* second = stack::push(b);
  // Operation 8 works on a single operand, so its second one is passed as null.
  return mold(*block::set_operation(first, op == 8 ? nullptr : second, op, case_, skip));
}

// As the results show, 8 drops repeats, 9 joins both operands, 10 keeps what is in both, 11 keeps
// what is only in the first, and 12 keeps what is in just one of them. Order follows the first
// appearance, with the first operand's values ahead of the second's.
TEST_F(BlockActions, SetOperationsKeepFirstOccurrences) {
  Cell x = *block_of({w("a"), w("b"), w("a"), w("c")});
  Cell y = *block_of({w("c"), w("d"), w("d")});
  EXPECT_EQ(set_op(x, x, 8), "[a b c]");
  EXPECT_EQ(set_op(x, y, 9), "[a b c d]");
  EXPECT_EQ(set_op(x, y, 10), "[c]");
  EXPECT_EQ(set_op(x, y, 11), "[a b]");
  EXPECT_EQ(set_op(x, y, 12), "[a b d]");
  Cell cased = *block_of({w("a"), w("A")});
  EXPECT_EQ(set_op(cased, cased, 8), "[a]");
  EXPECT_EQ(set_op(cased, cased, 8, true), "[a A]");
  Cell nested = *block_of({*block_of({i(1)}), *block_of({i(1)}), *block_of({i(2)})});
  EXPECT_EQ(set_op(nested, nested, 8), "[[1] [2]]");  // blocks by content, not identity
  Cell* two = stack::push(i(2));
  Cell records = *block_of({w("k"), i(1), w("j"), i(2), w("k"), i(3)});
  // Records are told apart by their first cell alone, so the second k pair is dropped although its
  // value is 3 and not 1.
  EXPECT_EQ(set_op(records, records, 8, false, two), "[k 1 j 2]");
  Cell* zero = stack::push(i(0));
  EXPECT_EQ(raised([&] { set_op(x, x, 8, false, zero); }), Err::script_invalid_refine_arg);
}

TEST_F(BlockActions, SetOperationOnAHashAnswersAHash) {
  Cell* b = block_of({w("a"), w("b")});
  NodeId table = hashtable::new_(2, *b, hashtable::Kind::hash, 0);
  b->set_type(Type::hash);
  // The series cell of a hash carries its lookup table in the extra field, so changing the type
  // alone would not be enough.
  set_series_extra(*b, table);
  Cell* args = stack::push(*block_of({w("c"), w("a")}));
  // The result is written over the first argument's cell, which is why args is examined next. A
  // hash as the second operand is enough to make the answer a hash.
  block::set_operation(args, b, 9, false, nullptr);
  ASSERT_TRUE(args->is(Type::hash));
  // The word b comes only from the second operand, so finding it shows that the answer's table
  // covers the merged cells: c, a and b, three in all.
  EXPECT_NE(hashtable::find(block::table_of(*args), w("b"), 0, 1, cmp::equal, false, false), nullptr);
  EXPECT_EQ(block::length_total(*args), 3);
}

}  // namespace
}  // namespace vyn::test
