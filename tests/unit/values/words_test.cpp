// Symbols, contexts, words and the predefined vocabulary.
#include <gtest/gtest.h>

#include "values/frames.hpp"
#include "tests/unit/support/runtime_fixture.hpp"
#include "values/dispatch_direct.hpp"
#include "core/compare_ops.hpp"
#include "values/objects/context.hpp"
#include "values/predefined.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"

namespace vyn::test {
namespace {

using Words = RuntimeTest;

// A new context is held by nothing: an object! on the value stack keeps it from the collector.
NodeId held(NodeId ctx) {
  stack::push(make_cell(Type::object, ctx));
  return ctx;
}

// Each spelling gets a symbol of its own, and a later case variant points back to the first one
// made: foo has alias -1, Foo has foo. The order of the make calls matters, since whichever
// spelling comes first becomes the one the others resolve to.
TEST_F(Words, CaseVariantsAreAliasesOfTheFirstSpelling) {
  uint32_t foo = symbol::make("foo");
  uint32_t Foo = symbol::make("Foo");
  uint32_t FOO = symbol::make("FOO");
  EXPECT_NE(foo, Foo);
  EXPECT_EQ(symbol::alias_of(foo), -1);
  EXPECT_EQ(symbol::alias_of(Foo), static_cast<int32_t>(foo));
  EXPECT_EQ(symbol::resolve(FOO), foo);
  EXPECT_EQ(symbol::resolve(foo), foo);
  EXPECT_EQ(symbol::make("foo"), foo);
  // The count is taken after the three spellings exist, so it shows that make_alt answers foo for
  // the unseen spelling FoO without adding a symbol.
  int32_t before = symbol::count();
  EXPECT_EQ(symbol::make_alt("FoO"), foo);
  EXPECT_EQ(symbol::count(), before);
  uint32_t lower = symbol::make("\xC3\xA4");  // a-umlaut
  uint32_t upper = symbol::make("\xC3\x84");
  EXPECT_EQ(symbol::resolve(upper), upper);  // only ASCII letters fold
  EXPECT_NE(lower, upper);
  EXPECT_EQ(symbol::spelling(Foo), "Foo");
  // ensure_string answers a series node, not a cell, so it is wrapped in a string! cell before it
  // can be turned into UTF-8.
  EXPECT_EQ(string::to_utf8(make_series(Type::string, symbol::ensure_string(lower))), "\xC3\xA4");
}

// Six spec values give three slots: the doc string and the type block make none, the refinement
// makes one under its bare name, and the get-word A folds into a.
TEST_F(Words, SpecMakesSlotsInOrder) {
  Cell* spec = block_of({word::load_as("a", Type::word), *string_of("doc"),
                         word::load_as("ref", Type::refinement), word::load_as("b", Type::word),
                         *block_of({word::load("integer!")}), word::load_as("A", Type::get_word)});
  NodeId ctx = held(context::make_from_spec(*spec, false, true, context::Kind::object));
  EXPECT_EQ(context::slot_count(ctx), 3);  // A shares a's slot
  EXPECT_EQ(symbol::spelling(word::symbol(*context::word_at(ctx, 0))), "a");
  EXPECT_EQ(symbol::spelling(word::symbol(*context::word_at(ctx, 1))), "ref");
  EXPECT_EQ(symbol::spelling(word::symbol(*context::word_at(ctx, 2))), "b");
  EXPECT_EQ(word::context(*context::word_at(ctx, 2)), ctx);
  // The last argument chooses whether case is ignored: B then finds b at slot 2, and an exact
  // search answers -1.
  EXPECT_EQ(context::find_word(ctx, symbol::make("B"), true), 2);
  EXPECT_EQ(context::find_word(ctx, symbol::make("B"), false), -1);
}

TEST_F(Words, GlobalWordsReadAndWrite) {
  Cell w = word::load("answer");
  EXPECT_EQ(word::context(w), context::global());
  // Loading a word is enough to bind it globally, but its slot holds no value until the first set,
  // so reading it raises.
  EXPECT_EQ(raised([&] { word::get(w); }), Err::script_no_value);
  word::set(w, make_integer(42));
  EXPECT_EQ(word::get(w)->int_value(), 42);
  Cell variant = word::load("ANSWER");  // a case variant reads the same slot
  EXPECT_EQ(word::get(variant)->int_value(), 42);
  EXPECT_EQ(symbol::spelling(word::symbol(variant)), "ANSWER");
  // set_from_arg takes its operands from the call's argument cells, so the word and the value must
  // be pushed one after the other, with the arguments set to the first. An unset value is refused.
  Cell* args = stack::push(w);
  stack::push(make_unset());
  stack::set_arguments(args);
  EXPECT_EQ(raised([] { word::set_from_arg(); }), Err::script_need_value);
}

TEST_F(Words, BindingFollowsTheContextAndSelf) {
  Cell* spec = block_of({word::load_as("x", Type::word)});
  NodeId ctx = held(context::make_from_spec(*spec, false, true, context::Kind::object));
  *context::owner(ctx) = make_cell(Type::object, ctx);
  Cell x = word::load("x");
  Cell self = word::load("self");
  Cell y = word::load("y");
  Cell* body = block_of({x, self, y});
  block::append_copy(*body, *body);  // contains itself
  context::bind_block(*body, ctx, true);
  // The cells are fetched after the append and the binding, so the pointer does not date from
  // before the block grew. The block is its own fourth item, so bind_block must return despite the
  // cycle.
  const Cell* items = block::cells(*body);
  EXPECT_EQ(word::context(items[0]), ctx);
  EXPECT_EQ(word::context(items[1]), ctx);
  // self has no slot in the context: index -1 marks it, and its value is the owner cell stored
  // above.
  EXPECT_EQ(word::index(items[1]), -1);
  EXPECT_EQ(word::context(items[2]), context::global());
  EXPECT_TRUE(word::value_cell(items[1])->is(Type::object));  // self is the owner
  // A copied word keeps its binding, so setting the copy writes slot 0 of ctx and flags that
  // slot's word as set.
  Cell first = items[0];
  word::set(first, make_integer(7));
  EXPECT_TRUE(context::word_at(ctx, 0)->header & Cell::flag_word_set);
  EXPECT_EQ(context::values(ctx)[0].int_value(), 7);
  // Binding changed the cells inside the block, not the local they were copied from: this self is
  // still global, where it has no value.
  Cell global_self = self;
  EXPECT_EQ(raised([&] { word::get(global_self); }), Err::script_no_value);
}

TEST_F(Words, FunctionArgumentsExistOnlyWhileTheCallRuns) {
  Cell* spec = block_of({word::load_as("arg", Type::word)});
  NodeId ctx = held(context::make_from_spec(*spec, true, false, context::Kind::function));
  // The word is copied out of the context and outlives the call, while its value lives in the
  // call's stack frame.
  Cell arg = *context::word_at(ctx, 0);
  // The argument is pushed between the two marks, which is where slot 0 is looked up. The frames
  // are unwound in reverse, body first, and after that both ways of reading the argument raise,
  // with different errors.
  stack::mark_func(nullptr, ctx);
  stack::push(make_integer(5));
  stack::mark_func_body(nullptr, ctx);
  EXPECT_EQ(word::value_cell(arg)->int_value(), 5);
  stack::unwind();
  stack::unwind_func();
  EXPECT_EQ(raised([&] { word::value_cell(arg); }), Err::script_not_in_context);
  EXPECT_EQ(raised([&] { word::get_local(ctx, 0); }), Err::script_not_defined);
}

TEST_F(Words, ComparisonByCode) {
  Cell abc = word::load("abc"), ABC = word::load("ABC");
  Cell get_abc = abc;
  get_abc.set_type(Type::get_word);
  Cell lit_abc = abc, lit_ABC = ABC;
  lit_abc.set_type(Type::lit_word);
  lit_ABC.set_type(Type::lit_word);
  constexpr int strict_lit = cmp::strict_equal_lit_alike, typed_lit = cmp::typed_equal_lit_alike;
  struct Case { Cell a, b; int op, answer; };
  // equal ignores both case and word type, and strict_equal heeds both. The lit_alike codes let a
  // lit-word match a word but still tell a get-word apart; the strict one also heeds case. A
  // non-word answers -2. apple sorts before Banana because lesser folds case: by raw bytes, B (66)
  // would come before a (97).
  for (Case c : {Case{abc, ABC, cmp::equal, 0}, Case{abc, ABC, cmp::strict_equal, 1},
                 Case{abc, get_abc, cmp::equal, 0}, Case{abc, get_abc, cmp::strict_equal, 1},
                 Case{abc, abc, cmp::same, 0}, Case{abc, ABC, cmp::same, 1},
                 Case{abc, lit_abc, strict_lit, 0}, Case{abc, lit_ABC, strict_lit, 1},
                 Case{abc, get_abc, strict_lit, 1}, Case{abc, ABC, typed_lit, 0},
                 Case{abc, lit_ABC, typed_lit, 0}, Case{abc, get_abc, typed_lit, 1},
                 Case{abc, make_integer(1), cmp::equal, -2},
                 Case{word::load("apple"), word::load("Banana"), cmp::lesser, -1},
                 Case{word::load("b"), word::load("A"), cmp::case_sort, 1}}) {
    EXPECT_EQ(compare_value(&c.a, &c.b, c.op), c.answer) << c.op;
  }
}

TEST_F(Words, MoldFormAndIndex) {
  struct Case { Type type; const char* mold; };
  for (Case c : {Case{Type::word, "a"}, Case{Type::lit_word, "'a"}, Case{Type::set_word, "a:"},
                 Case{Type::get_word, ":a"}, Case{Type::refinement, "/a"}}) {
    // The type's mark shows when molded and is dropped when formed.
    Cell w = word::load_as("a", c.type);
    EXPECT_EQ(mold(w), c.mold);
    EXPECT_EQ(form(w), "a");
  }
  Cell* spec = block_of({word::load("p"), word::load("q"), word::load("r"), word::load("s"),
                         word::load("t")});
  NodeId ctx = held(context::make_from_spec(*spec, false, true, context::Kind::object));
  // t sits at slot 4, counted from 0, and index? answers 5, counted from 1. The entry overwrites
  // its argument cell with the result.
  Cell* args = stack::push(*context::word_at(ctx, 4));
  registry::entry<Action::index_q>(Type::word)(args);
  EXPECT_EQ(args->int_value(), 5);
  *args = make_cell(Type::word, 0, symbol::make("free"), static_cast<uint32_t>(-1));
  // This word has context 0 and index -1, so it has no position to report and the answer is none.
  registry::entry<Action::index_q>(Type::word)(args);
  EXPECT_TRUE(args->is(Type::none_));
  EXPECT_EQ(registry::entry<Action::index_q>(Type::refinement), nullptr);
}

TEST_F(Words, ToWord) {
  // The third argument decides the type of the result; the same cell serves here as prototype and
  // spec.
  auto to = registry::entry<Action::to>(Type::word);
  Cell* spec = stack::push(make_datatype(Type::integer));
  Cell* r = to(spec, spec, Type::word);
  EXPECT_EQ(symbol::spelling(word::symbol(*r)), "integer!");
  EXPECT_EQ(word::context(*r), context::global());
  Cell* t = stack::push(make_logic(true));
  EXPECT_EQ(symbol::spelling(word::symbol(*to(t, t, Type::set_word))), "true");
  Cell* s = stack::push(word::load_as("x", Type::get_word));
  // The flag is set beforehand so that the check below can show the conversion drops it.
  s->set_new_line(true);
  Cell* w = to(s, s, Type::lit_word);
  EXPECT_TRUE(w->is(Type::lit_word));
  EXPECT_FALSE(w->new_line());  // the header is replaced whole
  Cell* n = stack::push(make_integer(3));
  EXPECT_EQ(raised([&] { to(n, n, Type::word); }), Err::script_bad_to_arg);
}

TEST_F(Words, PredefinedVocabulary) {
  using predefined::W;
  const Cell& body = predefined::word(W::body);
  EXPECT_EQ(symbol::spelling(word::symbol(body)), "<body>");
  EXPECT_EQ(word::context(body), context::global());
  EXPECT_EQ(predefined::symbol(predefined::S::self), word::symbol(word::load("self")));
  // Two entries of the vocabulary may share one spelling, and then they hold the same symbol.
  EXPECT_EQ(predefined::symbol(predefined::S::code), predefined::symbol(predefined::S::code_2));
  EXPECT_EQ(word::symbol(predefined::word(W::throw_)), word::symbol(predefined::word(W::throw_2)));
  // Unlike the predefined words, which are bound globally, this refinement has context 0.
  EXPECT_EQ(word::context(predefined::refinement(predefined::R::part)), 0u);
  EXPECT_EQ(symbol::spelling(word::symbol(registry::type_word(Type::point3D))), "point3D!");
}

}  // namespace
}  // namespace vyn::test
