// Every catalog row that says its native, action or routine only reads its arguments, called from
// the record-free road (which runs it with no frame under it, or answers in place) and from the
// interpreter alone, on a spread of values: the transcripts match, errors included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/native_table.hpp"
#include "eval/pure_form.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/fuzz/pure_programs.hpp"
#include "tests/unit/support/runtime_fixture.hpp"
#include "values/action_effects.hpp"

namespace vyn::test {
namespace {

using ReaderRows = RuntimeTest;

// The words of the rows whose effects are none, from every catalog.
std::vector<std::string> reader_words() {
  std::vector<std::string> words;
#define VYN_NATIVE(index, name, word, function, effects, ...) \
  if ((effects) == effect::none) words.push_back(word);
#include "eval/natives.def"
#undef VYN_NATIVE
#define VYN_ACTION(slot, name, word, front_end, effects, ...) \
  if ((effects) == effect::none && std::string(word).size() > 0) words.push_back(word);
#include "values/actions.def"
#undef VYN_ACTION
#define VYN_ROUTINE(name, word, body, effects, spec) \
  if ((effects) == effect::none) words.push_back(word);
#include "values/routines.def"
#include "library/routines.def"
#include "console/routines.def"
#include "view/tui/routines.def"
#include "boot/routines.def"
#include "values/words/predicates.def"
#undef VYN_ROUTINE
  return words;
}

// A function calling the word on its leading arguments, called on every pair of values from the
// pool (three arguments: the first six values each), each call inside `try`. A row taking an
// argument unevaluated (its count 99) is not called.
std::string program(const std::string& word) {
  std::string text = R"vyn(
pool: reduce [0 -1 7 2.5 "abc" "é€" next [1 2 3] #{0102} 'w #"x" none true]
small: copy/part pool 6
spec: spec-of get ')vyn" + word + R"vyn(
count: 0
foreach v spec [
  if any [refinement? v set-word? v] [break]
  if any-word? v [either word? v [count: count + 1] [count: 99]]
]
arity: copy/part [a b c] count
f: func arity compose [(to word! ')vyn" + word + R"vyn() (arity)]
call: func [args] [
  set [x1 x2 x3] args
  show pick [[f] [f :x1] [f :x1 :x2] [f :x1 :x2 :x3]] 1 + length? args
]
switch count [
  0 [call []]
  1 [foreach a pool [call reduce [a]]]
  2 [foreach a pool [foreach b pool [call reduce [a b]]]]
  3 [foreach a small [foreach b small [foreach c small [call reduce [a b c]]]]]
]
)vyn";
  return pure_programs::harness("", text);
}

TEST_F(ReaderRows, EveryReaderAnswersWithoutItsFrameAsTheInterpreter) {
  std::vector<std::string> words = reader_words();
  ASSERT_GT(words.size(), 40u);
  uint64_t taken = 0;
  fuzz::on_program_stack([&] {
    for (const std::string& word : words) {
      std::string text = program(word);
      uint64_t before = interp::pure::run_number;
      std::string road = pure_programs::transcript(text, true);
      taken += interp::pure::run_number - before;
      std::string interpreter = pure_programs::transcript(text, false);
      EXPECT_EQ(road, interpreter) << word;
    }
  });
  EXPECT_GT(taken, words.size() * 10);
}

}  // namespace
}  // namespace vyn::test
