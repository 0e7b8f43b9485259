// typeset!, native!, action! and op! values.
#include <gtest/gtest.h>

#include "eval/native_table.hpp"
#include "tests/unit/support/runtime_fixture.hpp"
#include "values/callables/callable.hpp"
#include "values/dispatch_direct.hpp"
#include "core/compare_ops.hpp"
#include "values/words/typeset.hpp"
#include "values/words/word.hpp"

namespace vyn::test {
namespace {

using Callables = RuntimeTest;

// Adds the listed types one by one to an empty set, so the order of the list does not matter. The
// set comes back by value; a test that calls an entry taking cell pointers pushes it on the stack
// first.
Cell types(std::initializer_list<Type> ts) {
  Cell s = typeset::make_empty();
  for (Type t : ts) typeset::add(s, t);
  return s;
}

// Form lists the bare names, while mold wraps them in a make expression and keeps the brackets
// even for an empty set.
TEST_F(Callables, TypesetFormMoldAndFind) {
  Cell ts = types({Type::integer, Type::float_});
  EXPECT_EQ(form(ts), "integer! float!");
  EXPECT_EQ(mold(types({Type::integer})), "make typeset! [integer!]");
  EXPECT_EQ(mold(typeset::make_empty()), "make typeset! []");
  Cell* s = stack::push(ts);
  Cell* i = stack::push(make_datatype(Type::integer));
  auto find = registry::entry<Action::find>(Type::typeset);
  EXPECT_TRUE(logic_of(*find(s, i, FindOptions{})));
  // A key that is no datatype raises instead of answering false, so a caller cannot read the
  // failure as "not a member".
  Cell* one = stack::push(make_integer(1));
  EXPECT_EQ(raised([&] { find(s, one, FindOptions{}); }), Err::script_invalid_arg);
  EXPECT_FALSE(typeset::has(typeset::make_default(), Type::unset));
  EXPECT_TRUE(typeset::has(typeset::make_default(), Type::event));
}

// The one-word mask of a typeset holds exactly the members has() answers, for every type id.
TEST_F(Callables, TypesetLowTypesMatchMembership) {
  // Beside the empty, default and two-member sets, the last one holds both ends of the id range, 1
  // and type_count, where a shift that is off by one would show.
  Cell sets[] = {typeset::make_empty(), typeset::make_default(), types({Type::integer, Type::float_}),
                 types({static_cast<Type>(1), static_cast<Type>(type_count), Type::block, Type::string})};
  for (const Cell& s : sets) {
    uint64_t mask = typeset::low_types(s);
    // Bit t of the mask stands for type id t, and ids are checked from 1, so bit 0 is not looked
    // at. The shift of a 64-bit mask is defined only while type_count stays below 64.
    for (int t = 1; t <= type_count; ++t)
      EXPECT_EQ((mask >> t) & 1, typeset::has(s, static_cast<Type>(t)) ? 1u : 0u) << "type " << t;
  }
}

TEST_F(Callables, TypesetMakeFromWordsAndSets) {
  // The spec mixes three kinds of item: a word holding a typeset, a datatype value and a word
  // holding a datatype. The first adds all its members, here integer! and float!.
  word::set(*stack::push(word::load("number-ish")), types({Type::integer, Type::float_}));
  Cell* spec = block_of({word::load("number-ish"), make_datatype(Type::block), word::load("char!")});
  // char! is a word whose value is the datatype once the type words are set
  word::set(*stack::push(word::load("char!")), make_datatype(Type::char_));
  // The spec is the second argument; the same cell also fills the first, the prototype's place.
  Cell* r = registry::entry<Action::make>(Type::typeset)(spec, spec, Type::typeset);
  // The members come in the set's own order, not the spec's: number-ish stands first in the spec,
  // yet its integer! and float! are listed last.
  EXPECT_EQ(form(*r), "block! char! integer! float!");
  Cell* bad = block_of({make_integer(3)});
  EXPECT_EQ(raised([&] { registry::entry<Action::make>(Type::typeset)(bad, bad, Type::typeset); }),
            Err::script_invalid_arg);
  // The to entry refuses none with an error of its own, distinct from the one make raises for a
  // bad item inside a block.
  Cell* none = stack::push(make_none());
  EXPECT_EQ(raised([&] { registry::entry<Action::to>(Type::typeset)(none, none, Type::typeset); }),
            Err::script_bad_to_arg);
}

TEST_F(Callables, TypesetComplementCompareAndBitwise) {
  Cell* c = registry::entry<Action::complement>(Type::typeset)(stack::push(typeset::make_empty()));
  EXPECT_TRUE(typeset::has(*c, static_cast<Type>(95)));  // past the highest registered id too
  Cell a = types({Type::integer}), b = types({Type::integer, Type::block});
  // Sort gives an order (-1 here), equal gives 0 for a match, and lesser gives -2, the answer for
  // an operation the type does not support.
  EXPECT_EQ(compare_value(&a, &b, cmp::sort), -1);
  EXPECT_EQ(compare_value(&a, &a, cmp::equal), 0);
  EXPECT_EQ(compare_value(&a, &b, cmp::lesser), -2);
  // The entry takes its left operand at args and the right one in the next stack cell, then writes
  // the result over args. The two pushes must therefore stay adjacent and in this order. {integer!
  // block!} xor integer! leaves block!.
  Cell* args = stack::push(b);
  stack::push(make_datatype(Type::integer));
  registry::entry<Action::xor_t>(Type::typeset)(args);
  EXPECT_EQ(form(*args), "block!");
}

// Builds the two-item block that make takes for a native or an action: the parameter block first,
// then the index of the built-in.
Cell* native_spec(std::initializer_list<Cell> spec_items, int index) {
  Cell spec = *block_of(spec_items);
  return block_of({spec, make_integer(index)});
}

TEST_F(Callables, NativesAndActionsFromSpecAndIndex) {
  Cell* ok = native_spec({word::load("test"), word::load("then"), *block_of({word::load("block!")})}, 1);
  Cell* n = registry::entry<Action::make>(Type::native)(ok, ok, Type::native);
  EXPECT_TRUE(n->is(Type::native));
  EXPECT_EQ(native::index(*n), 1);
  EXPECT_EQ(form(*n), "?native?");
  Cell* add_spec = native_spec({word::load("value1"), word::load("value2")}, 11);
  Cell* add = registry::entry<Action::make>(Type::action)(add_spec, add_spec, Type::action);
  Cell* body = stack::push(word::load("body"));
  // Reflecting the body answers the index given to make, 11, since a built-in has no block of code
  // to show.
  EXPECT_EQ(registry::entry<Action::reflect>(Type::action)(add, body)->int_value(), 11);
  Cell* words = stack::push(word::load("words"));
  EXPECT_EQ(raised([&] { registry::entry<Action::reflect>(Type::action)(add, words); }), Err::internal_not_done);
  EXPECT_STREQ(natives::word_of(107), "apply");
  EXPECT_NE(natives::entry(1), nullptr);
  // Index 107 still has a name, but 108 has no entry and answers null. Registering another native
  // there changes this bound.
  EXPECT_EQ(natives::entry(108), nullptr);
}

// The entry reads its arguments by position and trusts its own spec's types: a spec that moves,
// adds, drops or widens any of them, or an index with no built-in, would make it read past its
// frame or take what it cannot handle.
TEST_F(Callables, NativesAndActionsKeepTheShapeOfTheBuiltIn) {
  struct Case { Type type; std::vector<Cell> spec; int index; };
  Cell a = word::load("a"), b = word::load("b"), extra = word::load_unbound("extra", Type::refinement);
  // Native 1 was made above from [test then [block!]], so {a, b} has the right count but loses the
  // block! restriction. Action 11 takes two plain words: one, three, or two and a refinement are
  // each refused.
  for (const Case& c : {Case{Type::native, {a}, 120}, Case{Type::native, {}, 121},
                        Case{Type::native, {a, b}, 1}, Case{Type::native, {}, 1},
                        Case{Type::action, {a}, 62}, Case{Type::action, {}, 63},
                        Case{Type::action, {a, b}, 8}, Case{Type::action, {a}, 11},
                        Case{Type::action, {a, b, a}, 11}, Case{Type::action, {a, b, extra}, 11}}) {
    // An empty case still yields a block, so what is tested is a spec without parameters and not a
    // missing spec.
    Cell* spec = block::push_only(4);
    for (const Cell& item : c.spec) block::append_copy(*spec, item);
    Cell* made = block_of({*spec, make_integer(c.index)});
    EXPECT_EQ(raised([&] { registry::entry<Action::make>(c.type)(made, made, c.type); }), Err::script_bad_make_arg)
        << c.index;
  }
}

TEST_F(Callables, OperatorsNeedTwoEvaluatedArguments) {
  struct Case { std::vector<Cell> spec; bool ok; };
  Cell a = word::load("a"), b = word::load("b");
  Cell lit_a = word::load_as("a", Type::lit_word), get_b = word::load_as("b", Type::get_word);
  Cell local = word::load_unbound("local", Type::refinement), only = word::load_unbound("only", Type::refinement);
  Cell ret = word::load_as("return", Type::set_word);
  // The words after /local or return: do not count as arguments, so both of those cases pass. A
  // third plain word, a refinement such as /only or a lit-word on the left is refused, while a
  // get-word on the right is accepted.
  for (const Case& c : {Case{{a, b}, true}, Case{{lit_a, b}, false}, Case{{a, get_b}, true},
                        Case{{a, b, local, word::load("x")}, true}, Case{{a, b, only}, false},
                        Case{{a}, false}, Case{{a, b, ret, a}, true}, Case{{a, b, a}, false}}) {
    Cell* spec = block::push_only(4);
    for (const Cell& item : c.spec) block::append_copy(*spec, item);
    // The native cell is put together by hand, with index 1 and the spec's node. Going through
    // make would fail first, because it refuses {a, b} for that index.
    Cell* n = stack::push(make_cell(Type::native, 1, series_node(*spec)));
    auto make_op = registry::entry<Action::make>(Type::op);
    if (c.ok) {
      Cell* op = make_op(n, n, Type::op);
      EXPECT_TRUE(op->is(Type::op));
      // Bits 16 to 23 of an operator's header keep the type of the function it was made from.
      EXPECT_EQ((op->header >> 16) & 0xFF, static_cast<uint32_t>(Type::native));
      EXPECT_EQ(form(*op), "?op?");
    } else {
      EXPECT_EQ(raised([&] { make_op(n, n, Type::op); }), Err::script_bad_op_spec);
    }
  }
  Cell* i = stack::push(make_integer(1));
  EXPECT_EQ(raised([&] { registry::entry<Action::make>(Type::op)(i, i, Type::op); }), Err::script_invalid_type);
}

TEST_F(Callables, CompareByEntry) {
  // Cells with nothing but an index are enough, as the comparison goes by type and index: 3
  // against 5 gives -1, and the same 3 in a native! and an action! gives -2.
  Cell x = make_cell(Type::native, 3), y = make_cell(Type::native, 5), z = make_cell(Type::action, 3);
  EXPECT_EQ(compare_value(&x, &y, cmp::equal), -1);
  EXPECT_EQ(compare_value(&x, &x, cmp::same), 0);
  EXPECT_EQ(compare_value(&x, &z, cmp::equal), -2);
  EXPECT_EQ(compare_value(&x, &y, cmp::lesser), -2);
}

}  // namespace
}  // namespace vyn::test
