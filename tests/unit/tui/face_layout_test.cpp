// tests/unit/tui/face_layout_test.cpp: the field positions the back end reads faces, fonts and
// paras by (view/tui/face_fields.def) are those of the objects the base library makes.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/unit/values/eval_text.hpp"
#include "values/words/symbol.hpp"
#include "view/tui/face_fields.hpp"
#include "view/tui/view_words.hpp"

namespace vyn::test {
namespace {

class FaceLayout : public RuntimeTest {};

// The spellings of `words-of` the object's word.
std::vector<std::string> words_of(const std::string& object) {
  Cell words = *eval_text("words-of " + object);
  std::vector<std::string> out;
  for (int32_t i = 0; i < block::vs_length(words); ++i)
    out.push_back(form(*block::vs_abs_at(words, series_head(words) + i)));
  return out;
}

template <size_t N>
void expect_layout(const std::string& object, const char* const (&spellings)[N]) {
  std::vector<std::string> words = words_of(object);
  std::vector<std::string> fields(std::begin(spellings), std::end(spellings));
  ASSERT_GE(words.size(), N) << object;
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + N), fields) << object;
  for (size_t i = N; i < words.size(); ++i)  // only the change handlers follow the fields
    EXPECT_TRUE(words[i] == "on-change*" || words[i] == "on-deep-change*") << object << ": " << words[i];
}

TEST_F(FaceLayout, FieldPositionsAreThoseOfTheLibrarysObjects) {
  expect_layout("face!", tui::facet::spellings);
  expect_layout("font!", tui::font_field::spellings);
  expect_layout("para!", tui::para_field::spellings);
  // A face made through the language keeps them.
  expect_layout("make face! [type: 'text]", tui::facet::spellings);
}

// The view words are found on the first reader's call, wherever that is, so finding them interns
// nothing; a word first named after that is found once it exists.
TEST_F(FaceLayout, ViewWordsAreFoundWithoutInterning) {
  tui::forget_view_words();
  int32_t symbols = symbol::count();
  tui::note_view_words();
  EXPECT_EQ(symbol::count(), symbols);
  EXPECT_NE(tui::canonical(tui::ViewWord::window), 0u);
  uint32_t before = tui::canonical(tui::ViewWord::no_buttons);
  EXPECT_EQ(symbol::count(), symbols);
  Cell w = *eval_text("'No-Buttons");
  if (before == 0) {
    EXPECT_NE(tui::canonical(tui::ViewWord::no_buttons), 0u);
  }
  EXPECT_TRUE(tui::word_is(w, tui::ViewWord::no_buttons));
}

}  // namespace
}  // namespace vyn::test
