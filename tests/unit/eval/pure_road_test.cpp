// The pure call road against the interpreter alone: random programs of small integer functions,
// and the shapes that once answered otherwise, give the same transcript with the road and without.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "eval/pure_form.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/fuzz/pure_programs.hpp"
#include "tests/unit/support/runtime_fixture.hpp"

namespace vyn::test {
namespace {

using PureRoad = RuntimeTest;
using pure_programs::transcript;

struct Answers {
  std::string text, road, interpreter;
  uint64_t runs_on = 0, runs_off = 0;  // calls the road took
};

// Both transcripts of each program, made on one thread whose stack is large enough for the frame
// limit to trip first (one thread for all: a fresh stack's pages cost more than the programs).
std::vector<Answers> compare(const std::vector<std::string>& texts) {
  std::vector<Answers> all(texts.size());
  fuzz::on_program_stack([&] {
    for (size_t i = 0; i < texts.size(); ++i) {
      Answers& a = all[i];
      a.text = texts[i];
      uint64_t before = interp::pure::run_number;
      a.road = transcript(a.text, true);
      a.runs_on = interp::pure::run_number - before;
      before = interp::pure::run_number;
      a.interpreter = transcript(a.text, false);
      a.runs_off = interp::pure::run_number - before;
    }
  });
  return all;
}

// The programs of the seeds 1 to `count`, narrow or wide; VYN_PURE_ROAD_SEEDS asks for more (or
// fewer) when exploring by hand.
std::vector<std::string> programs(uint64_t count, bool wide) {
  if (const char* n = std::getenv("VYN_PURE_ROAD_SEEDS")) count = std::strtoull(n, nullptr, 10);
  std::vector<std::string> texts;
  for (uint64_t seed = 1; seed <= count; ++seed) {
    pure_programs::Choices choices(seed);
    texts.push_back(pure_programs::program(choices, wide));
  }
  return texts;
}

// The seeded programs' transcripts match; answers the calls the road took.
uint64_t expect_same(const std::vector<std::string>& texts) {
  uint64_t taken = 0;
  for (const Answers& a : compare(texts)) {
    EXPECT_EQ(a.road, a.interpreter) << a.text;
    EXPECT_EQ(a.runs_off, 0u);
    taken += a.runs_on;
  }
  return taken;
}

TEST_F(PureRoad, RandomProgramsAnswerAsTheInterpreter) {
  // the road was taken, not declined everywhere (a loop whose passes all take it counts once)
  EXPECT_GT(expect_same(programs(50, false)), 800u);
}

// Floats, text, blocks and objects passed along, natives called by name, typed arguments and
// refinements, paths into an object, case, any and all.
TEST_F(PureRoad, WideProgramsAnswerAsTheInterpreter) {
  EXPECT_GT(expect_same(programs(50, true)), 500u);
}

// The shapes that once answered otherwise: a return met inside an operator's right operand or a
// call's argument gives the function's result; an operator, or a native called by name, whose
// first operand it does not take raises before its second one returns or calls.
TEST_F(PureRoad, ReturnsInsideOperandsAndArguments) {
  const char* calls = "show [f 3] show [f 0] show [f -2147483648] show [f none] show [f true]\n";
  std::vector<std::string> texts;
  for (const char* defs : {
           "f: func [a] [a + return a * 2]",
           "f: func [a] [1 + (return a) + 5]",
           "f: func [a] [7 - (1 + return a - 1)]",
           "g: func [a b] [a + b] f: func [a] [g 1 return a]",
           "g: func [a b] [a + b] f: func [a] [10 * g a - 1 (return a)]",
           "g: func [a] [either a <= 0 [0] [g a - 1]] f: func [a] [g 2 + return a]",
           "f: func [a] [either a <= 0 [return 9] [1 + f a - 1]]",
           "f: func [a] [either a <= 0 [1 + return 9] [2 * f a - 1]]",
           "f: func [a] [true + return a]",
           "f: func [a] [g2 < (return a)]",
           "f: func [a /local x] [x: none x * return a]",
           "r: func [a] [return a + 1] f: func [a] [none + r a]",
           "r: func [a] [either a <= 0 [return 1] [r a - 1]] f: func [a] [false = r a]",
           "r: func [a] [return a] f: func [a] [(either a > 0 [true] [a]) - r a]",
           "f: func [a] [subtract a return a]",
           "g: func [a] [a] f: func [a] [multiply a g (return a)]",
       }) {
    texts.push_back(pure_programs::harness(std::string(defs) + "\n", calls));
  }
  uint64_t taken = 0;
  for (const Answers& a : compare(texts)) {
    EXPECT_EQ(a.road, a.interpreter) << a.text;
    taken += a.runs_on;
  }
  EXPECT_GT(taken, texts.size());
}

// The programs of each definition of f, called at 1 twice, then at each depth given.
std::vector<std::string> depth_programs(std::initializer_list<const char*> definitions, const std::vector<int32_t>& depths) {
  std::string calls = "show [f 1] show [f 1]\n";
  for (int32_t depth : depths) calls += "show [f " + std::to_string(depth) + "]\n";
  std::vector<std::string> texts;
  for (const char* defs : definitions) texts.push_back(pure_programs::harness(std::string(defs) + "\n", calls));
  return texts;
}

// The stack limits met down the clauses of case, any and all: a run that could reach one gives up,
// so the interpreter trips it at the depth it always does, whichever clause the recursion is in.
TEST_F(PureRoad, StackLimitsThroughCaseAnyAndAll) {
  const int32_t cap = stack::frame_capacity;
  // shallow, then around where the interpreter's steps for these bodies meet the limits
  std::vector<int32_t> depths{cap / 8};
  for (int32_t depth = cap / 6; depth <= cap / 5; depth += cap / 120) depths.push_back(depth);
  auto texts = depth_programs({"f: func [a] [case [a <= 0 [0] true [f a - 1]]]",
                               "f: func [a] [case [a > 0 [f a - 1] true [0]]]",
                               "f: func [a] [case [a > 0 [1 + f a - 1]]]",
                               "f: func [a] [any [all [a <= 0 0] f a - 1]]",
                               "f: func [a] [all [a > 0 f a - 1]]"},
                              depths);
  for (const Answers& a : compare(texts)) EXPECT_EQ(a.road, a.interpreter) << a.text;
}

// Depths from a tenth of the frame limit to a third: where bodies whose every level pushes a few
// frames meet the limits.
std::vector<int32_t> deep_depths() {
  const int32_t cap = stack::frame_capacity;
  std::vector<int32_t> depths;
  for (int32_t depth = cap / 10; depth <= cap / 3; depth += cap / 60) depths.push_back(depth);
  return depths;
}

// The same through the bodies of until, forever and while, whose passes push frames of their own.
TEST_F(PureRoad, StackLimitsThroughBlockLoops) {
  std::vector<int32_t> depths = deep_depths();
  auto texts = depth_programs({"f: func [a] [until [either a <= 0 [true] [f a - 1]]]",
                               "f: func [a /local n] [n: 0 until [n: n + 1 if a > 0 [f a - 1] n >= 1] a]",
                               "f: func [a /local n] [n: 0 while [n < 1] [n: n + 1 if a > 0 [f a - 1]] a]",
                               "f: func [a /local n] [n: 0 while [all [n < 1 any [a <= 0 f a - 1]]] [n: n + 1] a]",
                               "f: func [a] [forever [if a > 0 [f a - 1] break] a]",
                               "f: func [a] [remove-each x copy [1 2] [if all [a > 0 x = 1] [f a - 1] x = 2] a]"},
                              depths);
  for (const Answers& a : compare(texts)) {
    EXPECT_EQ(a.road, a.interpreter) << a.text;
    EXPECT_NE(a.road.find("stack-overflow"), std::string::npos) << a.road;  // the limit is met
  }
}

// The same through try and catch, which push a frame of their own and one for their block, and
// through exit and throw on the way back; through do of a block worked out, compose's parens and
// a sort's comparator called back.
TEST_F(PureRoad, StackLimitsThroughExitsDoComposeSortAndMake) {
  std::vector<int32_t> depths = deep_depths();
  auto texts = depth_programs({"f: func [a] [catch [either a <= 0 [0] [f a - 1]]]",
                               "f: func [a] [catch [if a <= 0 [throw 0] 1 + f a - 1]]",
                               "f: func [a] [try [if a <= 0 [exit] f a - 1] a]",
                               "f: func [a /local v] [v: try [either a <= 0 [0] [f a - 1]] either error? v [v/id] [v]]",
                               "f: func [a] [do [either a <= 0 [0] [f a - 1]]]",
                               "f: func [a] [do [if a <= 0 [exit] f a - 1] a]",
                               "f: func [a] [do either a <= 0 [[0]] [[f a - 1]]]",
                               "f: func [a] [first compose [(either a <= 0 [0] [f a - 1]) x]]",
                               "c: func [x y] [if x > 0 [f x - 1] x < y]\nf: func [a] [first sort/compare reduce [a 0] :c]",
                               "f: func [a /local o] [o: make object! [v: either a <= 0 [0] [f a - 1]] o/v]",
                               "f: func [a /local o] [o: make object! [v: a w: a + 1] either a <= 0 [o/v] [f o/w - 2]]",
                               "f: func [a] [first compose/into [(either a <= 0 [0] [f a - 1])] copy []]",
                               "f: func [a] [loop 2 [break/return either a <= 0 [0] [f a - 1]]]"},
                              depths);
  for (const Answers& a : compare(texts)) EXPECT_EQ(a.road, a.interpreter) << a.text;
}

}  // namespace
}  // namespace vyn::test
