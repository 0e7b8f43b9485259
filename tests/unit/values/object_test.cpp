// object!: making from specs and prototypes, class ids, fields through paths, select and put,
// on-change*, reflection, modify, copy, text and comparison.
#include <gtest/gtest.h>

#include "tests/unit/values/eval_text.hpp"
#include "values/dispatch_direct.hpp"
#include "core/compare_ops.hpp"
#include "values/objects/context.hpp"
#include "values/objects/object.hpp"

namespace vyn::test {
namespace {

using Objects = RuntimeTest;

// Narrows the id to a signed 32-bit value, so it compares directly with integer literals and with
// int_value() of a reflected class.
int32_t class_of(const char* word) { return static_cast<int32_t>(object::class_id(value_of(word))); }

TEST_F(Objects, ClassIds) {
  // Both objects come from the same spec block, yet each make gives a class id of its own: equal
  // field names do not make a shared class.
  eval_text("spec: [a: 1] p: make object! spec q: make object! spec");
  // Deriving from p keeps its id as long as no field is added, whether the spec is a block or the
  // object q. The new field b calls for a new id.
  eval_text("same-fields: make p [a: 2] more: make p [b: 3] from-obj: make p q");
  EXPECT_GT(class_of("p"), 1000000);
  EXPECT_NE(class_of("p"), class_of("q"));
  EXPECT_EQ(class_of("same-fields"), class_of("p"));
  EXPECT_NE(class_of("more"), class_of("p"));
  EXPECT_EQ(class_of("from-obj"), class_of("p"));
  EXPECT_EQ(eval_text("same-fields/a")->int_value(), 2);
  EXPECT_EQ(eval_text("p/a")->int_value(), 1);
}

TEST_F(Objects, PrototypeSeriesAreNotShared) {
  eval_text("p: make object! [b: [1 [2]] s: \"ab\" f: make function! [[] [b]]]");
  // The appends reach the outer block, the block nested in it and the string, so a copy that was
  // only one level deep would show up in p/b.
  eval_text("c: make p [] append c/b 3 append c/b/2 4 append c/s \"c\"");
  EXPECT_EQ(mold_of("p/b"), "[1 [2]]");
  EXPECT_EQ(mold_of("p/s"), "\"ab\"");
  EXPECT_EQ(mold_of("c/b"), "[1 [2 4] 3]");
  // the copied function reads the copy's field
  EXPECT_EQ(mold_of("c/f"), "[1 [2 4] 3]");
  EXPECT_EQ(mold_of("p/f"), "[1 [2]]");
  // a spec object: its series are copied, its functions rebound
  eval_text("d: make object! c append c/b 5");
  EXPECT_EQ(mold_of("d/b"), "[1 [2 4] 3]");
}

TEST_F(Objects, SelfAndEvaluation) {
  eval_text("o: make object! [a: 1 b: a + 1 me: self]");
  // The spec runs from left to right with its words bound to the new object, so b finds a already
  // set: 1 + 1 = 2.
  EXPECT_EQ(eval_text("o/b")->int_value(), 2);
  // Comparing contexts shows that self is the very same object, not an equal copy.
  EXPECT_EQ(object::context(value_of("o")), object::context(*eval_text("o/me")));
  EXPECT_EQ(object::context(*eval_text("o/self")), object::context(value_of("o")));
  // self can be read through a path but not set.
  EXPECT_EQ(eval_error("o/self: 1"), Err::script_invalid_path);
  EXPECT_EQ(eval_error("make object! 1"), Err::syntax_malconstruct);
}

TEST_F(Objects, PathsSelectAndPut) {
  eval_text("o: make object! [a: 1 u: none]");
  eval_text("o/A: 5");  // fields are found without regard to case
  EXPECT_EQ(eval_text("o/a")->int_value(), 5);
  // A missing field fails in different ways: reading it by path raises unset-path, setting it
  // raises invalid-path, and select answers none!.
  EXPECT_EQ(eval_error("o/zz"), Err::script_unset_path);
  EXPECT_EQ(eval_error("o/zz: 1"), Err::script_invalid_path);
  EXPECT_EQ(eval_error("o/1"), Err::script_invalid_path);
  EXPECT_TRUE(eval_text("select o 'zz")->is(Type::none_));
  EXPECT_EQ(eval_text("select o 'a")->int_value(), 5);
  EXPECT_EQ(eval_error("select o 1"), Err::script_invalid_type);
  EXPECT_EQ(eval_text("put o 'a 7")->int_value(), 7);
  EXPECT_EQ(eval_text("o/a")->int_value(), 7);
  EXPECT_EQ(eval_error("put o \"a\" 7"), Err::script_invalid_key_type);
  Cell* o = stack::push(value_of("o"));
  Cell* unset_field = stack::push(word::load("u"));
  // u is the second field, so its value sits in slot 1. The unset value is written there directly,
  // and eval_path is then called on it without the evaluator.
  context::values(object::context(*o))[1] = make_unset();
  PathStep step;
  EXPECT_EQ(raised([&] { object::eval_path(o, unset_field, nullptr, step); }), Err::script_unset_path);
}

TEST_F(Objects, OnChangeHearsFieldChanges) {
  // The handler logs three items for each change: the field, the value it had and the value it
  // gets. The log thus shows the order of the arguments as well as the calls.
  eval_text("log: [] o: make object! [a: 1 b: 2 on-change*: make function! [[w old new] [append log w append log old append log new]]]");
  eval_text("o/a: 10 put o 'b 20");
  EXPECT_EQ(mold_of("log"), "[a 1 10 b 2 20]");
  // a word bound to the object notifies too
  eval_text("clear log");
  // Binds the word by hand. The last argument is the field's position in the context, 0 for a, and
  // it must match the symbol's field.
  Cell a = word::make(Type::word, word::symbol(word::load("a")), object::context(value_of("o")), 0);
  word::set(a, make_integer(11));
  EXPECT_EQ(mold_of("log"), "[a 10 11]");
  EXPECT_EQ(eval_text("o/a")->int_value(), 11);
}

TEST_F(Objects, SetOnAnObject) {
  eval_text("log: [] o: make object! [a: 1 b: 2 on-change*: make function! [[w old new] [append log w]]]");
  Cell* o = stack::push(value_of("o"));
  Cell* src = eval_text("[5 6 7]");
  // Values go to the fields by position: 5 to a, 6 to b and 7 to on-change*, which is why the
  // handler field holds an integer! afterwards.
  object::transfer(o, src, false, false, false);
  EXPECT_EQ(eval_text("o/a")->int_value(), 5);
  EXPECT_EQ(eval_text("o/b")->int_value(), 6);
  // setting on-change* itself through set tells nobody
  EXPECT_EQ(mold_of("log"), "[a b]");
  EXPECT_TRUE(eval_text("o/on-change*")->is(Type::integer));
  // An unset value in the source raises need-value.
  Cell* short_src = block_of({make_unset()});
  Cell* p = stack::push(*eval_text("make object! [x: 1 y: 2]"));
  EXPECT_EQ(raised([&] { object::transfer(p, short_src, false, false, false); }), Err::script_need_value);
  Cell* nones = block_of({make_none(), make_integer(9)});
  object::transfer(p, nones, false, false, true);  // some: none! values are skipped
  EXPECT_EQ(mold(*p), "make object! [\n    x: 1\n    y: 9\n]");
  // A source that is not a block goes to both fields, not just to the first.
  Cell* one = stack::push(make_integer(4));
  object::transfer(p, one, false, false, false);
  EXPECT_EQ(mold(*p), "make object! [\n    x: 4\n    y: 4\n]");
}

TEST_F(Objects, EventsRecord) {
  // The handler is checked when the object is made, so a value that is no function fails here and
  // not at the first change.
  EXPECT_EQ(eval_error("make object! [on-change*: 1]"), Err::script_bad_field_set);
  Cell o = *eval_text("make object! [a: 1 on-change*: make function! [[w o n /local x y] []]]");
  // A node of 0 means that the object has no handlers. The check must stop the test, as the node's
  // buffer is read next.
  ASSERT_NE(object::events(o), 0u);
  // The node holds one cell for each kind of handler, on-change* first and on-deep-change* second.
  // Each packs the handler's field index into the upper 16 bits and its count of local slots into
  // the lower, so 1 and 3 give 65539.
  Cell* events = reinterpret_cast<Cell*>(buffer_of(object::events(o))->data());
  EXPECT_EQ(object::entry_packed(events[0]), (1u << 16) | 3u);  // field 1, /local x y: three slots
  EXPECT_EQ(object::entry_field(events[1]), object::absent_handler);  // no on-deep-change*
  EXPECT_EQ(object::events(*eval_text("make object! [a: 1]")), 0u);
  EXPECT_TRUE(logic_of(*eval_text("reflect o2: make object! [on-change*: make function! [[w o n] []]] 'events?")));
  // a handler field that no longer holds a function
  eval_text("o3: make object! [h: 1 on-change*: make function! [[w o n] []]]");
  EXPECT_EQ(eval_error("o3/on-change*: none"), Err::script_invalid_obj_evt);
  // This also fails because the line above stored none! in the field before its error was raised.
  // Had the function stayed in place, this set would go through.
  EXPECT_EQ(eval_error("o3/h: 2"), Err::script_invalid_obj_evt);
}

TEST_F(Objects, Reflection) {
  // Evaluating the spec turns 'w into the word w and 'p/q into a path. The body reflection puts
  // the quote back, so that evaluating the body again gives the same values.
  eval_text("o: make object! [a: 'w b: 'p/q c: 3]");
  EXPECT_EQ(mold_of("reflect o 'words"), "[a b c]");
  EXPECT_EQ(mold_of("reflect o 'values"), "[w p/q 3]");
  EXPECT_EQ(mold_of("reflect o 'body"), "[\n    a: 'w\n    b: 'p/q\n    c: 3\n]");
  Cell* body = eval_text("reflect o 'body");
  EXPECT_TRUE(block::cells(*body)[1].is(Type::lit_word));
  EXPECT_TRUE(block::cells(*body)[3].is(Type::lit_path));
  // The words in the body are bound to the object itself, not left unbound.
  EXPECT_EQ(word::context(block::cells(*body)[0]), object::context(value_of("o")));
  EXPECT_EQ(eval_text("reflect o 'class")->int_value(), class_of("o"));
  EXPECT_FALSE(logic_of(*eval_text("reflect o 'owner")));
  EXPECT_FALSE(logic_of(*eval_text("reflect o 'events?")));
  EXPECT_EQ(eval_error("reflect o 'spec"), Err::internal_not_done);
  EXPECT_EQ(mold_of("reflect o 'changed"), "[]");
  // c is set before a, yet the list below reads [a c]: changed fields come in field order. Setting
  // a to the 1 it already holds counts as a change too.
  eval_text("o/c: 4 o/a: 1");
  EXPECT_EQ(mold_of("reflect o 'changed"), "[a c]");
  // none clears the record of changes, and the integer tried below is refused.
  eval_text("modify o 'changed none");
  EXPECT_EQ(mold_of("reflect o 'changed"), "[]");
  EXPECT_EQ(eval_error("modify o 'changed 1"), Err::script_invalid_arg);
  eval_text("modify o 'owner true");
  EXPECT_TRUE(logic_of(*eval_text("reflect o 'owner")));
}

TEST_F(Objects, MoldAndForm) {
  eval_text("o: make object! [a: 1 s: \"x\" w: 'v n: make object! [b: [1 2]] on-change*: make function! [[w o n] []]]");
  // on-change* is left out of the plain mold and appears only with /all. The word gets a quote so
  // that the text evaluates back to a word, and the nested object is indented one level further.
  EXPECT_EQ(mold_of("o"),
            "make object! [\n    a: 1\n    s: \"x\"\n    w: 'v\n    n: make object! [\n        b: [1 2]\n    ]\n]");
  EXPECT_EQ(mold_of("o/n"), "make object! [\n    b: [1 2]\n]");
  EXPECT_EQ(form_of("o/n"), "b: [1 2]");
  EXPECT_EQ(form_of("make object! [a: 1 b: 2]"), "a: 1\nb: 2");
  EXPECT_EQ(mold_of("make object! []"), "make object! []");
  EXPECT_EQ(form_of("make object! []"), "");
  EXPECT_EQ(eval_text("mold/flat o/n")->is(Type::string), true);
  EXPECT_EQ(string::to_utf8(*eval_text("mold/flat make object! [a: 1 b: [2]]")), "make object! [a: 1 b: [2]]");
  EXPECT_EQ(string::to_utf8(*eval_text("mold/all make object! [on-change*: make function! [[w o n] []]]")),
            "make object! [\n    on-change*: func [w o n][]\n]");
  // an object that holds itself
  eval_text("r: make object! [me: none] r/me: r");
  // The inner reference is cut to [...], since following it would never end.
  EXPECT_EQ(mold_of("r"), "make object! [\n    me: make object! [...]\n]");
}

TEST_F(Objects, Comparison) {
  Cell a = *eval_text("make object! [x: 1 y: \"s\"]");
  Cell b = *eval_text("make object! [x: 1 y: \"S\"]");
  Cell c = *eval_text("make object! [x: 1 z: \"s\"]");
  Cell d = *eval_text("make object! [x: 1]");
  Cell e = *eval_text("make object! [x: 1.0 y: \"s\"]");
  // Equal ignores the case of strings, so "s" matches "S", while strict_equal does not.
  EXPECT_EQ(compare_value(&a, &b, cmp::equal), 0);
  EXPECT_NE(compare_value(&a, &b, cmp::strict_equal), 0);
  EXPECT_EQ(compare_value(&a, &a, cmp::same), 0);
  // same asks whether both are one object, so two objects with equal fields still differ.
  EXPECT_EQ(compare_value(&a, &b, cmp::same), -1);
  EXPECT_EQ(compare_value(&a, &c, cmp::equal), -1);   // y before z
  EXPECT_EQ(compare_value(&d, &a, cmp::equal), -1);   // fewer fields
  EXPECT_EQ(compare_value(&a, &e, cmp::equal), 0);    // numbers compare across types
  Cell one = make_integer(1);
  EXPECT_EQ(compare_value(&a, &one, cmp::equal), -2);
  eval_text("r1: make object! [me: none] r1/me: r1 r2: make object! [me: none] r2/me: r2");
  Cell r1 = value_of("r1"), r2 = value_of("r2");
  // Each object holds itself, so a plain walk through the fields would recurse without end. The
  // comparison has to notice the cycle and treat the pair as equal.
  EXPECT_EQ(compare_value(&r1, &r2, cmp::equal), 0);
}

TEST_F(Objects, Copy) {
  eval_text("o: make object! [b: [1 [2]] f: make function! [[] [b]]]");
  // Both copies are made before the appends. The plain copy shares the block with o and sees the
  // changes, while the deep one has its own.
  eval_text("c: copy o d: copy/deep o append o/b 3 append o/b/2 4");
  EXPECT_EQ(mold_of("c/b"), "[1 [2 4] 3]");
  EXPECT_EQ(mold_of("d/b"), "[1 [2]]");
  // The function in the copy is bound to the copy's fields, so it reads d's block and not o's.
  EXPECT_EQ(mold_of("d/f"), "[1 [2]]");
  EXPECT_NE(object::context(value_of("c")), object::context(value_of("o")));
  EXPECT_EQ(class_of("c"), class_of("o"));
  EXPECT_EQ(eval_error("copy/part o 1"), Err::script_invalid_refine_arg);
}

TEST_F(Objects, Construct) {
  // The spec is taken as data and not evaluated. Set-words in a row share the next value, so a and
  // b both get 1. The words true, off and none become their values, another word stays a word, and
  // a set-word at the end with nothing after it gets none.
  Cell* spec = eval_text("[a: b: 1 c: true d: off e: none f: word g:]");
  Cell* o = object::make_push(*spec, nullptr, false);
  EXPECT_EQ(mold(*o), "make object! [\n    a: 1\n    b: 1\n    c: true\n    d: false\n    e: none\n    f: 'word\n    g: none\n]");
  EXPECT_GT(object::class_id(*o), object::first_class_id);
  // With the last argument true, the words stay words: c holds the word true and not the logic!
  // value.
  Cell* kept = object::make_push(*eval_text("[c: true]"), nullptr, true);
  EXPECT_EQ(mold(*kept), "make object! [\n    c: 'true\n]");
  // With o as prototype, its fields come first with their values and x is added after them.
  Cell* derived = object::make_push(*eval_text("[x: 2]"), o, false);
  EXPECT_EQ(form(*derived), "a: 1\nb: 1\nc: true\nd: false\ne: none\nf: 'word\ng: none\nx: 2");
}

}  // namespace
}  // namespace vyn::test
