// The effects the catalog rows give natives, actions and routines: what the evaluator reads to
// choose the calls it may make without writing its records.
#include <gtest/gtest.h>

#include "eval/native_table.hpp"
#include "tests/unit/support/script.hpp"
#include "values/action_effects.hpp"
#include "values/callables/callable.hpp"
#include "values/callables/routine.hpp"
#include "values/words/word.hpp"

namespace vyn::test {
namespace {

using natives::Native;

constexpr effect::Flags all_flags =
    effect::writes | effect::runs_code | effect::reads_frames | effect::deep | effect::writes_arguments | effect::appends |
    effect::port_writes | effect::changes_first | effect::outputs | effect::makes | effect::answers_new |
    effect::walks_first | effect::compares_first |
    effect::deep_refined | effect::makes_function;

struct Case {
  const char* word;
  effect::Flags flags;
};

// Whether every flag of `wanted` is set; for effect::none, whether none is.
bool has(effect::Flags flags, effect::Flags wanted) {
  return wanted == effect::none ? flags == effect::none : (flags & wanted) == wanted;
}

// The flags of the callable a global word holds, through the accessor of its kind.
effect::Flags flags_of(const Cell& value) {
  if (value.is(Type::native)) return natives::effects(native::index(value));
  if (value.is(Type::action)) return actions::effects(native::index(value));
  return routine::effects_of(value);
}

using Effects = RuntimeTest;

TEST_F(Effects, TheRowsSayWhatTheirCallablesMayDo) {
  constexpr Case cases[] = {
      // natives, actions and routines that only read their arguments
      {"same?", effect::none}, {"not", effect::none}, {"type?", effect::none},
      {"sine", effect::none}, {"to-hex", effect::none}, {"as-pair", effect::none},
      {"length?", effect::none}, {"pick", effect::none}, {"at", effect::none},
      {"block?", effect::none}, {"any-word?", effect::none}, {"as-color", effect::none},
      // evaluating blocks and functions
      {"do", effect::runs_code}, {"reduce", effect::runs_code}, {"if", effect::runs_code},
      {"foreach", effect::runs_code}, {"apply", effect::runs_code}, {"sort", effect::runs_code},
      {"make", effect::runs_code | effect::makes}, {"parse", effect::runs_code},
      // a series changed in place may call its owner's on-deep-change*
      {"append", effect::writes | effect::runs_code | effect::appends},
      {"uppercase", effect::writes | effect::runs_code | effect::changes_first},
      {"trim", effect::changes_first}, {"insert", effect::changes_first | effect::deep},
      {"remove", effect::changes_first}, {"clear", effect::changes_first}, {"take", effect::changes_first},
      {"change", effect::changes_first | effect::deep}, {"poke", effect::changes_first},
      {"put", effect::changes_first}, {"reverse", effect::changes_first},
      {"sort", effect::changes_first | effect::deep | effect::walks_first},
      {"set", effect::writes | effect::runs_code},
      // the world outside, read or changed
      {"print", effect::writes | effect::outputs}, {"prin", effect::outputs}, {"random", effect::writes}, {"now", effect::writes},
      {"get-env", effect::writes}, {"write-stdout", effect::writes},
      // vector! arithmetic with a number changes the vector, and only it
      {"add", effect::writes_arguments}, {"divide", effect::writes_arguments},
      // the frames and the tracer
      {"stack-size?", effect::reads_frames}, {"pick-stack", effect::reads_frames},
      {"tracing?", effect::reads_frames}, {"try", effect::reads_frames},
      {"break", effect::reads_frames},
      // walks that push per level: deep copies, molding, objects compared field by field
      {"equal?", effect::deep}, {"mold", effect::deep}, {"copy", effect::deep | effect::port_writes | effect::answers_new | effect::deep_refined},
      {"func", effect::deep | effect::makes_function}, {"does", effect::deep | effect::makes_function},
      // searches that walk their series one level, comparing its values with the value sought
      {"find", effect::deep | effect::compares_first}, {"select", effect::deep | effect::compares_first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Cell value = *word::value_cell(word::load(c.word));
    ASSERT_TRUE(value.is(Type::native) || value.is(Type::action) || value.is(Type::routine));
    EXPECT_TRUE(has(flags_of(value), c.flags)) << "flags " << int(flags_of(value));
  }
}

// A row cannot leave its flags out (the macros would not expand, and an index no row fills fails
// to compile): every flag set is one the evaluator knows.
TEST_F(Effects, EveryIndexAndSlotHasKnownFlags) {
  for (int i = 1; i <= natives::count; ++i) EXPECT_EQ(natives::effects(i) & ~all_flags, 0) << i;
  for (int slot = 1; slot <= action_count; ++slot)
    EXPECT_EQ(actions::effects(slot) & ~all_flags, 0) << slot;
}

// What no row describes is taken for the worst: it must never pass for harmless.
TEST_F(Effects, WhatNoRowDescribesRunsCode) {
  for (effect::Flags f :
       {natives::effects(0), natives::effects(natives::count + 1), actions::effects(0),
        actions::effects(action_count + 1), routine::effects(0),
        routine::effects(routine::body_count() + 1), routine::effects_of(make_integer(1))})
    EXPECT_TRUE(has(f, effect::runs_code | effect::reads_frames | effect::writes));
  // a body registered without flags, as a routine made outside the catalogs is
  int32_t entry = routine::register_body([](routine::Invocation&) {});
  EXPECT_TRUE(has(routine::effects(entry), effect::runs_code | effect::writes));
}

}  // namespace
}  // namespace vyn::test
