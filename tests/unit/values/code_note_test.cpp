// The code note of a block's buffer: every writer of a buffer of cells drops it (once, through the
// hook), readers and the collector's moves keep it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gc.hpp"
#include "core/gc_stress.hpp"
#include "core/series.hpp"
#include "tests/unit/support/script.hpp"
#include "values/words/word.hpp"

namespace vyn::test {
namespace {

// Stands for the evaluator's note of a compiled form, and names none of its real ones.
constexpr uint32_t note = 0xFFFFFFFFu;
constexpr uint32_t dead_note = note - 1;
std::vector<uint32_t> dropped;
CodeDropHook evaluators = nullptr;
// The evaluator's own notes (its functions' compiled forms, dropped as the test runs) go on to
// its hook.
void record_drop(uint32_t n) {
  if (n == note || n == dead_note) dropped.push_back(n);
  else if (evaluators) evaluators(n);
}

class CodeNote : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    dropped.clear();
    evaluators = set_code_drop_hook(record_drop);
  }
  void TearDown() override {
    set_code_drop_hook(evaluators);
    RuntimeTest::TearDown();
  }
};

SeriesBuffer* buffer_of_word(const char* name) { return block::buffer(*word::value_cell(word::load(name))); }

// Sets the note on the block the word holds, runs the code, and answers the note left, which it
// clears: a block that dies later must not bring a stand-in note to a collection's sweep.
uint32_t note_after(const char* name, const char* code) {
  stack::Mark mark;
  run("b: [4 3 2 1]  c: [8 7 6 5]  w: [x y]  h: make hash! [1 2 3]  p: first [(1 2)]  q: 'a/b/c"
      "  ctx: context [x: 1]");
  dropped.clear();
  buffer_of_word(name)->code_note = note;
  run(code);
  uint32_t left = buffer_of_word(name)->code_note;
  buffer_of_word(name)->code_note = 0;
  return left;
}

struct Case {
  const char* word;
  const char* code;
};

TEST_F(CodeNote, EveryWriterOfACellSeriesDropsTheNoteOnce) {
  const Case writers[] = {
      {"b", "append b 0"},          {"b", "append/only b [0]"},      {"b", "append/dup b 0 100"},
      {"b", "insert b 0"},          {"b", "insert/part next b [9 9] 1"},
      {"b", "change b 0"},          {"b", "change/part b [x y] 2"},  {"b", "poke b 1 0"},
      {"b", "b/1: 0"},              {"b", "put b 3 0"},              {"b", "remove b"},
      {"b", "remove/part b 2"},     {"b", "clear b"},                {"b", "clear next b"},
      {"b", "reverse b"},           {"b", "reverse/part b 2"},       {"b", "sort b"},
      {"b", "sort/compare b func [x y] [x > y]"},                    {"b", "random b"},
      {"b", "swap b c"},            {"c", "swap b c"},               {"b", "take b"},
      {"b", "take/last b"},         {"b", "take/part b 2"},          {"b", "trim b"},
      {"b", "move b tail b"},       {"b", "move b c"},               {"c", "move b c"},
      {"w", "bind w ctx"},          {"w", "bind w 'x"},              {"b", "new-line b true"},
      {"b", "new-line/all b false"}, {"b", "replace b 3 0"},         {"b", "alter b 0"},
      {"b", "remove-each v b [v > 2]"},                              {"c", "foreach v b [append c v]"},
      {"b", "reduce/into [1 2] b"}, {"b", "compose/into [1 (2)] b"}, {"b", "transcode/into \"1 2\" b"},
      {"b", "parse b [change integer! 0 to end]"},                   {"b", "parse b [insert 0 to end]"},
      {"b", "parse b [remove integer! to end]"},
      {"h", "append h 4"},          {"h", "poke h 1 0"},             {"h", "remove h"},
      {"h", "clear h"},             {"h", "sort h"},                 {"p", "append p 3"},
      {"p", "poke p 1 0"},          {"q", "append q 'd"},            {"q", "poke q 1 'z"},
  };
  for (const Case& c : writers) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(note_after(c.word, c.code), 0u);
    EXPECT_EQ(dropped, std::vector<uint32_t>{note});
  }
}

TEST_F(CodeNote, ReadersKeepTheNote) {
  const Case readers[] = {
      {"b", "pick b 1"},         {"b", "first b"},           {"b", "b/2"},
      {"b", "find b 3"},         {"b", "select b 3"},        {"b", "copy b"},
      {"b", "copy/deep b"},      {"b", "mold b"},            {"b", "form b"},
      {"b", "length? b"},        {"b", "next b"},            {"b", "equal? b c"},
      {"b", "foreach v b [v]"},  {"b", "forall b [b/1]"},    {"b", "sort copy b"},
      {"b", "parse b [some integer!]"},                      {"b", "reduce b"},
      {"b", "do b"},             {"w", "bind copy w ctx"},   {"h", "find h 2"},
      {"q", "first q"},
  };
  for (const Case& c : readers) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(note_after(c.word, c.code), note);
    EXPECT_TRUE(dropped.empty());
  }
}

// A collection's compaction slides a live buffer down over dead ones and may renumber nodes, and
// stress mode's moves every buffer to fresh frames: the note travels with the buffer. A dead
// buffer's note is dropped through the hook.
TEST_F(CodeNote, CollectionsMoveTheNoteAndDropADeadBuffersNote) {
  uint32_t period = gc::stress_policy::period();
  gc::stress_policy::reset(0, 1);  // no collection before the garbage is dead
  run("garbage: copy [] loop 50 [append garbage copy \"text\"]  b: [1 2 3]  garbage: none");
  buffer_of_word("b")->code_note = note;
  SeriesBuffer* was = buffer_of_word("b");
  gc::collect(gc::Nodes::may_move);
  EXPECT_NE(buffer_of_word("b"), was);
  gc::stress_policy::reset(1, 1);
  gc::collect();
  gc::stress_policy::reset(0, 1);
  EXPECT_EQ(buffer_of_word("b")->code_note, note);
  EXPECT_TRUE(dropped.empty());

  {
    stack::Mark mark;
    block::buffer(*load("[dead block]"))->code_note = dead_note;
  }
  buffer_of_word("b")->code_note = 0;
  gc::collect();
  EXPECT_EQ(dropped, std::vector<uint32_t>{dead_note});
  gc::stress_policy::reset(period, 1);
}

}  // namespace
}  // namespace vyn::test
