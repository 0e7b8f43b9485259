// view/tui/view_words.cpp: interning the back end's view words.
#include "view/tui/view_words.hpp"

#include <iterator>

#include "core/hashtable/symbols.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"
#include "view/tui/widget.hpp"

namespace vyn::tui {
namespace {

constexpr const char* spellings[] = {
#define VYN_VIEW_WORD(name, spelling) spelling,
#include "view/tui/view_words.def"
#undef VYN_VIEW_WORD
};
static_assert(std::size(spellings) == static_cast<size_t>(ViewWord::count_));

uint32_t ids[static_cast<int>(ViewWord::count_)];
bool noted = false;

}  // namespace

void note_view_words() {
  for (size_t i = 0; i < std::size(spellings); ++i) ids[i] = symbol::resolve(symbol::make(spellings[i]));
  noted = true;
}

void forget_view_words() { noted = false; }

uint32_t canonical(ViewWord v) {
  if (!noted) note_view_words();
  return ids[static_cast<int>(v)];
}

bool word_is(const Cell& word, ViewWord v) {
  return word::any_word_q(word.type()) && symbol::resolve(word::symbol(word)) == canonical(v);
}

bool type_is(const Widget* w, ViewWord v) { return w && w->type == canonical(v); }

}  // namespace vyn::tui
